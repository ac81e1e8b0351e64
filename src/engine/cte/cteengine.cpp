/*
 * Runs the CT-e operations a program asks for and keeps the link to its DACTE printer. Each send,
 * query or event first checks the lists the program filled. Enviar then signs, validates and
 * archives the documents before TWebServices transmits them, so the order of its steps matters.
 * Failures go through GerarException, which may return when a handler takes the error, so a false
 * result follows it. The printer and the engine point at each other through guarded pointers, and
 * each setter updates the other side. The constructor builds the document list, services and event
 * list that the methods share.
 */
#include "engine/cte/cteengine.h"

#include "engine/cte/chave.h"
#include "common/func.h"
#include "engine/cte/ctewebservices.h"
#include "engine/cte/eventocte.h"
#include "engine/common/respostaperdida.h"
#include "engine/common/tabelaservicos.h"

// ---------------------------------------------------------------- DactePrinterBase

DactePrinterBase::DactePrinterBase(QObject* parent)
    : QObject(parent)
{
}

DactePrinterBase::~DactePrinterBase()
{
    // The engine's guarded pointer clears itself only once QObject is
    // destroyed; unlinking here keeps it from calling a half-destroyed printer.
    if (TCTeEngine* motor = m_motor.data()) {
        // Cleared before the engine is told: setDACTE(nullptr) then finds that this printer no
        // longer names the engine and does not call back into it.
        m_motor.clear();
        if (motor->DACTE() == this)
            motor->setDACTE(nullptr);
    }
}

void DactePrinterBase::setCTeEngine(TCTeEngine* motor)
{
    // Read before the member is overwritten, because the old engine still has to be unlinked. The
    // equality test also ends the mutual calls between the two setters.
    TCTeEngine* anterior = m_motor.data();
    if (anterior == motor)
        return;
    // Stored before either engine is called. Moving a printer from engine A to B: A drops its
    // pointer and sees the printer already names B, so it calls nothing back; B then takes the
    // printer, finds the link complete and stops.
    m_motor = motor;
    if (anterior && anterior->DACTE() == this)
        anterior->setDACTE(nullptr);
    if (motor && motor->DACTE() != this)
        motor->setDACTE(this);
}

// ---------------------------------------------------------------- TCTeEngine

TCTeEngine::TCTeEngine(QObject* parent)
    : TDFeEngine(parent)
{
    // Called from this constructor's body, where virtual calls already reach the overrides of this
    // class, such as CreateConfiguracoes(); from the base constructor they would not.
    Inicializar();
    m_conhecimentos = std::make_unique<TConhecimentos>(this);
    m_webServices = std::make_unique<TWebServices>(*this);
    m_eventoCTe = std::make_unique<TEventoCTe>();
}

TCTeEngine::~TCTeEngine()
{
    // Same order as in the printer's destructor: the pointer is emptied first, so the printer's
    // setter finds no link left here and does not call setDACTE on an engine being destroyed.
    if (DactePrinterBase* dacte = m_dacte.data()) {
        m_dacte.clear();
        if (dacte->CTeEngine() == this)
            dacte->setCTeEngine(nullptr);
    }
    // Items refer to the engine: they go before the settings they read.
    m_webServices.reset();
    m_conhecimentos.reset();
}

std::unique_ptr<TConfiguracoes> TCTeEngine::CreateConfiguracoes()
{
    // Both Configuracoes() accessors static_cast to TConfiguracoesCTe without a check, so the
    // object made here must be of that type or of one derived from it.
    return std::make_unique<TConfiguracoesCTe>(this);
}

void TCTeEngine::LancarErro(const QString& mensagem, const ContextoErro& contexto) const
{
    // CTeEngineError derives from EngineError, so the catch blocks for EngineError in TWebServices
    // also receive what is thrown here.
    throw CTeEngineError(mensagem, contexto);
}

void TCTeEngine::setDACTE(DactePrinterBase* dacte)
{
    DactePrinterBase* anterior = m_dacte.data();
    if (anterior == dacte)
        return;
    // Assigned before the old and the new printer are called, so that their setters compare
    // against the new state and the exchange ends after one round.
    m_dacte = dacte;
    if (anterior && anterior->CTeEngine() == this)
        anterior->setCTeEngine(nullptr);
    if (dacte && dacte->CTeEngine() != this)
        dacte->setCTeEngine(this);
}

void TCTeEngine::setStatus(TStatusCTe valor)
{
    if (valor == m_status)
        return;
    // Assigned before the signal, so a slot that reads Status() already sees the new value.
    m_status = valor;
    Q_EMIT OnStatusChange(this);
}

QString TCTeEngine::GetNomeModeloDFe() const
{
    // A model not listed here gets the same name as moCTe. The name is also the section prefix
    // TCTeWebService::DefinirURL passes on to find the service address.
    switch (Configuracoes().Geral().ModeloDF()) {
    case moGTVe:
        return QStringLiteral("GTVe");
    case moCTeOS:
        return QStringLiteral("CTeOS");
    case moCTeSimp:
        return QStringLiteral("CTeSimp");
    case moCTe:
        break;
    }
    return QStringLiteral("CTe");
}

