// obrantel-cli imprimir: a CT-e, CT-e OS or MDF-e file (plain or processed),
// or an event over its document, printed to PDF.

#include "app/cli.h"

#include "app/documentoscli.h"
#include "engine/common/configuracoes.h"
#include "engine/cte/cteengine.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"
#include "engine/common/engineerror.h"
#include "engine/print/errorelatorio.h"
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
    // executaImprimir fills these fields by position in a braced list, so a field added or moved
    // here must be added or moved there too.
    QString arquivo;
    QString saida;
    // Empty means the document itself is printed; otherwise this is the path of an event file and
    // the event is printed over the document.
    QString evento;
    bool paisagem = false;
    bool cancelada = false;
};

// The PDF goes exactly where -o says.
void destino(TDFeReport& impressora, const QString& saida)
{
    // The printer takes folder and name apart, so the path is split: "out/a.pdf" becomes the
    // absolute path of "out" and the name "a.pdf". A relative path is resolved against the current
    // directory.
    const QFileInfo info(saida);
    impressora.setPathPDF(info.absolutePath());
    impressora.setNomeDocumento(info.fileName());
    impressora.setMostraPreview(false);
}

// Settles the layout, the templates and the target before it loads the document, so a refused
// layout costs no reading. Engine and report errors are not caught here; they pass to
// executaImprimir, which turns them into exit 1.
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
        // The file is looked for before printing so that the refusal can name the missing
        // template; the portrait templates get no such check here.
        modelo = pasta + QStringLiteral("DACTE_PAISAGEM.fr3");
        if (!QFile::exists(modelo))
            return Recusado(erros, QStringLiteral("Não há modelo de DACTE em paisagem (%1).")
                                       .arg(QDir::toNativeSeparators(modelo)));
        dacte.setTipoDACTE(tiPaisagem);
    }
    dacte.setFastFile(modelo);
    dacte.setFastFileEvento(pasta + QStringLiteral("DACTE_EVENTOS.fr3"));
    dacte.setCancelada(p.cancelada);
    destino(dacte, p.saida);
    motor.Conhecimentos().LoadFromFile(p.arquivo);
    if (p.evento.isEmpty()) {
        dacte.ImprimirDACTEPDF(nullptr);
    } else {
        QString texto;
        // LerEntradaXml has already put its reason on `erros`, so just the exit status is passed
        // on.
        if (!LerEntradaXml(p.evento, texto, erros))
            return SaidaRecusada;
        QString erro;
        TColecao<TProcEventoCTe> eventos;
        // Two outcomes are told apart: false is a reading failure with its reason in `erro`, while
        // true with an empty list means the XML was read but holds no processed event.
        if (!TProcEventoCTe::LerTodos(texto, eventos, erro))
            return Recusado(erros, erro);
        if (eventos.isEmpty())
            return Recusado(erros, QStringLiteral("Nenhum evento processado (procEventoCTe) em %1.").arg(p.evento));
        for (const TProcEventoCTe& e : eventos) {
            // New() adds an item to the engine's event list and returns a reference to it, so the
            // assignments below fill the list that the event printing works from.
            TItemEvento& item = motor.EventoCTe().Evento.New();
            item = e.evento;
            // The authority's answer is held beside the event, not inside it, so it is copied over
            // separately. The check keeps Items(0) away from an empty list; an event without an
            // answer stays as it was read.
            if (!e.retEventoCTe.retEvento.isEmpty())
                item.RetInfEvento = e.retEventoCTe.retEvento.Items(0);
        }
        dacte.ImprimirEVENTOPDF();
    }
    // The path shown is the one the printer reports, not the text given with -o.
    saida << "Arquivo: " << QDir::toNativeSeparators(dacte.ArquivoPDF()) << "\n";
    return SaidaOk;
}

// Follows the same path as imprimirCTe with the manifest's engine and printer, but sets no
// template and also tests the result of the load, since a file without a manifest is refused here.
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
    } else {
        QString texto;
        if (!LerEntradaXml(p.evento, texto, erros))
            return SaidaRecusada;
        QString erro;
        TColecao<TProcEventoMDFe> eventos;
        if (!TProcEventoMDFe::LerTodos(texto, eventos, erro))
            return Recusado(erros, erro);
        if (eventos.isEmpty())
            return Recusado(erros, QStringLiteral("Nenhum evento processado (procEventoMDFe) em %1.").arg(p.evento));
        // A file may hold several processed events; they are queued in file order and printed by a
        // single call after the loop.
        for (const TProcEventoMDFe& e : eventos) {
            TItemEventoMDFe& item = motor.EventoMDFe().Evento.New();
            item = e.evento;
            if (!e.retEventoMDFe.retEvento.isEmpty())
                item.RetInfEvento = e.retEventoMDFe.retEvento.Items(0);
        }
        damdfe.ImprimirEVENTOPDF();
    }
    saida << "Arquivo: " << QDir::toNativeSeparators(damdfe.ArquivoPDF()) << "\n";
    return SaidaOk;
}

} // namespace

int executaImprimir(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    // The order must match the fields of PedidoPdf: file, output, event, landscape, cancelled.
    const PedidoPdf p{a.argumento(), a.valor(QStringLiteral("-o")), a.valor(QStringLiteral("--evento")),
                      a.tem(QStringLiteral("--paisagem")), a.tem(QStringLiteral("--cancelada"))};
    QString texto;
    QString raiz;
    // This pass proves the file well formed and yields its root name, which picks the printer. The
    // text itself is not used further: the engines load the file again from its path.
    if (!LerEntradaXml(p.arquivo, texto, erros, &raiz))
        return SaidaRecusada;
    const TipoDocumentoCli* tipo = TipoPorRaiz(raiz);
    try {
        // `tipo` is null for an unknown root. That case, and known roots that are not documents,
        // such as an event given as the main file, fall through to the refusal at the end.
        if (tipo && tipo->forma == FormaDocumento::Documento) {
            if (tipo->familia == FamiliaDocumento::MDFe)
                return imprimirMDFe(p, saida, erros);
            return imprimirCTe(p, tipo->familia == FamiliaDocumento::CTeOS, saida, erros);
        }
    } catch (const EngineError& e) {
        // An engine failure is reported with its stage and document by the EngineError overload; a
        // report failure below has just its message.
        return Recusado(erros, e);
    } catch (const ErroRelatorio& e) {
        return Recusado(erros, e.mensagem());
    }
    return Recusado(erros, QStringLiteral("Elemento raiz \"%1\" não é de um CT-e, CT-e OS ou MDF-e.").arg(raiz));
}
