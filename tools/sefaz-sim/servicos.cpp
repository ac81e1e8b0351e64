#include "servicos.h"

#include "engineerror.h"
#include "estadosim.h"
#include "func.h"
#include "statusservico.h"
#include "validacaoschema.h"

#include <QDir>

namespace {

constexpr char NsCTe[] = "http://www.portalfiscal.inf.br/cte";
constexpr char NsMDFe[] = "http://www.portalfiscal.inf.br/mdfe";

const DescricaoServico Servicos[] = {
    {"cte", "3.00", "CTeStatusServico", "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico",
     "cteStatusServicoCT", "cteCabecMsg", "cteDadosMsg", "cteStatusServicoCTResult", NsCTe, "consStatServCte",
     "retConsStatServCte", "SchemasCTe", "consStatServCTe_v3.00.xsd", "retConsStatServCTe_v3.00.xsd", ProcessarStatus,
     RetornoStatus},
    {"cte", "4.00", "CTeStatusServico", "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4",
     "cteStatusServicoCT", "", "cteDadosMsg", "cteStatusServicoCTResult", NsCTe, "consStatServCTe",
     "retConsStatServCTe", "SchemasCTe400", "consStatServCTe_v4.00.xsd", "retConsStatServCTe_v4.00.xsd",
     ProcessarStatus, RetornoStatus},
    {"mdfe", "3.00", "MDFeStatusServico", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico",
     "mdfeStatusServicoMDF", "mdfeCabecMsg", "mdfeDadosMsg", "mdfeStatusServicoMDFResult", NsMDFe, "consStatServMDFe",
     "retConsStatServMDFe", "SchemasMDFe", "consStatServMDFe_v3.00.xsd", "retConsStatServMDFe_v3.00.xsd",
     ProcessarStatus, RetornoStatus},
};

// The action from the SOAPAction header, else from the action parameter of
// Content-Type; without the quotes.
QString acaoSoap(const RequisicaoHttp& req)
{
    QByteArray acao = req.cabecalhos.value("soapaction").trimmed();
    if (acao.isEmpty()) {
        for (const QByteArray& parte : req.cabecalhos.value("content-type").split(';')) {
            const QByteArray p = parte.trimmed();
            if (p.toLower().startsWith("action=")) {
                acao = p.mid(7).trimmed();
                break;
            }
        }
    }
    if (acao.size() >= 2 && acao.startsWith('"') && acao.endsWith('"'))
        acao = acao.mid(1, acao.size() - 2);
    return QString::fromUtf8(acao);
}

QString arquivoSchema(const QString& pasta, const char* subpasta, const char* arquivo)
{
    return QDir(pasta).filePath(QLatin1String(subpasta) + u'/' + QLatin1String(arquivo));
}

} // namespace

const DescricaoServico* ProcurarServico(const QString& familia, const QString& versao, const QString& nome)
{
    for (const DescricaoServico& s : Servicos)
        if (familia == QLatin1String(s.familia) && versao == QLatin1String(s.versao) && nome == QLatin1String(s.nome))
            return &s;
    return nullptr;
}

QString ServicoIndisponivel()
{
    return QStringLiteral("serviço não disponível no simulador");
}

QString AmbienteDaResposta(const Pedido& p)
{
    const QString doEndereco = TipoAmbiente(p.endereco.ambiente);
    if (!doEndereco.isEmpty())
        return doEndereco;
    return p.tpAmb == u"1" || p.tpAmb == u"2" ? p.tpAmb : QStringLiteral("2");
}

QString UFDaResposta(const Pedido& p)
{
    return AutorizadorAtende(p.endereco.autorizador, p.cUF) ? p.cUF : CodigoUFDeQuemAtende(p.endereco.autorizador);
}

