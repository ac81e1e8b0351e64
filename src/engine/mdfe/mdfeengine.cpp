/*
 * Takes one manifest from signing to sending, asks for its situation, completes and sends its
 * events, builds its QR-code address and passes it to a printer. The engine owns the manifest
 * list, the event list and the web services; the services work on those same lists, so protocols
 * and results appear in the objects the caller filled. Enviar() and EnviarEvento() check and
 * complete their list before a service runs. Engine and printer hold guarded pointers to each
 * other, and both setters and both destructors keep the two ends in step.
 */
#include "engine/mdfe/mdfeengine.h"

#include "engine/mdfe/mdfeenvevento.h"
#include "engine/mdfe/mdfewebservices.h"

#include "common/func.h"
#include "engine/common/respostaperdida.h"
#include "engine/common/tabelaservicos.h"
#include "engine/common/validacaoschema.h"

QString TArquivosConfMDFe::GetPathMDFe(const QString& cnpj, const QString& ie, const QDate& data)
{
    const QString nome = QStringLiteral("MDFe");
    return GetPath(m_pathMDFe, nome, cnpj, ie, data, nome);
}

QString TConfiguracoesMDFe::PacoteSchemas() const
{
    return ValidacaoSchema::PacoteSchemas(true, 3.0);
}

// ---------------------------------------------------------------- DamdfePrinterBase

DamdfePrinterBase::DamdfePrinterBase(QObject* parent)
    : QObject(parent)
{
}

DamdfePrinterBase::~DamdfePrinterBase()
{
    // The engine's guarded pointer clears itself only once QObject is
    // destroyed; unlinking here keeps it from calling a half-destroyed printer.
    if (TMDFeEngine* motor = m_motor.data()) {
        // Cleared before the engine is called: setDAMDFE(nullptr) then finds MDFeEngine() null on
        // this printer and does not call back into it.
        m_motor.clear();
        if (motor->DAMDFE() == this)
            motor->setDAMDFE(nullptr);
    }
}

void DamdfePrinterBase::setMDFeEngine(TMDFeEngine* motor)
{
    TMDFeEngine* anterior = m_motor.data();
    if (anterior == motor)
        return;
    // Stored before either engine is called. The new engine's setter then sees this side as linked
    // already and does not call back, which ends the mutual calls after one round.
    m_motor = motor;
    // The old engine's setter finds MDFeEngine() pointing to the new engine by now, so dropping
    // the old link cannot wipe out the new one.
    if (anterior && anterior->DAMDFE() == this)
        anterior->setDAMDFE(nullptr);
    if (motor && motor->DAMDFE() != this)
        motor->setDAMDFE(this);
}

// ---------------------------------------------------------------- TMDFeEngine

TMDFeEngine::TMDFeEngine(QObject* parent)
    : TDFeEngine(parent)
{
    // Runs in this body, after the base constructor, so a virtual call made on the way reaches the
    // overrides of this class, such as CreateConfiguracoes().
    Inicializar();
    m_manifestos = std::make_unique<TManifestos>(*this);
    m_eventoMDFe = std::make_unique<TEventoMDFe>();
    // Must follow m_eventoMDFe: the constructor of the web services calls EventoMDFe(), and the
    // event service keeps that reference for its whole life.
    m_webServices = std::make_unique<TMDFeWebServices>(*this);
}

TMDFeEngine::~TMDFeEngine()
{
    if (DamdfePrinterBase* damdfe = m_damdfe.data()) {
        // As in the printer's destructor, the own pointer goes first, so setMDFeEngine(nullptr)
        // finds no link back and leaves this engine alone.
        m_damdfe.clear();
        if (damdfe->MDFeEngine() == this)
            damdfe->setMDFeEngine(nullptr);
    }
}

void TMDFeEngine::setDAMDFE(DamdfePrinterBase* damdfe)
{
    DamdfePrinterBase* anterior = m_damdfe.data();
    if (anterior == damdfe)
        return;
    // Mirror of setMDFeEngine(): store first, then release the old printer, then tell the new one.
    // Calling a partner before storing would make it call back.
    m_damdfe = damdfe;
    if (anterior && anterior->MDFeEngine() == this)
        anterior->setMDFeEngine(nullptr);
    if (damdfe && damdfe->MDFeEngine() != this)
        damdfe->setMDFeEngine(this);
}

