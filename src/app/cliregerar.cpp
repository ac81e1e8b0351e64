// obrantel-cli regerar: a CT-e, CT-e OS or MDF-e file read and written again
// through the XML writer, texts as read; a signed document keeps its signature.

#include "app/cli.h"

#include "app/documentoscli.h"
#include "engine/cte/cteengine.h"
#include "engine/mdfe/mdfexmlreader.h"
#include "engine/mdfe/mdfexmlwriter.h"

#include <QFile>

namespace {

// Reads the manifest into `mdfe`, writes it again from that object and delivers the text as the
// last step, so a refusal on the way leaves the output untouched.
int regeraMDFe(const QString& entrada, const QString& saidaArquivo, QTextStream& saida, QTextStream& erros)
{
    QString texto;
    if (!LerEntradaXml(entrada, texto, erros))
        return SaidaRecusada;
    TMDFe mdfe;
    TMDFeXmlReader leitor(mdfe);
    if (!leitor.LerXml(texto))
        return Recusado(erros, leitor.Erro());
    // Noted from what was read, to be compared with the written text further down.
    const bool assinado = mdfe.signature.Preenchida();
    OpcoesXmlMDFe opcoes;
    // Both clean-ups are off because a changed text would no longer be what the file held, nor
    // what its signature covers.
    opcoes.RetirarAcentos = false;
    opcoes.RetirarEspacos = false;
    TMDFeXmlWriter escritor(mdfe, opcoes);
    // Alerts of the writer are shown but do not stop the command; the text is still delivered and
    // the exit status does not change.
    if (!escritor.GerarXml())
        erros << QStringLiteral("Avisos do MDF-e %1:\n%2\n")
                     .arg(mdfe.ide.nMDF)
                     .arg(escritor.ListaDeAlertas().join(u'\n'));
    // Must stay ahead of Entregar: a signed manifest whose new text has no signature element is
    // refused before anything reaches the file or the stream.
    if (assinado && !escritor.Xml().contains(QLatin1String("<Signature")))
        return Recusado(erros,
                        QStringLiteral("MDF-e %1: a assinatura não foi mantida; nada foi gravado.").arg(mdfe.ide.nMDF));
    return Entregar(escritor.Xml(), saidaArquivo, saida, erros);
}

} // namespace

// Takes `erros` before `saida`, the reverse of regeraMDFe and the execute functions. Both are
// QTextStream&, so swapped arguments would compile and send the XML to the error stream.
int regeraCTe(const QString& entrada, const QString& saidaArquivo, QTextStream& erros, QTextStream& saida)
{
    TCTeEngine motor;
    // Rewrite what was read: no accent or space clean-up of the texts.
    motor.Configuracoes().Geral().setRetirarAcentos(false);
    motor.Configuracoes().Geral().setRetirarEspacos(false);
    try {
        TConhecimentos& lista = motor.Conhecimentos();
        lista.LoadFromFile(entrada, false);
        QString texto;
        // The texts are gathered first and written after the loop, so a failure in the last
        // document still leaves nothing written for the earlier ones.
        for (int i = 0; i < lista.Count(); ++i) {
            Conhecimento& item = lista.Items(i);
            const bool assinado = item.CTe().signature.Preenchida();
            const QString xml = item.GerarXML();
            if (assinado && !xml.contains(QLatin1String("<Signature")))
                return Recusado(erros, QStringLiteral("CT-e %1: a assinatura não foi mantida; nada foi gravado.")
                                           .arg(item.CTe().ide.nCT));
            if (!item.Alertas().isEmpty())
                erros << QStringLiteral("Avisos do CT-e %1:\n%2\n").arg(item.CTe().ide.nCT).arg(item.Alertas());
            // An XML declaration may stand only at the start of a text, so the first document
            // keeps its own and the following ones lose theirs. Three documents give one
            // declaration and three roots, parted by line breaks.
            texto += i == 0 ? xml : u'\n' + TDFeEngine::SemDeclaracao(xml);
        }
        // A path made of blanks counts as none. The stream gets a closing line break that the file
        // does not.
        if (saidaArquivo.trimmed().isEmpty())
            saida << texto << "\n";
        else if (!motor.Gravar(saidaArquivo, texto))
            return Recusado(erros, motor.UltimoErro() ? motor.UltimoErro()->mensagem()
                                                      : QStringLiteral("Não foi possível gravar %1.").arg(saidaArquivo));
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
    return SaidaOk;
}

int executaRegerar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    const QString entrada = a.argumento();
    const QString saidaArquivo = a.valor(QStringLiteral("-o"));
    QFile f(entrada);
    // Just the first 64 KB are read, to find the root element. A file that cannot be opened leaves
    // `tipo` null and goes on to regeraCTe, whose own load reports the failure.
    const TipoDocumentoCli* tipo = f.open(QIODevice::ReadOnly) ? TipoPorRaiz(ElementoRaiz(f.read(64 * 1024))) : nullptr;
    // Any other file goes to the CT-e reader, which says what is wrong with it.
    if (tipo && tipo->forma == FormaDocumento::Documento && tipo->familia == FamiliaDocumento::MDFe)
        return regeraMDFe(entrada, saidaArquivo, saida, erros);
    return regeraCTe(entrada, saidaArquivo, erros, saida);
}
