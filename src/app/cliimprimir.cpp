// obrantel-cli imprimir: a CT-e, CT-e OS or MDF-e file (plain or processed),
// or an event over its document, printed to PDF.

#include "app/cli.h"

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

struct PedidoImpressao {
    QString arquivo;
    QString saida;
    QString evento;
    bool paisagem = false;
    bool cancelada = false;
};

// The usage error, or empty.
QString lerArgumentos(const QStringList& args, PedidoImpressao& p)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--paisagem"))
            p.paisagem = true;
        else if (a == QLatin1String("--cancelada"))
            p.cancelada = true;
        else if (a == QLatin1String("-o") || a == QLatin1String("--evento")) {
            if (i + 1 >= args.size())
                return QStringLiteral("A opção %1 precisa de um valor.").arg(a);
            (a == QLatin1String("-o") ? p.saida : p.evento) = args.at(++i);
        } else if (a.startsWith(QLatin1String("-")))
            return QStringLiteral("Opção desconhecida: %1").arg(a);
        else if (p.arquivo.isEmpty())
            p.arquivo = a;
        else
            return QStringLiteral("Argumento inesperado: %1").arg(a);
    }
    if (p.arquivo.isEmpty())
        return QStringLiteral("Informe o arquivo XML a imprimir.");
    if (p.saida.isEmpty())
        return QStringLiteral("Informe o PDF de saída com -o SAIDA.pdf.");
    return {};
}

// The PDF goes exactly where -o says.
void destino(TDFeReport& impressora, const QString& saida)
{
    const QFileInfo info(saida);
    impressora.setPathPDF(info.absolutePath());
    impressora.setNomeDocumento(info.fileName());
    impressora.setMostraPreview(false);
}

QString lerArquivo(const QString& arquivo, QString& erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, f.errorString());
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

int imprimirCTe(const PedidoImpressao& p, bool os, QTextStream& saida, QTextStream& erros)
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
        QString erro;
        TColecao<TProcEventoCTe> eventos;
        const QString texto = lerArquivo(p.evento, erro);
        if (!erro.isEmpty() || !TProcEventoCTe::LerTodos(texto, eventos, erro))
            return Recusado(erros, erro);
        if (eventos.isEmpty())
            return Recusado(erros, QStringLiteral("Nenhum evento processado (procEventoCTe) em %1.").arg(p.evento));
        for (const TProcEventoCTe& e : eventos) {
            TItemEvento& item = motor.EventoCTe().Evento.New();
            item = e.evento;
            if (!e.retEventoCTe.retEvento.isEmpty())
                item.RetInfEvento = e.retEventoCTe.retEvento.Items(0);
        }
        dacte.ImprimirEVENTOPDF();
    }
    saida << "Arquivo: " << QDir::toNativeSeparators(dacte.ArquivoPDF()) << "\n";
    return SaidaOk;
}

int imprimirMDFe(const PedidoImpressao& p, QTextStream& saida, QTextStream& erros)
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
        QString erro;
        TColecao<TProcEventoMDFe> eventos;
        const QString texto = lerArquivo(p.evento, erro);
        if (!erro.isEmpty() || !TProcEventoMDFe::LerTodos(texto, eventos, erro))
            return Recusado(erros, erro);
        if (eventos.isEmpty())
            return Recusado(erros, QStringLiteral("Nenhum evento processado (procEventoMDFe) em %1.").arg(p.evento));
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

int executaImprimir(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    PedidoImpressao p;
    const QString problema = lerArgumentos(args, p);
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    QFile f(p.arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return Recusado(erros, QStringLiteral("Não foi possível ler %1: %2").arg(p.arquivo, f.errorString()));
    const QString raiz = ElementoRaiz(f.readAll());
    try {
        if (raiz == QLatin1String("MDFe") || raiz == QLatin1String("mdfeProc"))
            return imprimirMDFe(p, saida, erros);
        if (raiz == QLatin1String("CTe") || raiz == QLatin1String("cteProc"))
            return imprimirCTe(p, false, saida, erros);
        if (raiz == QLatin1String("CTeOS") || raiz == QLatin1String("cteOSProc"))
            return imprimirCTe(p, true, saida, erros);
    } catch (const EngineError& e) {
        return Recusado(erros, e.mensagem());
    } catch (const ErroRelatorio& e) {
        return Recusado(erros, e.mensagem());
    }
    return Recusado(erros, QStringLiteral("Elemento raiz \"%1\" não é de um CT-e, CT-e OS ou MDF-e.").arg(raiz));
}