void TMDFeEngine::ImprimirEvento()
{
    // A printer destroyed in the meantime counts as none, because the guarded pointer has become
    // null.
    if (!m_damdfe)
        GerarException(QStringLiteral("Componente DAMDFE não associado."));
    else
        m_damdfe->ImprimirEVENTO();
}

void TMDFeEngine::ImprimirEventoPDF()
{
    if (!m_damdfe)
        GerarException(QStringLiteral("Componente DAMDFE não associado."));
    else
        m_damdfe->ImprimirEVENTOPDF();
}

std::unique_ptr<TConfiguracoes> TMDFeEngine::CreateConfiguracoes()
{
    // The concrete type matters: Configuracoes() casts the settings to TConfiguracoesMDFe with
    // static_cast, without a check at run time.
    return std::make_unique<TConfiguracoesMDFe>(this);
}

void TMDFeEngine::LancarErro(const QString& mensagem, const ContextoErro& contexto) const
{
    // A handler for EngineError also catches this type, as the one in TMDFeWebServices::Envia()
    // does.
    throw MDFeEngineError(mensagem, contexto);
}

void TMDFeEngine::setStatus(TStatusMDFe valor)
{
    if (valor == m_status)
        return;
    // Stored before the signal goes out, so a directly connected slot that reads Status() gets the
    // new value.
    m_status = valor;
    Q_EMIT OnStatusChange(this);
}

bool TMDFeEngine::Enviar(int lote, bool imprimir, bool sincrono)
{
    // Manifests are only sent synchronously.
    Q_UNUSED(sincrono);
    const int quantidade = m_manifestos->Count();
    if (quantidade <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhum MDF-e adicionado ao Lote"));
        return false;
    }
    // Matches the reception service, which packs only Items(0): a second manifest would be signed
    // but left out of the request.
    if (quantidade > 1) {
        GerarException(QStringLiteral("ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. "
                                      "Quantidade atual: %1")
                           .arg(quantidade));
        return false;
    }
    // Comes before Assinar(), since a numeric code changed after signing would no longer agree
    // with the signed XML.
    RespostaPerdida::ManterCodigoNumerico(m_manifestos->Items(0), m_manifestos->Items(0).MDFe().ide.cMDF);
    m_manifestos->Assinar();
    m_manifestos->Validar();
    // On disk before it leaves: an answer lost on the way is matched with
    // the signed manifest later.
    if (!RespostaPerdida::ArquivarAssinado(*this, m_manifestos->Items(0)))
        return false;
    // Envia() returns true or throws, so a refused manifest leaves here as an exception and is not
    // printed.
    const bool enviado = m_webServices->Envia(QString::number(lote));
    // Sent does not mean authorised: reception also accepts processed codes such as 110 and 301,
    // so Confirmado() decides on printing.
    if (enviado && imprimir && m_damdfe) {
        for (int i = 0; i < m_manifestos->Count(); ++i)
            if (m_manifestos->Items(i).Confirmado())
                m_damdfe->ImprimirDAMDFe(&m_manifestos->Items(i).MDFe());
    }
    return enviado;
}

bool TMDFeEngine::Consultar(const QString& chave)
{
    if (chave.trimmed().isEmpty() && m_manifestos->isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum MDF-e ou Chave Informada!"));
        return false;
    }
    TMDFeConsulta& consulta = m_webServices->Consulta();
    // A given key wins over the list, and it need not belong to a listed manifest.
    if (!chave.trimmed().isEmpty())
        return consulta.Executar({chave}).ok;
    bool ok = true;
    // The query stands left of && so that it runs even after an earlier one failed; with `ok &&`
    // in front the remaining manifests would be skipped. An exception, such as that for an invalid
    // key, still ends the loop.
    for (int i = 0; i < m_manifestos->Count(); ++i)
        ok = consulta.Executar({m_manifestos->Items(i).NumID()}).ok && ok;
    return ok;
}

bool TMDFeEngine::Cancelamento(const QString& justificativa, int lote)
{
    Q_UNUSED(justificativa);
    Q_UNUSED(lote);
    if (m_manifestos->isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum MDF-e Informado!"));
        return false;
    }
    OperacaoNaoDisponivel(QStringLiteral("Cancelamento"));
    return false;
}