QString TCTeEngine::GetNameSpaceURI() const
{
    return QStringLiteral("http://www.portalfiscal.inf.br/cte");
}

bool TCTeEngine::ExigirDACTE()
{
    // The guarded pointer is null both when no printer was set and when the linked one has been
    // destroyed, so this test covers both.
    if (m_dacte)
        return true;
    GerarException(QStringLiteral("Componente DACTE não associado."));
    return false;
}

bool TCTeEngine::Enviar(int lote, bool imprimir, bool sincrono)
{
    const int quantidade = m_conhecimentos->Count();
    if (quantidade <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhum CT-e adicionado ao Lote"));
        return false;
    }
    // One document for a synchronous send or for layout 4.00, 50 for a lot. With 4.00 configured,
    // two documents are refused even when sincrono is false.
    const int maximo = (sincrono || EnvioSempreSincrono()) ? 1 : 50;
    if (quantidade > maximo) {
        GerarException(QStringLiteral("ERRO: Conjunto de CT-e transmitidos (máximo de %1 CT-e) excedido. "
                                      "Quantidade atual: %2")
                           .arg(maximo)
                           .arg(quantidade));
        return false;
    }
    // CT-e OS passes the next test whatever the layout and the sincrono flag. A plain CT-e is
    // refused there only when synchronous sending is asked for below 4.00; GTV-e and the
    // simplified CT-e are refused in each case.
    const bool os = Configuracoes().Geral().ModeloDF() == moCTeOS;
    // The synchronous CT-e exists from layout 4.00 on; GTV-e and the
    // simplified CT-e come later.
    if (!os && (Configuracoes().Geral().ModeloDF() != moCTe || (sincrono && !EnvioSempreSincrono()))) {
        OperacaoNaoDisponivel(QStringLiteral("Enviar"));
        return false;
    }
    // Has to come before Assinar(): cCT is part of the signed content, so a later change would not
    // be in the document that is sent.
    for (int i = 0; i < m_conhecimentos->Count(); ++i)
        RespostaPerdida::ManterCodigoNumerico(m_conhecimentos->Items(i), m_conhecimentos->Items(i).CTe().ide.cCT);
    m_conhecimentos->Assinar();
    m_conhecimentos->Validar();
    // On disk before anything leaves: an answer lost on the way is matched
    // with the signed document later.
    for (int i = 0; i < m_conhecimentos->Count(); ++i)
        if (!RespostaPerdida::ArquivarAssinado(*this, m_conhecimentos->Items(i)))
            return false;
    const bool enviado = os ? m_webServices->EnviaOS(QString::number(lote))
                            : m_webServices->Envia(QString::number(lote));
    // A send can succeed with part of a lot rejected, so each document is tested before printing.
    // A missing printer is simply skipped here, unlike in the methods that call ExigirDACTE().
    if (enviado && imprimir && m_dacte)
        for (int i = 0; i < m_conhecimentos->Count(); ++i)
            if (m_conhecimentos->Items(i).Confirmado())
                m_dacte->ImprimirDACTE(&m_conhecimentos->Items(i).CTe());
    return enviado;
}

bool TCTeEngine::Consultar(const QString& chave, bool extrairEventos)
{
    if (chave.trimmed().isEmpty() && m_conhecimentos->isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum CT-e ou Chave Informada!"));
        return false;
    }
    TCTeConsulta& consulta = m_webServices->Consulta();
    if (!chave.trimmed().isEmpty()) {
        // With a key the list is emptied, so the answer updates no loaded document and the query
        // takes its environment from the settings.
        m_conhecimentos->Clear();
        consulta.Executar({chave, extrairEventos});
        return true;
    }
    for (int i = 0; i < m_conhecimentos->Count(); ++i)
        consulta.Executar({m_conhecimentos->Items(i).NumID(), extrairEventos});
    // True tells that the queries ran, not what they found: the result of Executar() is not
    // examined here. What an answer brings for a loaded document is stored in its procCTe.
    return true;
}

bool TCTeEngine::Cancelamento(const QString& justificativa, int lote)
{
    Q_UNUSED(justificativa);
    Q_UNUSED(lote);
    if (m_conhecimentos->isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum CT-e Informado!"));
        return false;
    }
    OperacaoNaoDisponivel(QStringLiteral("Cancelamento"));
    return false;
}

