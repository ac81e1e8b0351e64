#include "engine/common/configuracoes.h"

#include "engine/common/dfeengine.h"
#include "common/func.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool nomeDeNivelValido(const QString& nome)
{
    if (nome.isEmpty())
        return false;
    for (QChar c : nome)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}


// Trimmed, "/" separators, trailing "/".
QString pastaComBarra(const QString& pasta)
{
    QString p = QDir::fromNativeSeparators(pasta.trimmed());
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}

} // namespace

// Through the engine's error path, so a log handler sees it and the engine's
// own exception type is raised.
QString TArquivosConf::CriarPasta(const QString& pasta) const
{
    if (!QDir().mkpath(pasta))
        m_dono.Owner().GerarException(
            QStringLiteral("Não foi possível criar a pasta: %1").arg(QDir::toNativeSeparators(pasta)));
    return pasta;
}

// ---------------------------------------------------------------- TGeralConf

TGeralConf::TGeralConf(TConfiguracoes& dono)
    : m_dono(dono)
{
}

QString TGeralConf::FormatoAlertaPadrao()
{
    return QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
}

QString TGeralConf::FormatoAlerta() const
{
    static const char* const marcadores[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    for (const char* m : marcadores)
        if (m_formatoAlerta.contains(QLatin1String(m)))
            return m_formatoAlerta;
    return FormatoAlertaPadrao();
}

void TGeralConf::setSSLLib(TSSLLib valor)
{
    DFe::TripleBibliotecas triple{};
    if (DFe::BibliotecasDoPreset(valor, triple)) {
        m_aplicandoPreset = true;
        try {
            setSSLCryptLib(triple.crypt);
            setSSLHttpLib(triple.http);
            setSSLXmlSignLib(triple.xmlSign);
        } catch (...) {
            m_aplicandoPreset = false;
            throw;
        }
        m_aplicandoPreset = false;
    }
    m_sslLib = valor;
}

void TGeralConf::recalcularPreset()
{
    if (!m_aplicandoPreset)
        m_sslLib = DFe::PresetDasBibliotecas({m_cryptLib, m_httpLib, m_xmlSignLib});
}

void TGeralConf::setSSLCryptLib(TSSLCryptLib valor)
{
    m_cryptLib = valor;
    m_dono.Owner().SSL().setSSLCryptLib(valor);
    recalcularPreset();
}

void TGeralConf::setSSLHttpLib(TSSLHttpLib valor)
{
    m_httpLib = valor;
    m_dono.Owner().SSL().setSSLHttpLib(valor);
    recalcularPreset();
}

void TGeralConf::setSSLXmlSignLib(TSSLXmlSignLib valor)
{
    // A signer the provider refuses leaves the setting as it was.
    m_dono.Owner().SSL().setSSLXmlSignLib(valor);
    m_xmlSignLib = valor;
    recalcularPreset();
}

// ---------------------------------------------------------- TWebServicesConf

TWebServicesConf::TWebServicesConf(TConfiguracoes& dono)
    : m_dono(dono)
{
}

void TWebServicesConf::setUF(const QString& valor)
{
    const QString uf = valor.trimmed().toUpper();
    const int codigo = DFe::UFParaCodigo(uf);
    if (codigo == 0)
        return;
    m_uf = uf;
    m_ufCodigo = codigo;
}

void TWebServicesConf::setTentativas(int valor)
{
    m_tentativas = valor <= 0 ? 5 : valor;
}

void TWebServicesConf::setIntervaloTentativas(int ms)
{
    m_intervaloTentativas = ms < 1000 ? 1000 : ms;
}

void TWebServicesConf::setTimeOut(int ms)
{
    m_timeOut = ms;
    m_dono.Owner().SSL().setTimeOut(ms);
}

void TWebServicesConf::setTimeOutPorThread(bool valor)
{
    m_timeOutPorThread = valor;
    m_dono.Owner().SSL().setTimeOutPorThread(valor);
}

void TWebServicesConf::setProxyHost(const QString& valor)
{
    m_proxyHost = valor;
    m_dono.Owner().SSL().setProxyHost(valor);
}

void TWebServicesConf::setProxyPort(const QString& valor)
{
    m_proxyPort = valor;
    m_dono.Owner().SSL().setProxyPort(valor);
}

void TWebServicesConf::setProxyUser(const QString& valor)
{
    m_proxyUser = valor;
    m_dono.Owner().SSL().setProxyUser(valor);
}

void TWebServicesConf::setProxyPass(const QString& valor)
{
    m_proxyPass.definir(valor);
    m_dono.Owner().SSL().setProxyPass(valor);
}

void TWebServicesConf::setSSLType(TSSLType valor)
{
    m_sslType = valor;
    m_dono.Owner().SSL().setSSLType(valor);
}

QString TWebServicesConf::ArquivoCA() const
{
    if (!m_arquivoCA.isEmpty())
        return m_arquivoCA;
    const QString padrao = TArquivosConf::PastaPrograma() + QStringLiteral("cadeias-sefaz.pem");
    return QFile::exists(padrao) ? padrao : QString();
}

void TWebServicesConf::setArquivoCA(const QString& valor)
{
    m_arquivoCA = valor;
    m_dono.Owner().SSL().setArquivoCA(ArquivoCA());
}

void TWebServicesConf::setAceitarQualquerCertificadoServidor(bool valor)
{
    m_aceitarQualquerCertificadoServidor = valor;
    m_dono.Owner().SSL().setAceitarQualquerCertificadoServidor(valor);
}

// --------------------------------------------------------- TCertificadosConf

TCertificadosConf::TCertificadosConf(TConfiguracoes& dono)
    : m_dono(dono)
{
}

void TCertificadosConf::setNumeroSerie(const QString& valor)
{
    QString serie = valor.trimmed().toUpper();
    serie.remove(u' ');
    m_numeroSerie = serie;
    m_dono.Owner().SSL().setNumeroSerie(serie);
}

void TCertificadosConf::setSenha(const QString& valor)
{
    m_senha.definir(valor);
    m_dono.Owner().SSL().setSenha(valor);
}

void TCertificadosConf::setArquivoPFX(const QString& valor)
{
    m_arquivoPFX = valor;
    m_dono.Owner().SSL().setArquivoPFX(valor);
}

void TCertificadosConf::setDadosPFX(const QByteArray& valor)
{
    m_dadosPFX = valor;
    m_dono.Owner().SSL().setDadosPFX(valor);
}

void TCertificadosConf::setURLPFX(const QString& valor)
{
    m_urlPFX = valor;
    m_dono.Owner().SSL().setURLPFX(valor);
}

// ------------------------------------------------------------- TArquivosConf

TArquivosConf::TArquivosConf(TConfiguracoes& dono)
    : m_dono(dono)
{
}

QString TArquivosConf::PastaPrograma()
{
    const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return pastaComBarra(pasta);
}

QString TArquivosConf::PathSalvar() const
{
    const QString p = pastaComBarra(m_pathSalvar);
    return p.isEmpty() ? PastaPrograma() + QStringLiteral("Docs/") : p;
}

QString TArquivosConf::PathSchemas() const
{
    return PastaSchemasPacote(m_pathSchemas, m_dono.PacoteSchemas());
}

QString TArquivosConf::PastaSchemasPacote(const QString& pasta, const QString& pacote)
{
    QString p = pastaComBarra(pasta);
    if (p.isEmpty())
        p = PastaPrograma() + QStringLiteral("Schemas/");
    if (!pacote.isEmpty() && QDir(p).exists(pacote))
        p += pacote + u'/';
    return p;
}

QString TArquivosConf::IniServicos() const
{
    const QString p = m_iniServicos.trimmed();
    return p.isEmpty() ? PastaPrograma() + m_dono.RecursoServicos() + QStringLiteral(".ini") : p;
}

void TArquivosConf::setSepararPorMes(bool valor)
{
    m_separarPorMes = valor;
    if (!valor)
        m_separarPorDia = false;
}

void TArquivosConf::setSepararPorDia(bool valor)
{
    m_separarPorDia = valor;
    if (valor)
        m_separarPorMes = true;
}

QString TArquivosConf::GetPathSalvar() const
{
    return CriarPasta(PathSalvar());
}

QString TArquivosConf::GetPathSchemas() const
{
    return CriarPasta(PathSchemas());
}

void TArquivosConf::preencherOrdenacao()
{
    if (m_separarPorCNPJ)
        m_ordenacaoPath.append(opCNPJ);
    if (m_separarPorIE)
        m_ordenacaoPath.append(opIE);
    if (m_separarPorModelo)
        m_ordenacaoPath.append(opModelo);
    if (m_separarPorAno || m_separarPorMes || m_separarPorDia)
        m_ordenacaoPath.append(opData);
    if (m_adicionarLiteral)
        m_ordenacaoPath.append(opLiteral);
}

QString TArquivosConf::GetPathEvento(const QString& tipoEvento, const QString& cnpj, const QString& ie,
                                        const QDate& data)
{
    const QString pasta = GetPath(m_pathEvento, QStringLiteral("Evento"), cnpj, ie, data);
    if (!AdicionarLiteral())
        return pasta;
    // The kind names a folder: it may not climb out of the event tree.
    if (!nomeDeNivelValido(tipoEvento)) {
        m_dono.Owner().GerarException(QStringLiteral("Tipo de evento inválido para nome de pasta: \"%1\"").arg(tipoEvento));
        return pasta;
    }
    return CriarPasta(pasta + u'/' + tipoEvento);
}

QString TArquivosConf::GetPath(const QString& pastaBase, const QString& literal, const QString& cnpj,
                               const QString& ie, const QDate& data, const QString& modelo)
{
    QString pasta = pastaComBarra(pastaBase);
    if (pasta.isEmpty())
        pasta = PathSalvar();
    pasta.chop(1);

    if (m_ordenacaoPath.isEmpty())
        preencherOrdenacao();

    const QString nomeModelo = modelo.isEmpty() ? m_dono.Owner().GetNomeModeloDFe() : modelo;
    const QDate dia = data.isValid() ? data : QDate::currentDate();
    auto nivel = [&pasta](const QString& parte) {
        if (!parte.isEmpty())
            pasta += u'/' + parte;
    };

    for (TTagOrdenacaoPath tag : std::as_const(m_ordenacaoPath)) {
        switch (tag) {
        case opCNPJ: {
            QString digitos = Func::SomenteDigitos(cnpj);
            if (digitos.isEmpty())
                digitos = Func::SomenteDigitos(m_dono.Owner().SSL().CertCNPJ());
            nivel(digitos);
            break;
        }
        case opIE:
            nivel(Func::SomenteDigitos(ie));
            break;
        case opModelo:
            nivel(nomeModelo);
            break;
        case opData: {
            const QString ano = QString::number(dia.year()).rightJustified(4, u'0');
            const QString mes = QString::number(dia.month()).rightJustified(2, u'0');
            if (m_separarPorAno)
                nivel(ano);
            if (m_separarPorMes) {
                nivel(m_separarPorAno ? mes : ano + mes);
                if (m_separarPorDia)
                    nivel(QString::number(dia.day()).rightJustified(2, u'0'));
            }
            break;
        }
        case opLiteral:
            // A base that already names the literal gets no second level of it.
            if (!literal.isEmpty() && QFileInfo(pasta).fileName().compare(literal, Qt::CaseInsensitive) != 0)
                nivel(literal);
            break;
        case opNenhum:
            break;
        }
    }
    return CriarPasta(pasta);
}

// -------------------------------------------------------------- TRespTecConf

TRespTecConf::TRespTecConf(TConfiguracoes& dono)
    : m_dono(dono)
{
}

// ------------------------------------------------------------ TConfiguracoes

TConfiguracoes::TConfiguracoes(QObject* owner)
    : m_owner(qobject_cast<TDFeEngine*>(owner))
{
    if (!m_owner)
        throw EngineError(QStringLiteral("Owner de TConfiguracoes deve ser do tipo TDFeEngine"));
}

TConfiguracoes::~TConfiguracoes() = default;

void TConfiguracoes::CriarGrupos()
{
    m_geral = CreateGeralConf();
    m_webServices = CreateWebServicesConf();
    m_certificados = CreateCertificadosConf();
    m_arquivos = CreateArquivosConf();
    m_respTec = CreateRespTecConf();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf()
{
    return std::make_unique<TGeralConf>(*this);
}

std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf()
{
    return std::make_unique<TWebServicesConf>(*this);
}

std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf()
{
    return std::make_unique<TCertificadosConf>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf()
{
    return std::make_unique<TArquivosConf>(*this);
}

std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf()
{
    return std::make_unique<TRespTecConf>(*this);
}
