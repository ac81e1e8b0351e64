// obrantel-cli imprimir: a CT-e, CT-e OS or MDF-e file (plain or processed),
// an event over its document, or the document printed as cancelled with its
// cancellation event, to PDF.

#include "app/cli.h"

#include "app/documentoscli.h"
#include "app/lotecli.h"
#include "engine/common/configuracoes.h"
#include "engine/cte/cteengine.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"
#include "engine/common/engineerror.h"
#include "engine/print/errorelatorio.h"
#include "engine/print/formatacao.h"
#include "common/func.h"
#include "engine/mdfe/eventomdfe.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/retornoeventomdfe.h"
#include "engine/cte/retornoseventos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What to print, as the command line asked.
struct PedidoPdf {
    // executaImprimir fills this struct by position, so the order of the fields is part of the
    // contract: swapping two of the strings would still compile and mix up the paths.
    QString arquivo;
    QString saida;
    // Empty means that the document is printed by itself.
    QString evento;
    bool paisagem = false;
    bool cancelada = false;
};

// The PDF goes exactly where -o says.
void destino(TDFeReport& impressora, const QString& saida)
{
    // A relative path is resolved against the current directory: "out/x.pdf" becomes the absolute
    // path of "out" as the folder and "x.pdf" as the name.
    const QFileInfo info(saida);
    impressora.setPathPDF(info.absolutePath());
    impressora.setNomeDocumento(info.fileName());
    impressora.setMostraPreview(false);
}

// An event printed over a document, or its protocol printed on it, must be
// that document's own.
bool EventoDoDocumento(const QString& chaveEvento, const QString& chaveDocumento, QTextStream& erros)
{
    // The callers pass chaveDocumento through the same SomenteDigitos, so both keys are compared
    // in the same form. On a mismatch the refusal is already written here, and the caller only has
    // to return SaidaRecusada.
    const QString evento = Func::SomenteDigitos(chaveEvento);
    if (evento == chaveDocumento)
        return true;
    Recusado(erros,
             QStringLiteral("O evento informado é do documento de chave %1, não do documento impresso (chave %2). "
                            "Informe um evento deste documento.")
                 .arg(evento.isEmpty() ? QStringLiteral("(sem chave)") : evento, chaveDocumento));
    return false;
}

// In the mask "mm" is the month and "nn" the minutes. An invalid date leaves the protocol alone,
// without a trailing space.
QString ProtocoloComData(const QString& protocolo, const QDateTime& registro)
{
    return registro.isValid() ? protocolo + u' ' + Formatacao::DataHora(registro, QStringLiteral("dd/mm/yyyy hh:nn:ss"))
                              : protocolo;
}

// Writes the refusal and returns its exit code, so a caller can return the call directly. raiz is
// the name of the XML element the user has to supply.
int CancelamentoSemProtocolo(QTextStream& erros, const QString& raiz)
{
    return Recusado(erros, QStringLiteral("O evento informado não é um cancelamento registrado pela SEFAZ: informe o "
                                          "%1 do cancelamento (tipo 110111), com o protocolo do registro.")
                               .arg(raiz));
}

