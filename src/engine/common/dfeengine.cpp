#include "engine/common/dfeengine.h"

#include "common/arquivoduravel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString DeclaracaoUtf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

bool declaraUtf8(const QString& texto)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']utf-8["'])"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(texto.left(50)).hasMatch();
}

QString semDeclaracao(const QString& texto)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*<\?xml[^>]*\?>\s*)"));
    QString t = texto;
    t.remove(re);
    return t;
}

bool somenteLetrasEDigitos(const QString& texto)
{
    for (QChar c : texto)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

} // namespace

TDFeEngine::TDFeEngine(QObject* parent)
    : QObject(parent)
{
}

TDFeEngine::~TDFeEngine() = default;

void TDFeEngine::Inicializar()
{
    m_ssl = std::make_unique<TDFeSSL>();
    m_configuracoes = CreateConfiguracoes();
    m_configuracoes->CriarGrupos();

    // The provider starts from the settings, whatever defaults it has itself.
    const TConfiguracoes& c = *m_configuracoes;
    m_ssl->setNumeroSerie(c.Certificados().NumeroSerie());
    m_ssl->setArquivoPFX(c.Certificados().ArquivoPFX());
    m_ssl->setDadosPFX(c.Certificados().DadosPFX());
    m_ssl->setURLPFX(c.Certificados().URLPFX());
    m_ssl->setSenha(c.Certificados().Senha());
    m_ssl->setProxyHost(c.WebServices().ProxyHost());
    m_ssl->setProxyPort(c.WebServices().ProxyPort());
    m_ssl->setProxyUser(c.WebServices().ProxyUser());
    m_ssl->setProxyPass(c.WebServices().ProxyPass());
    m_ssl->setTimeOut(c.WebServices().TimeOut());
    m_ssl->setTimeOutPorThread(c.WebServices().TimeOutPorThread());
    m_ssl->setSSLType(c.WebServices().SSLType());
    m_ssl->setArquivoCA(c.WebServices().ArquivoCA());
    m_ssl->setAceitarQualquerCertificadoServidor(c.WebServices().AceitarQualquerCertificadoServidor());
    // An unverified server is worth a line in the engine's log.
    m_ssl->OnAviso = [this](const QString& aviso) { GerarLog(aviso); };
    m_ssl->setSSLCryptLib(c.Geral().SSLCryptLib());
    m_ssl->setSSLHttpLib(c.Geral().SSLHttpLib());
    m_ssl->setSSLXmlSignLib(c.Geral().SSLXmlSignLib());
    m_ssl->setNameSpaceURI(GetNameSpaceURI());
}

std::unique_ptr<TConfiguracoes> TDFeEngine::CreateConfiguracoes()
{
    return std::make_unique<TConfiguracoes>(this);
}

void TDFeEngine::LancarErro(const QString& mensagem, const ContextoErro& contexto) const
{
    throw EngineError(mensagem, contexto);
}

QString TDFeEngine::ComDeclaracaoUtf8(const QString& xml)
{
    QString texto = xml;
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    if (declaraUtf8(texto))
        return texto;
    return DeclaracaoUtf8 + semDeclaracao(texto);
}

QString TDFeEngine::SemDeclaracao(const QString& xml)
{
    QString texto = xml;
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return semDeclaracao(texto);
}

QString TDFeEngine::NomeServicoToNomeSchema(const QString&) const
{
    return {};
}

double TDFeEngine::ExtrairVersaoNomeArquivoSchema(const QString& nomeArquivo) const
{
    QString nome = QFileInfo(nomeArquivo).fileName();
    if (nome.endsWith(QLatin1String(".xsd"), Qt::CaseInsensitive))
        nome.chop(4);
    const qsizetype pos = nome.lastIndexOf(SeparadorVersaoSchema(), -1, Qt::CaseInsensitive);
    if (pos < 0)
        return 0;
    return VersaoSchemaStringToDouble(nome.mid(pos + SeparadorVersaoSchema().size()));
}

QString TDFeEngine::VersaoSchemaDoubleToString(double versao) const
{
    if (versao <= 0)
        return {};
    return QString::number(versao, 'f', 2);
}

double TDFeEngine::VersaoSchemaStringToDouble(const QString& versao) const
{
    QString texto = versao.trimmed();
    texto.replace(u',', u'.');
    bool ok = false;
    const double valor = texto.toDouble(&ok);
    return ok ? valor : 0;
}

void TDFeEngine::EnviarEmail(const MensagemEmail&)
{
    if (!MAIL()) {
        GerarException(QStringLiteral("Componente de e-mail não associado"));
        return;
    }
    OperacaoNaoDisponivel(QStringLiteral("EnviarEmail"));
}

void TDFeEngine::OperacaoNaoDisponivel(const QString& operacao)
{
    GerarException(QStringLiteral("Operação \"%1\" ainda não disponível neste motor de documentos.").arg(operacao));
}

bool TDFeEngine::GerarLog(const QString& mensagem)
{
    if (mensagem.isEmpty() || !OnGerarLog)
        return false;
    bool tratado = false;
    OnGerarLog(mensagem, tratado);
    return tratado;
}

void TDFeEngine::GerarException(const QString& mensagem)
{
    GerarException(EngineError(mensagem));
}