bool TMDFeEngine::EnviarEvento(int idLote)
{
    auto& eventos = m_eventoMDFe->Evento;
    if (eventos.isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
        return false;
    }
    if (eventos.Count() > 1) {
        GerarException(QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. "
                                      "Quantidade atual: %1")
                           .arg(eventos.Count()));
        return false;
    }
    TInfEventoMDFe& evento = eventos.Items(0).InfEvento;
    if (evento.nSeqEvento == 0)
        evento.nSeqEvento = 1;
    evento.tpAmb = Configuracoes().WebServices().Ambiente();
    if (!m_manifestos->isEmpty()) {
        if (evento.chMDFe.trimmed().isEmpty())
            evento.chMDFe = m_manifestos->Items(0).NumID();
        // Reduced to digits for the comparison, so a key typed with spaces or dots still finds its
        // manifest.
        const QString chave = Func::SomenteDigitos(evento.chMDFe);
        Manifesto* manifesto = nullptr;
        for (int i = 0; i < m_manifestos->Count() && !manifesto; ++i)
            if (m_manifestos->Items(i).NumID() == chave)
                manifesto = &m_manifestos->Items(i);
        if (!manifesto) {
            GerarException(QStringLiteral("Não existe MDFe com a chave [%1] carregado").arg(evento.chMDFe));
            return false;
        }
        if (evento.CNPJ.trimmed().isEmpty())
            evento.CNPJ = manifesto->MDFe().emit_.CNPJCPF;
        // Closing names the authorisation protocol as cancelling does.
        const bool pedeProtocolo = evento.tpEvento == TTipoEventoMDFe::teCancelamento
            || evento.tpEvento == TTipoEventoMDFe::teEncerramento;
        if (pedeProtocolo && evento.detEvento.nProt.trimmed().isEmpty()) {
            evento.detEvento.nProt = manifesto->MDFe().procMDFe.nProt;
            // Last resort, at the price of a second request before the event. When the query
            // succeeds, its answer is also stored in the listed manifest, so a later event finds
            // the protocol there.
            if (evento.detEvento.nProt.isEmpty())
                evento.detEvento.nProt = m_webServices->Consulta().Executar({chave}).Retorno.protMDFe.nProt;
        }
    }
    const RespostaEventoMDFe resposta = m_webServices->EnvEvento().Executar({idLote});
    if (!resposta.ok) {
        GerarException(EngineError(resposta.Msg, {EtapaErro::Resposta, Func::SomenteDigitos(evento.chMDFe), {}}));
        return false;
    }
    return true;
}

bool TMDFeEngine::ConsultarMDFeNaoEnc(const QString& cnpj)
{
    return m_webServices->ConsMDFeNaoEnc().Executar({cnpj}).ok;
}

QString TMDFeEngine::GetURLQRCode(const TMDFe& mdfe)
{
    const QString chave = Func::SomenteDigitos(mdfe.infMDFe.Id);
    const auto tabela = TabelaServicos::Carregar(Configuracoes().RecursoServicos(), Configuracoes().Arquivos().IniServicos());
    // State and environment come from the manifest, not from the settings, so the address fits the
    // document even when the engine is configured for another state.
    QString url = tabela
                      ->LerServicoDeParams(GetNomeModeloDFe(), DFe::CodigoParaUF(mdfe.ide.cUF), mdfe.ide.tpAmb,
                                           QStringLiteral("URL-QRCode"), VersaoLayout)
                      .url;
    // Table entries with and without the mark both work: `consulta` and `consulta?` each become
    // `consulta?chMDFe=...`.
    if (!url.contains(u'?'))
        url += u'?';
    url += QStringLiteral("chMDFe=") + chave + QStringLiteral("&tpAmb=")
        + QString::number(DFe::AmbienteParaCodigo(mdfe.ide.tpAmb));
    // Only contingency touches SSL(); an ordinary manifest gets its address without signing
    // anything.
    if (mdfe.ide.tpEmis == teContingencia)
        url += QStringLiteral("&sign=") + QString::fromLatin1(SSL().CalcHash(chave.toLatin1(), dgstSHA1, true, outBase64));
    return url;
}