// Sets up engine, printer and templates, loads the document, and then takes one of three ways: the
// document alone, its events, or the document marked as cancelled. The events are checked in full
// before the last two print anything, so a foreign event leaves no PDF behind.
int imprimirCTe(const PedidoPdf& p, bool os, QTextStream& saida, QTextStream& erros)
{
    TCTeEngine motor;
    motor.Configuracoes().Geral().setModeloDF(os ? moCTeOS : moCTe);
    TDACTEPrinter dacte;
    motor.setDACTE(&dacte);
    const QString pasta = TArquivosConf::PastaPrograma() + QStringLiteral("Report/");
    QString modelo = pasta + (os ? QStringLiteral("DACTE_OS.fr3") : QStringLiteral("DACTE.fr3"));
    if (p.paisagem) {
        // The landscape template holds the CT-e's fields, not the CT-e OS's.
        if (os)
            return Recusado(erros, QStringLiteral("O DACTE do CT-e OS só é impresso em retrato."));
        modelo = pasta + QStringLiteral("DACTE_PAISAGEM.fr3");
        // Checked here so that a missing landscape template gives a message with its path before
        // the document is loaded.
        if (!QFile::exists(modelo))
            return Recusado(erros, QStringLiteral("Não há modelo de DACTE em paisagem (%1).")
                                       .arg(QDir::toNativeSeparators(modelo)));
        // The layout type must change together with the template file chosen above.
        dacte.setTipoDACTE(tiPaisagem);
    }
    dacte.setFastFile(modelo);
    dacte.setFastFileEvento(pasta + QStringLiteral("DACTE_EVENTOS.fr3"));
    destino(dacte, p.saida);
    motor.Conhecimentos().LoadFromFile(p.arquivo);
    if (p.evento.isEmpty()) {
        dacte.ImprimirDACTEPDF(nullptr);
        saida << "Arquivo: " << QDir::toNativeSeparators(dacte.ArquivoPDF()) << "\n";
        return SaidaOk;
    }
    QString texto;
    if (!LerEntradaXml(p.evento, texto, erros))
        return SaidaRecusada;
    QString erro;
    TColecao<TProcEventoCTe> eventos;
    if (!TProcEventoCTe::LerTodos(texto, eventos, erro))
        return Recusado(erros, erro);
    if (eventos.isEmpty())
        return Recusado(erros, QStringLiteral("Nenhum evento processado (procEventoCTe) em %1.").arg(p.evento));
    // Taken from the first document loaded; every event in the file is compared with this one key.
    const QString chave = motor.Conhecimentos().Count() > 0
        ? Func::SomenteDigitos(motor.Conhecimentos().Items(0).CTe().infCTe.Id)
        : QString();
    QString protocoloCancelamento;
    for (const TProcEventoCTe& e : eventos) {
        if (!EventoDoDocumento(e.evento.InfEvento.chCTe, chave, erros))
            return SaidaRecusada;
        // New() adds the item to the engine's own list and returns a reference to it, so filling
        // item fills what the printer will find there. The authority's return is set after the
        // whole-item assignment, which would otherwise overwrite it.
        TItemEvento& item = motor.EventoCTe().Evento.New();
        item = e.evento;
        if (!e.retEventoCTe.retEvento.isEmpty())
            item.RetInfEvento = e.retEventoCTe.retEvento.Items(0);
        // An event counts as a registered cancellation only with a protocol number. When the file
        // holds several, the last one's protocol is kept.
        if (item.InfEvento.tpEvento == teCancelamento && !item.RetInfEvento.nProt.isEmpty())
            protocoloCancelamento = ProtocoloComData(item.RetInfEvento.nProt, item.RetInfEvento.dhRegEvento);
    }
    if (p.cancelada) {
        // Printed as cancelled: the protocol under that caption is the cancellation's.
        if (protocoloCancelamento.isEmpty())
            return CancelamentoSemProtocolo(erros, QStringLiteral("procEventoCTe"));
        dacte.setCancelada(true);
        dacte.setProtocolo(protocoloCancelamento);
        dacte.ImprimirDACTEPDF(nullptr);
    } else {
        dacte.ImprimirEVENTOPDF();
    }
    saida << "Arquivo: " << QDir::toNativeSeparators(dacte.ArquivoPDF()) << "\n";
    return SaidaOk;
}

// Follows the same path as imprimirCTe with two differences: the cancelled mark is set before
// loading, and it is accepted without an event, in which case the document is printed with the
// mark alone.
int imprimirMDFe(const PedidoPdf& p, QTextStream& saida, QTextStream& erros)
{
    if (p.paisagem)
        return Recusado(erros, QStringLiteral("O DAMDFE só é impresso em retrato."));
    TMDFeEngine motor;
    TDAMDFEPrinter damdfe;
    motor.setDAMDFE(&damdfe);
    damdfe.setMDFeCancelada(p.cancelada);
    destino(damdfe, p.saida);
    if (!motor.Manifestos().LoadFromFile(p.arquivo))
        return Recusado(erros, QStringLiteral("MDFe não encontrada no XML"));
    if (p.evento.isEmpty()) {
        damdfe.ImprimirDAMDFePDF(nullptr);
        saida << "Arquivo: " << QDir::toNativeSeparators(damdfe.ArquivoPDF()) << "\n";
        return SaidaOk;
    }
    QString texto;
    if (!LerEntradaXml(p.evento, texto, erros))
        return SaidaRecusada;
    QString erro;
    TColecao<TProcEventoMDFe> eventos;
    if (!TProcEventoMDFe::LerTodos(texto, eventos, erro))
        return Recusado(erros, erro);
    if (eventos.isEmpty())
        return Recusado(erros, QStringLiteral("Nenhum evento processado (procEventoMDFe) em %1.").arg(p.evento));
    const QString chave = motor.Manifestos().Count() > 0
                              ? Func::SomenteDigitos(motor.Manifestos().Items(0).MDFe().infMDFe.Id)
                              : QString();
    // A flag is enough here: the protocol is required of the event but is not handed to the DAMDFE
    // printer.
    bool cancelamento = false;
    for (const TProcEventoMDFe& e : eventos) {
        if (!EventoDoDocumento(e.evento.InfEvento.chMDFe, chave, erros))
            return SaidaRecusada;
        TItemEventoMDFe& item = motor.EventoMDFe().Evento.New();
        item = e.evento;
        if (!e.retEventoMDFe.retEvento.isEmpty())
            item.RetInfEvento = e.retEventoMDFe.retEvento.Items(0);
        // Once true it stays true, so a later event of another type in the same file does not undo
        // a cancellation already found.
        cancelamento = cancelamento
            || (item.InfEvento.tpEvento == TTipoEventoMDFe::teCancelamento && !item.RetInfEvento.nProt.isEmpty());
    }
    if (p.cancelada) {
        if (!cancelamento)
            return CancelamentoSemProtocolo(erros, QStringLiteral("procEventoMDFe"));
        damdfe.ImprimirDAMDFePDF(nullptr);
    } else {
        damdfe.ImprimirEVENTOPDF();
    }
    saida << "Arquivo: " << QDir::toNativeSeparators(damdfe.ArquivoPDF()) << "\n";
    return SaidaOk;
}