bool TCTeEngine::EnviarEvento(int idLote)
{
    auto& eventos = m_eventoCTe->Evento;
    if (eventos.isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
        return false;
    }
    if (eventos.Count() > 20) {
        GerarException(QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. "
                                      "Quantidade atual: %1")
                           .arg(eventos.Count()));
        return false;
    }
    for (TItemEvento& item : eventos) {
        TInfEvento& evento = item.InfEvento;
        if (evento.nSeqEvento == 0)
            evento.nSeqEvento = 1;
        // The configured environment replaces whatever the event carried, so the whole lot goes to
        // one environment.
        evento.tpAmb = Configuracoes().WebServices().Ambiente();
        if (m_conhecimentos->isEmpty())
            continue;
        // The loaded document completes what the event leaves out.
        const Conhecimento& documento = m_conhecimentos->Items(0);
        if (evento.chCTe.trimmed().isEmpty())
            evento.chCTe = documento.NumID();
        if (evento.CNPJ.trimmed().isEmpty())
            evento.CNPJ = documento.CTe().emit_.CNPJ;
        // Only a cancellation takes the protocol from the document. It is there only if the
        // document was loaded with its protocol or was authorised or queried before.
        if (evento.tpEvento == teCancelamento && evento.detEvento.nProt.trimmed().isEmpty())
            evento.detEvento.nProt = documento.CTe().procCTe.nProt;
    }
    const RespostaEventoCTe resposta = m_webServices->EnvEvento().Executar({idLote});
    if (!resposta.ok) {
        // The first event's key identifies the lot in the error, as DocumentoEmCurso() does for
        // the event service.
        const QString chave = Func::SomenteDigitos(eventos.Items(0).InfEvento.chCTe);
        GerarException(EngineError(resposta.Msg, {EtapaErro::Resposta, chave, {}}));
        return false;
    }
    return true;
}

bool TCTeEngine::Inutilizar(const QString& cnpj, const QString& justificativa, int ano, int serie,
                            int numeroInicial, int numeroFinal)
{
    // The request is filled by position, and series comes before year here while the parameters
    // above have year first. All are integers, so a swap would compile without notice.
    return m_webServices->Inutiliza({cnpj, Configuracoes().Geral().ModeloDFCodigo(), serie, ano, numeroInicial,
                                     numeroFinal, justificativa});
}

void TCTeEngine::ImprimirEvento()
{
    if (ExigirDACTE())
        m_dacte->ImprimirEVENTO();
}

void TCTeEngine::ImprimirEventoPDF()
{
    if (ExigirDACTE())
        m_dacte->ImprimirEVENTOPDF();
}

void TCTeEngine::ImprimirInutilizacao()
{
    if (ExigirDACTE())
        m_dacte->ImprimirINUTILIZACAO(m_webServices->Inutilizacao().UltimaResposta());
}

void TCTeEngine::ImprimirInutilizacaoPDF()
{
    if (ExigirDACTE())
        m_dacte->ImprimirINUTILIZACAOPDF(m_webServices->Inutilizacao().UltimaResposta());
}

void TCTeEngine::EnviarEmail(const MensagemEmail& mensagem)
{
    // Back to the previous status however the sending ends.
    struct Restaura {
        TCTeEngine& motor;
        TStatusCTe anterior;
        ~Restaura() { motor.setStatus(anterior); }
    } restaura{*this, m_status};
    // Runs after the guard has copied m_status; the other way round the guard would restore
    // stCTeEmail.
    setStatus(stCTeEmail);
    TDFeEngine::EnviarEmail(mensagem);
}

QString TCTeEngine::GetURLQRCode(const TCTe& cte)
{
    // Keeps the digits of the Id, which drops its letter prefix; the same string is used as chCTe
    // and as the text that is signed.
    const QString chave = Func::SomenteDigitos(cte.infCTe.Id);
    const QString prefixo = cte.ide.mod == 67 ? QStringLiteral("CTeOS") : QStringLiteral("CTe");
    const auto tabela = TabelaServicos::Carregar(Configuracoes().RecursoServicos(), Configuracoes().Arquivos().IniServicos());
    QString url = tabela
                      ->LerServicoDeParams(prefixo, DFe::CodigoParaUF(cte.ide.cUF), cte.ide.tpAmb,
                                           CTeServicos::NomeServico(LayCTeURLQRCode),
                                           CTeConversao::VersaoParaDouble(Configuracoes().Geral().VersaoDF()))
                      .url;
    // The table may hold the address with or without the question mark; it is added only when
    // missing, so "host/qr" becomes "host/qr?chCTe=...".
    if (!url.contains(u'?'))
        url += u'?';
    url += QStringLiteral("chCTe=") + chave + QStringLiteral("&tpAmb=")
        + QString::number(DFe::AmbienteParaCodigo(cte.ide.tpAmb));
    // Only these two emission types carry a signature. It covers the digits of the key alone, not
    // the other parameters of the address.
    if (cte.ide.tpEmis == teDPEC || cte.ide.tpEmis == teFSDA)
        url += QStringLiteral("&sign=") + QString::fromLatin1(SSL().CalcHash(chave.toLatin1(), dgstSHA1, true, outBase64));
    return url;
}
