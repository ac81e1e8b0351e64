// obrantel-cli regerar: a CT-e, CT-e OS or MDF-e file read and written again
// through the XML writer, everything as it was read. A signed document is
// written only when its signed element comes out unchanged: a signature that
// no longer verifies is worse than no file.

#include "app/cli.h"

#include "app/documentoscli.h"
#include "app/lotecli.h"
#include "engine/common/assinaturaxml.h"
#include "engine/common/chavedfe.h"
#include "engine/cte/cteengine.h"
#include "engine/cte/ctexmlreader.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/mdfe/mdfexmlreader.h"
#include "engine/mdfe/mdfexmlwriter.h"

#include <QFile>

namespace {

// The writer's alerts without the validation window's column marker.
const QString FormatoAlertaCli = QStringLiteral("%TAG% (%DESCRICAO%): %MSG%");

// Refusal text when the signed element would change; empty when it does not.
QString AssinaturaPerdida(const QString& rotulo, const QString& antes, const QString& depois, const QString& assinado)
{
    // An empty list lets the rewrite through. The comparison is between the text as read and the
    // text about to be delivered, so it must run before anything is written.
    const QStringList alterados = AssinaturaXml::AlteracoesDoElemento(antes, depois, assinado);
    if (alterados.isEmpty())
        return {};
    // Keeps the message short: with 7 changes it names the first five and adds " e mais 2"; with
    // exactly 5 it adds nothing.
    const int mostrados = 5;
    QString lista = alterados.mid(0, mostrados).join(QStringLiteral(", "));
    if (alterados.size() > mostrados)
        lista += QStringLiteral(" e mais %1").arg(alterados.size() - mostrados);
    return QStringLiteral("%1: reescrito, o elemento assinado %2 mudaria em %3, e a assinatura deixaria de valer; "
                          "nada foi gravado. Use o arquivo original.")
        .arg(rotulo, assinado, lista);
}

// Warns only: a key that disagrees with the content does not stop the rewrite, and an empty
// divergente prints nothing.
void AvisarChave(QTextStream& erros, const QString& rotulo, const QString& id, const QString& divergente)
{
    if (!divergente.isEmpty())
        erros << QStringLiteral("Aviso do %1: %2\n").arg(rotulo, ChaveAcesso::TextoChaveDivergente(id, divergente));
}

// Works in memory until the last line: every refusal returns before Entregar, so a refused
// document delivers no XML.
int regeraMDFe(const QString& entrada, const QString& saidaArquivo, QTextStream& saida, QTextStream& erros)
{
    QString texto;
    if (!LerEntradaXml(entrada, texto, erros))
        return SaidaRecusada;
    TMDFe mdfe;
    TMDFeXmlReader leitor(mdfe);
    // The reader fills mdfe, which it was constructed with; texto is kept unchanged as the
    // "before" side of the signature comparison.
    if (!leitor.LerXml(texto))
        return Recusado(erros, leitor.Erro());
    const bool assinado = mdfe.signature.Preenchida();
    OpcoesXmlMDFe opcoes;
    // With either clean-up on, a text inside infMDFe could come out different from the one signed,
    // and AssinaturaPerdida would then refuse the document.
    opcoes.RetirarAcentos = false;
    opcoes.RetirarEspacos = false;
    opcoes.FormatoAlerta = FormatoAlertaCli;
    TMDFeXmlWriter escritor(mdfe, opcoes);
    const bool semAlertas = escritor.GerarXml();
    const QString rotulo = QStringLiteral("MDF-e %1").arg(mdfe.ide.nMDF);
    // Emptiness decides failure, not the result of GerarXml: alerts with a non-empty XML are
    // printed as warnings and the rewrite goes on.
    if (escritor.Xml().isEmpty())
        return Recusado(erros,
                        QStringLiteral("%1: não foi possível escrevê-lo: %2")
                            .arg(rotulo, escritor.ListaDeAlertas().join(QStringLiteral("; "))));
    if (!semAlertas)
        erros << QStringLiteral("Avisos do %1:\n%2\n").arg(rotulo, escritor.ListaDeAlertas().join(u'\n'));
    AvisarChave(erros, rotulo, mdfe.infMDFe.Id, escritor.ChaveConfere() ? QString() : escritor.ChaveDoConteudo());
    try {
        // An unsigned document has no signature to lose, so its XML may differ from the input.
        if (assinado) {
            const QString perda = AssinaturaPerdida(rotulo, texto, escritor.Xml(), QStringLiteral("infMDFe"));
            if (!perda.isEmpty())
                return Recusado(erros, perda);
        }
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
    return Entregar(escritor.Xml(), saidaArquivo, saida, erros);
}

} // namespace

// Returns the mismatch text, or empty. Empty does not prove that the key matches: it is also the
// answer for an unknown root, an event, a voiding, a message or a document the reader rejects.
QString ChaveQueNaoConfere(const QString& xml)
{
    const TipoDocumentoCli* tipo = TipoPorRaiz(ElementoRaiz(xml));
    if (!tipo || tipo->forma != FormaDocumento::Documento)
        return {};
    if (tipo->familia == FamiliaDocumento::MDFe) {
        TMDFe mdfe;
        TMDFeXmlReader leitor(mdfe);
        if (!leitor.LerXml(xml))
            return {};
        OpcoesXmlMDFe opcoes;
        opcoes.SomenteValidar = true;
        TMDFeXmlWriter escritor(mdfe, opcoes);
        // Run for the key comparison alone: its result and XML are ignored, so alerts about other
        // fields do not reach the caller.
        escritor.GerarXml();
        return escritor.ChaveConfere() ? QString()
                                       : ChaveAcesso::TextoChaveDivergente(mdfe.infMDFe.Id, escritor.ChaveDoConteudo());
    }
    // Both CT-e and CT-e OS come here, since only the MDF-e family branched off above.
    TCTe cte;
    TCTeXmlReader leitor(cte);
    if (!leitor.LerXml(xml))
        return {};
    OpcoesXmlCTe opcoes;
    opcoes.SomenteValidar = true;
    TCTeXmlWriter escritor(cte, opcoes);
    escritor.GerarXml();
    return escritor.ChaveConfere() ? QString()
                                   : ChaveAcesso::TextoChaveDivergente(cte.infCTe.Id, escritor.ChaveDoConteudo());
}

// Takes erros before saida, the reverse of regeraMDFe. Both are QTextStream&, so the compiler
// accepts swapped arguments and the XML would land among the errors.
int regeraCTe(const QString& entrada, const QString& saidaArquivo, QTextStream& erros, QTextStream& saida)
{
    TCTeEngine motor;
    // Rewrite what was read: no accent or space clean-up of the texts.
    motor.Configuracoes().Geral().setRetirarAcentos(false);
    motor.Configuracoes().Geral().setRetirarEspacos(false);
    motor.Configuracoes().Geral().setFormatoAlerta(FormatoAlertaCli);
    try {
        TConhecimentos& lista = motor.Conhecimentos();
        lista.LoadFromFile(entrada, false);
        QString texto;
        // One file may hold several documents. They gather in texto and are delivered together
        // after the loop, so a refusal of the third also holds back the first two.
        for (int i = 0; i < lista.Count(); ++i) {
            Conhecimento& item = lista.Items(i);
            const QString rotulo = QStringLiteral("CT-e %1").arg(item.CTe().ide.nCT);
            const bool assinado = item.CTe().signature.Preenchida();
            // Copied before GerarXML runs, so the comparison below is against the text as it was
            // read, whatever generating does to the item.
            const QString antes = item.XMLOriginal();
            const QString xml = item.GerarXML();
            if (xml.isEmpty())
                return Recusado(erros,
                                QStringLiteral("%1: não foi possível escrevê-lo: %2")
                                    .arg(rotulo, item.Alertas().split(u'\n').join(QStringLiteral("; "))));
            if (!item.Alertas().isEmpty())
                erros << QStringLiteral("Avisos do %1:\n%2\n").arg(rotulo, item.Alertas());
            AvisarChave(erros, rotulo, item.CTe().infCTe.Id, item.ChaveDivergente());
            if (assinado) {
                const QString perda = AssinaturaPerdida(rotulo, antes, xml, QStringLiteral("infCte"));
                if (!perda.isEmpty())
                    return Recusado(erros, perda);
            }
            // An XML declaration may stand only at the very start of a text, so the first document
            // keeps its own and later ones lose theirs: three documents give A, newline, B,
            // newline, C.
            texto += i == 0 ? xml : u'\n' + TDFeEngine::SemDeclaracao(xml);
        }
        // A path that is empty or only spaces means standard delivery through saida; otherwise the
        // text goes to the file, and a failed write uses the engine's last error when there is
        // one.
        if (saidaArquivo.trimmed().isEmpty())
            saida << texto << "\n";
        else if (!motor.Gravar(saidaArquivo, texto))
            return Recusado(erros,
                            motor.UltimoErro() ? motor.UltimoErro()->mensagem()
                                               : QStringLiteral("Não foi possível gravar %1.").arg(saidaArquivo));
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
    return SaidaOk;
}

// Supplies the job and leaves arguments, output paths and reporting to ExecutarDocumentos. In a
// batch each result keeps its input's file name inside the -o folder.
int executaRegerar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    LoteCli lote;
    lote.saida = SaidaLote::MesmoNome;
    // Each document gets an engine of its own; the readers and writers keep
    // no state between documents.
    lote.paralelos = ParalelosPadrao();
    lote.novoTrabalho = []() -> TrabalhoDocumento {
        return [](const QString& entrada, const QString& destino, QTextStream& s, QTextStream& e) {
            // Only the first 64 KiB are read to find the root element and choose the reader; the
            // chosen function then reads the file itself by path. A file that cannot be opened
            // leaves tipo null and takes the CT-e path.
            QFile f(entrada);
            const TipoDocumentoCli* tipo =
                f.open(QIODevice::ReadOnly) ? TipoPorRaiz(ElementoRaiz(f.read(64 * 1024))) : nullptr;
            // Any other file goes to the CT-e reader, which says what is wrong with it.
            if (tipo && tipo->forma == FormaDocumento::Documento && tipo->familia == FamiliaDocumento::MDFe)
                return regeraMDFe(entrada, destino, s, e);
            return regeraCTe(entrada, destino, e, s);
        };
    };
    return ExecutarDocumentos(a, lote, saida, erros);
}