// Reads the file once to learn its root element, which decides the printer; the chosen function
// then loads the document again from its path. Errors thrown by the engine or the report layer end
// here as refusals, so one bad document returns an exit code instead of an exception.
int imprimirUm(const PedidoPdf& p, QTextStream& saida, QTextStream& erros)
{
    QString texto;
    QString raiz;
    if (!LerEntradaXml(p.arquivo, texto, erros, &raiz))
        return SaidaRecusada;
    // Null for a root element that is not known, which is why each use below tests tipo first.
    const TipoDocumentoCli* tipo = TipoPorRaiz(raiz);
    // A DACTE printed as cancelled carries the cancellation's protocol, which
    // only the processed event holds.
    if (p.cancelada && p.evento.isEmpty() && tipo && tipo->familia != FamiliaDocumento::MDFe)
        return UsoIncorreto(erros, QStringLiteral("Para imprimir o DACTE cancelado, informe o cancelamento processado "
                                                  "com --evento CANCELAMENTO.xml: o protocolo dele vai impresso."));
    try {
        // Known roots that are not documents, such as events, fail this test and reach the refusal
        // at the end.
        if (tipo && tipo->forma == FormaDocumento::Documento) {
            if (tipo->familia == FamiliaDocumento::MDFe)
                return imprimirMDFe(p, saida, erros);
            return imprimirCTe(p, tipo->familia == FamiliaDocumento::CTeOS, saida, erros);
        }
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    } catch (const ErroRelatorio& e) {
        return Recusado(erros, e.mensagem());
    }
    return Recusado(erros, QStringLiteral("Elemento raiz \"%1\" não é de um CT-e, CT-e OS ou MDF-e.").arg(raiz));
}

} // namespace

int executaImprimir(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    // An event belongs to one document: a batch prints documents alone.
    if ((a.argumentos().size() > 1 || QFileInfo(a.argumento()).isDir()) && a.tem(QStringLiteral("--evento")))
        return UsoIncorreto(erros, QStringLiteral("--evento vale para um único documento: imprima cada evento com o seu "
                                                  "documento, em chamadas separadas."));
    LoteCli lote;
    lote.saida = SaidaLote::Pdf;
    // One at a time: the report layer and its fonts were never made to lay
    // out two documents at once.
    lote.paralelos = 1;
    // Gives a job that holds the parsed arguments by reference; they belong to the caller of
    // executaImprimir and outlive the ExecutarDocumentos call. The input and output paths come in
    // with each document, while the options are the same for all of them.
    lote.novoTrabalho = [&a]() -> TrabalhoDocumento {
        return [&a](const QString& entrada, const QString& destino, QTextStream& s, QTextStream& e) {
            return imprimirUm({entrada, destino, a.valor(QStringLiteral("--evento")),
                               a.tem(QStringLiteral("--paisagem")), a.tem(QStringLiteral("--cancelada"))},
                              s, e);
        };
    };
    return ExecutarDocumentos(a, lote, saida, erros);
}