void TDFeEngine::GerarException(const EngineError& erro)
{
    m_ultimoErro = erro;
    bool tratado = false;
    if (!erro.mensagem().isEmpty() && OnGerarLog)
        OnGerarLog(QStringLiteral("ERRO: ") + erro.mensagem(), tratado);
    if (!tratado)
        LancarErro(erro.mensagem(), erro.contexto());
}

bool TDFeEngine::Gravar(const QString& nomeArquivo, const QString& conteudo, bool apenasDeclaracaoUtf8,
                        const QString& pastaAlternativa)
{
    // The text is always Unicode here, so "only add the declaration" and
    // "convert, then declare" come to the same bytes.
    Q_UNUSED(apenasDeclaracaoUtf8);
    try {
        const QFileInfo info(QDir::fromNativeSeparators(nomeArquivo.trimmed()));
        const QString nome = info.fileName();
        if (nome.isEmpty())
            throw EngineError(QStringLiteral("Nome de arquivo não informado"));

        // A name with its own folder keeps it; a bare name goes to the fallback.
        const bool temPasta = nomeArquivo.contains(u'/') || nomeArquivo.contains(QDir::separator());
        QString pasta = temPasta ? info.path() : pastaAlternativa.trimmed();
        if (pasta.isEmpty())
            pasta = Configuracoes().Arquivos().PathSalvar();
        pasta = QDir::fromNativeSeparators(pasta);
        if (!pasta.endsWith(u'/'))
            pasta += u'/';
        if (!QDir().mkpath(pasta))
            throw std::runtime_error(
                QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(pasta)).toStdString());

        QString texto = conteudo;
        texto.remove(QStringLiteral("<-><->"));
        // A text that is not declared UTF-8 is written as UTF-8 and says so;
        // a foreign declaration goes in both cases, two would not be XML.
        texto = ComDeclaracaoUtf8(texto);

        QString erro;
        if (!ArquivoDuravel::Gravar(pasta + nome, texto.toUtf8(), erro))
            throw EngineError(erro, {EtapaErro::Gravacao, pasta + nome, erro});
        return true;
    } catch (const EngineError& e) {
        GerarException(e);
    } catch (const std::exception& e) {
        GerarException(EngineError(QStringLiteral("Erro ao salvar.\n") + QString::fromStdString(e.what()),
                                   {EtapaErro::Gravacao, nomeArquivo, QString::fromStdString(e.what())}));
    }
    return false;
}

QStringList TDFeEngine::ProtocolosPerdidos(const QString& arquivado, const QString& novo)
{
    static const QRegularExpression nProt(QStringLiteral(R"(<(?:\w+:)?nProt>\s*([^<\s]+)\s*</(?:\w+:)?nProt>)"));
    const auto protocolos = [](const QString& texto) {
        QStringList lista;
        for (const auto& m : nProt.globalMatch(texto))
            lista << m.captured(1);
        return lista;
    };
    const QStringList mantidos = protocolos(novo);
    QStringList perdidos;
    for (const QString& p : protocolos(arquivado))
        if (!mantidos.contains(p) && !perdidos.contains(p))
            perdidos << p;
    return perdidos;
}

bool TDFeEngine::GravarDocumento(const QString& nomeArquivo, const QString& conteudo, bool soAviso)
{
    QFile arquivado(nomeArquivo);
    if (arquivado.exists() && arquivado.open(QIODevice::ReadOnly)) {
        const QStringList perdidos = ProtocolosPerdidos(QString::fromUtf8(arquivado.readAll()), conteudo);
        if (!perdidos.isEmpty()) {
            const QString nome = QDir::toNativeSeparators(nomeArquivo);
            const QString motivo = QStringLiteral("o arquivo guarda o protocolo %1, que o documento a gravar não traz")
                                       .arg(perdidos.join(QStringLiteral(", ")));
            const QString mensagem = QStringLiteral("O documento não foi gravado em \"%1\": %2. O arquivo foi "
                                                    "mantido; carregue-o para trabalhar com o documento autorizado.")
                                         .arg(nome, motivo);
            if (soAviso)
                GerarLog(QStringLiteral("Aviso: ") + mensagem);
            else
                GerarException(EngineError(mensagem, {EtapaErro::Gravacao, nome, motivo}));
            return false;
        }
    }
    return Gravar(nomeArquivo, conteudo);
}

QString TDFeEngine::NomeArquivoServico(const QString& prefixo, const QString& tipo, bool envelope) const
{
    QString p = prefixo.trimmed();
    if (p.isEmpty() || !somenteLetrasEDigitos(p))
        p = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    return Configuracoes().Arquivos().PathSalvar() + p + u'-' + tipo
        + (envelope ? QStringLiteral("-soap.xml") : QStringLiteral(".xml"));
}

bool TDFeEngine::SalvarArquivoServico(const QString& prefixo, const QString& tipo, const QString& conteudo,
                                      bool envelope)
{
    const bool ligado = envelope ? Configuracoes().WebServices().Salvar() : Configuracoes().Geral().Salvar();
    if (!ligado)
        return false;
    return Gravar(NomeArquivoServico(prefixo, tipo, envelope), conteudo);
}
