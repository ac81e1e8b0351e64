/*
 * Sends an event request and brings its outcome back to the caller's list. Executar() keeps the
 * request and starts the common run, in which DefinirDadosMsg() builds and signs a copy of the
 * events and TratarResposta() matches the returned results to the listed events by key.
 * Processar() then joins request and answer into one document and files it if the settings ask for
 * it. DadosMsg must still hold the sent request at that point, because the document is made of
 * both.
 */
#include "engine/mdfe/mdfeenvevento.h"

#include "engine/common/eventodfe.h"
#include "common/func.h"

#include <QDir>

#include <stdexcept>

TMDFeEnvEvento::TMDFeEnvEvento(TMDFeEngine& engine, TEventoMDFe& eventos)
    : TMDFeWebService(engine, QStringLiteral("TMDFeEnvEvento"), QStringLiteral("MDFeRecepcaoEvento"),
                      QStringLiteral("eventoMDFe"), stMDFeEvento)
    , m_eventos(eventos)
{
    ArqEnv = QStringLiteral("ped-eve");
    ArqResp = QStringLiteral("eve");
}

RespostaEventoMDFe TMDFeEnvEvento::Executar(const PedidoEventoMDFe& pedido)
{
    m_pedido = pedido;
    return Rodar<RespostaEventoMDFe>(*this);
}

QString TMDFeEnvEvento::DocumentoEmCurso() const
{
    // EnviarEvento() lets one event through, so the first key stands for the request; without
    // events the result is empty.
    return m_eventos.Evento.isEmpty() ? QString() : Func::SomenteDigitos(m_eventos.Evento[0].InfEvento.chMDFe);
}

void TMDFeEnvEvento::DefinirServicoEAction()
{
    DefinirServico(QStringLiteral("MDFeRecepcaoEvento"), QStringLiteral("/mdfeRecepcaoEvento"));
}

void TMDFeEnvEvento::DefinirDadosMsg()
{
    // Repeats the check of EnviarEvento(), because Executar() can also be called without it.
    if (m_eventos.Evento.isEmpty())
        throw MDFeEngineError(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"), {EtapaErro::Envio, {}, {}});
    const auto& conf = MDFe().Configuracoes();
    // A fresh request with the service's lot, environment and data version.
    TEventoMDFe pedido;
    pedido.idLote = m_pedido.idLote;
    pedido.Versao = VersaoServico.toDouble();
    for (const TItemEventoMDFe& item : m_eventos.Evento) {
        // Only InfEvento is copied: results of an earlier send stay out of the request, and the
        // environment and version set below do not touch the caller's event.
        TItemEventoMDFe& copia = pedido.Evento.New();
        copia.InfEvento = item.InfEvento;
        copia.InfEvento.tpAmb = conf.WebServices().Ambiente();
        copia.InfEvento.versaoEvento = pedido.Versao;
    }
    pedido.GerarXML();

    const QString assinado = EventoDFe::AssinarEValidar(MDFe(), pedido.Xml(), QStringLiteral("eventoMDFe"));

    // The computed Ids go back to the caller's list.
    for (int i = 0; i < m_eventos.Evento.Count() && i < pedido.Evento.Count(); ++i)
        m_eventos.Evento[i].InfEvento.Id = pedido.Evento[i].InfEvento.Id;
    // An XML declaration may stand only at the very start of a document, and this text goes inside
    // another one.
    DadosMsg = TDFeEngine::SemDeclaracao(assinado);
}

bool TMDFeEnvEvento::TratarResposta()
{
    RetWS = EventoDFe::DecodificarEntidades(SeparaDados(RetornoWS, QStringLiteral("mdfeRecepcaoEventoResult")));
    QString erro;
    // An empty result is not parsed and raises nothing here; text that cannot be read does.
    if (!RetWS.trimmed().isEmpty() && !EventoRetorno.LerXml(RetWS.trimmed(), erro))
        throw std::runtime_error(erro.toStdString());
    cStat = EventoRetorno.cStat;
    xMotivo = EventoRetorno.xMotivo;
    Msg = xMotivo;
    // 0 tells that the answer held no event result.
    tpAmb = EventoRetorno.retEvento.isEmpty() ? 0 : EnumParaStr(EventoRetorno.tpAmb).toInt();
    m_eventos.idLote = m_pedido.idLote;
    // This code is about the lot; each event has its own, tested in the loop below.
    if (!EventoDFe::Registrado(cStat))
        return false;

    for (TItemEventoMDFe& evento : m_eventos.Evento) {
        const QString chave = Func::SomenteDigitos(evento.InfEvento.chMDFe);
        for (TRetInfEventoMDFe& item : EventoRetorno.retEvento) {
            if (item.chMDFe != chave)
                continue;
            // The assignment replaces the whole result, so the file name is carried across it. A
            // result that is not registered is copied as well, which lets the caller read its
            // reason.
            const QString nomeArquivo = evento.RetInfEvento.NomeArquivo;
            evento.RetInfEvento = item;
            evento.RetInfEvento.NomeArquivo = nomeArquivo;
            if (EventoDFe::Registrado(item.cStat))
                Processar(evento, item);
            break;
        }
    }
    return true;
}

void TMDFeEnvEvento::Processar(TItemEventoMDFe& evento, TRetInfEventoMDFe& item)
{
    const QString processado = EventoDFe::ProcessadoEvento(QStringLiteral("eventoMDFe"), MDFe().GetNameSpaceURI(),
                                                           VersaoServico, DadosMsg, RetWS);
    // Set in both places, the caller's event and the answer that Executar() returns, and before
    // the filing switch, so the XML is there even when nothing is written.
    item.XML = evento.RetInfEvento.XML = processado;
    auto& arquivos = MDFe().Configuracoes().Arquivos();
    if (!arquivos.SalvarEvento())
        return;
    const TInfEventoMDFe& inf = evento.InfEvento;
    // Without an author the issuer in the key signs the event (positions 7-20);
    // only digits reach the folder name.
    const QString cnpj = Func::SomenteDigitos(inf.CNPJ);
    // mid() counts from 0: 6 skips the state (2 digits) and the year and month (4), and the next
    // 14 are the issuer.
    const QString autor = cnpj.isEmpty() ? Func::SomenteDigitos(inf.chMDFe).mid(6, 14) : cnpj;
    const QString pasta = arquivos.GetPathEvento(EventoMDFe::NomePasta(inf.tpEvento), autor, {}, inf.dhEvento.date());
    const QString nome = QDir(pasta).filePath(Func::SomenteDigitos(inf.Id) + QStringLiteral("-procEventoMDFe.xml"));
    // The name is recorded only after a successful write, so it does not point to a file that was
    // not saved.
    if (MDFe().Gravar(nome, processado))
        item.NomeArquivo = evento.RetInfEvento.NomeArquivo = nome;
}

QString TMDFeEnvEvento::GerarMsgLog() const
{
    const bool temItem = !EventoRetorno.retEvento.isEmpty();
    // Without a result there is no Items(0) to read, and a null date takes its place.
    return EventoDFe::Resumo(EventoRetorno.versao, tpAmb, EventoRetorno.verAplic, cStat, xMotivo, temItem,
                             temItem ? EventoRetorno.retEvento.Items(0).dhRegEvento : QDateTime());
}