QString DataHoraSefaz(const QDateTime& quando)
{
    // The published layouts take whole-hour offsets only; the authorities answer in Brasília time.
    return quando.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

QString VersaoAplicativo()
{
    return (QStringLiteral("SEFAZSIM_") + Func::VersaoPrograma()).left(20);
}

Despachante::Despachante(const EstadoSimulador& estado, const QString& pastaSchemas)
    : m_estado(estado)
    , m_pastaSchemas(pastaSchemas)
{
}

Resposta Despachante::falha(Resposta r, int status, bool doCliente, const QString& motivo) const
{
    r.status = status;
    r.corpo = EnvelopeFalha(doCliente, motivo);
    r.resultado = QStringLiteral("FALHA ") + motivo;
    return r;
}

Resposta Despachante::Atender(const RequisicaoHttp& requisicao, const std::optional<Situacao>& forcada) const
{
    Resposta r;
    const QString caminho = QString::fromUtf8(requisicao.caminho);
    const std::optional<Endereco> endereco = LerCaminho(caminho);
    r.servico = endereco ? endereco->servico : caminho;
    r.versao = endereco ? endereco->versao : QString();
    if (!endereco) {
        if (caminho.startsWith(u"/qrcode") || caminho.startsWith(u"/consulta"))
            return falha(r, 500, false, ServicoIndisponivel());
        return falha(r, 404, true, QStringLiteral("Endereço desconhecido no simulador: %1").arg(caminho));
    }
    const DescricaoServico* servico = ProcurarServico(endereco->familia, endereco->versao, endereco->servico);
    if (!servico)
        return falha(r, 500, false, ServicoIndisponivel());
    if (requisicao.metodo != "POST")
        return falha(r, 405, true, QStringLiteral("Os serviços SOAP só aceitam POST"));

    const QString acaoEsperada = QLatin1String(servico->namespaceServico) + u'/' + QLatin1String(servico->acao);
    const QString acao = acaoSoap(requisicao);
    if (!acao.isEmpty() && acao != acaoEsperada)
        return falha(r, 500, true, QStringLiteral("Ação SOAP desconhecida: %1 (esperada %2)").arg(acao, acaoEsperada));

    EnvelopeLido envelope;
    QString erro;
    QString detalhe;
    if (!LerEnvelope(requisicao.corpo, envelope, erro, detalhe)) {
        m_estado.Log(QStringLiteral("%1 %2: %3%4").arg(r.servico, r.versao, erro, detalhe));
        return falha(r, 500, true, erro);
    }
    NoXml elementoDados = PrimeiroFilho(envelope.corpo);
    if (!ElementoE(elementoDados, servico->elementoDados, servico->namespaceServico))
        return falha(r, 500, true,
                     QStringLiteral("O Body deve trazer %1 no namespace %2")
                         .arg(QLatin1String(servico->elementoDados), QLatin1String(servico->namespaceServico)));

    Pedido p;
    p.servico = servico;
    p.endereco = *endereco;
    p.recebimento = QDateTime::currentDateTimeUtc();
    std::optional<Situacao> rejeicao;
    try {
        rejeicao = verificar(envelope, elementoDados, p);
    } catch (const EngineError& e) {
        m_estado.Log(QStringLiteral("%1 %2: %3").arg(r.servico, r.versao, e.mensagem()));
        return falha(r, 500, false, e.mensagem());
    }
    Situacao situacao = rejeicao ? *rejeicao : servico->processar(p);
    if (forcada)
        situacao = *forcada;
    const QString retorno = servico->retorno(p, situacao, !rejeicao);

    // The answer is checked like any other document: a wrong one is logged, not hidden.
    try {
        if (!ValidacaoSchema::Validar(
                retorno, arquivoSchema(m_pastaSchemas, servico->pastaSchemas, servico->schemaRetorno), erro))
            m_estado.Log(
                QStringLiteral("Aviso: a resposta de %1 %2 não segue o schema:%3").arg(r.servico, r.versao, erro));
    } catch (const EngineError& e) {
        m_estado.Log(e.mensagem());
    }
    r.corpo = EnvelopeResposta(QLatin1String(servico->resultado), QLatin1String(servico->namespaceServico), retorno);
    r.resultado = situacao.cStat;
    return r;
}

std::optional<Situacao> Despachante::verificar(const EnvelopeLido& envelope, NoXml elementoDados, Pedido& p) const
{
    const DescricaoServico& s = *p.servico;
    const QString cabecalho = QLatin1String(s.cabecalho);
    NoXml dados = PrimeiroFilho(elementoDados);
    if (ElementoE(dados, s.raizDados, s.namespaceDados)) {
        p.dados = dados;
        p.tpAmb = Texto(Filho(dados, "tpAmb", s.namespaceDados)).trimmed();
    }

    QString versaoDados;
    if (!cabecalho.isEmpty()) {
        NoXml cab = Filho(envelope.cabecalho, s.cabecalho, s.namespaceServico);
        if (!cab)
            return SituacaoDoCodigo(Codigo::CabecalhoInexistente, cabecalho);
        NoXml uf = Filho(cab, "cUF", s.namespaceServico);
        if (!uf)
            return SituacaoDoCodigo(Codigo::CUFInexistente, cabecalho);
        p.cUF = Texto(uf).trimmed();
        if (!AutorizadorAtende(p.endereco.autorizador, p.cUF))
            return SituacaoDoCodigo(Codigo::UFNaoAtendida);
        NoXml versao = Filho(cab, "versaoDados", s.namespaceServico);
        if (!versao)
            return SituacaoDoCodigo(Codigo::VersaoDadosInexistente, cabecalho);
        versaoDados = Texto(versao).trimmed();
        if (versaoDados != QLatin1String(s.versao))
            return SituacaoDoCodigo(Codigo::VersaoNaoSuportada);
    }

    if (!p.dados)
        return SituacaoDoCodigo(Codigo::RaizInexistente);
    if (!TemAtributo(p.dados, "versao"))
        return SituacaoDoCodigo(Codigo::VersaoInexistente);
    if (UsaPrefixo(p.dados))
        return SituacaoDoCodigo(Codigo::PrefixoNamespace);
    const QString versao = Atributo(p.dados, "versao");
    if (!cabecalho.isEmpty() && versao != versaoDados)
        return SituacaoDoCodigo(Codigo::VersaoDiverge);
    if (versao != QLatin1String(s.versao))
        return SituacaoDoCodigo(Codigo::VersaoNaoSuportada);

    QString erro;
    if (!ValidacaoSchema::Validar(DocumentoDoElemento(p.dados),
                                  arquivoSchema(m_pastaSchemas, s.pastaSchemas, s.schemaDados), erro)) {
        // The authority answers the bare text; the parser's detail goes to the log.
        m_estado.Log(QStringLiteral("%1 %2: 215 Falha no schema XML:%3").arg(QLatin1String(s.nome), versao, erro));
        return SituacaoDoCodigo(Codigo::FalhaSchema);
    }

    const QString ambiente = TipoAmbiente(p.endereco.ambiente);
    if (!ambiente.isEmpty() && p.tpAmb != ambiente)
        return SituacaoDoCodigo(Codigo::AmbienteDiverge);
    if (cabecalho.isEmpty()) {
        p.cUF = Texto(Filho(p.dados, "cUF", s.namespaceDados)).trimmed();
        if (!AutorizadorAtende(p.endereco.autorizador, p.cUF))
            return SituacaoDoCodigo(Codigo::UFNaoAtendida);
    }
    return std::nullopt;
}
