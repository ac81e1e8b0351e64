// The data module's document engines: how they are wired together once, and
// how the selected company's parameters are loaded into them before every
// operation.

#include "data/dm.h"

#include "data/dataerror.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/cte/cteengine.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString TituloErro = QStringLiteral("Erro: Emissor CT-e Corvaly");
const QString FormatoAlerta = QStringLiteral("%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%");
const QString Sistema = QStringLiteral("Sistema: Controle de Conhecimentos Corvaly Automação");

QString texto(const QSqlRecord& r, const char* coluna)
{
    return r.value(QLatin1String(coluna)).toString().trimmed();
}

// A column that may be null: `padrao` then, as for a column missing.
int inteiro(const QSqlRecord& r, const char* coluna, int padrao)
{
    const QVariant v = r.value(QLatin1String(coluna));
    bool ok = false;
    const int valor = v.toInt(&ok);
    return v.isNull() || !ok ? padrao : valor;
}

// "\\" and "/" both separate folder levels in the stored parameters.
QString combina(const QString& pasta, const QString& resto)
{
    QString r = resto;
    r.replace(u'\\', u'/');
    QString base = pasta;
    base.replace(u'\\', u'/');
    return QDir::cleanPath(QDir(base).filePath(r));
}

// The CNPJ text as a folder name: spaces become "_", accents go.
QString pastaDoCNPJ(const QString& cnpj)
{
    QString semEspaco = cnpj;
    semEspaco.replace(u' ', u'_');
    QString resultado;
    for (QChar c : semEspaco.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            resultado += c;
    return resultado;
}

void criaPasta(const QString& pasta)
{
    if (!QDir().mkpath(pasta))
        throw DataError(QStringLiteral("Não foi possível criar a pasta \"%1\". Verifique se o disco está "
                                       "disponível e se o usuário pode gravar nela, ou altere a pasta base nas "
                                       "configurações da empresa.")
                            .arg(QDir::toNativeSeparators(pasta)));
}

template <class Motor>
void defineAmbiente(Motor& motor, int codigo)
{
    // Values other than 0 and 1 keep the current environment.
    if (codigo == 0)
        motor.Configuracoes().WebServices().setAmbiente(taProducao);
    else if (codigo == 1)
        motor.Configuracoes().WebServices().setAmbiente(taHomologacao);
}

template <class Motor>
void defineServicos(Motor& motor, const QString& uf)
{
    auto& ws = motor.Configuracoes().WebServices();
    ws.setAguardarConsultaRet(0);
    ws.setAjustaAguardaConsultaRet(false);
    ws.setIntervaloTentativas(0);
    ws.setTentativas(5);
    ws.setUF(uf); // not a state: ignored, the previous one stays
    ws.setVisualizar(false);
    motor.Configuracoes().Geral().setFormatoAlerta(FormatoAlerta);
}

// The library columns hold positions of the engine's enumerations; a
// negative one stands for the engine's own default.
template <class Enum>
Enum opcao(const QSqlRecord& r, const char* coluna, Enum seNegativo, int quantidade)
{
    const int valor = inteiro(r, coluna, -1);
    if (valor < 0 || valor >= quantidade)
        return seNegativo;
    return static_cast<Enum>(valor);
}

} // namespace

void TDM::ligaMotores()
{
    m_cte = std::make_unique<TCTeEngine>();
    m_mdfe = std::make_unique<TMDFeEngine>();
    m_dacte = std::make_unique<TDACTEPrinter>();
    m_damdfe = std::make_unique<TDAMDFEPrinter>();
    m_email = std::make_unique<TEnviaEmail>();

    m_cte->setDACTE(m_dacte.get());
    m_cte->setMAIL(m_email.get());
    m_mdfe->setDAMDFE(m_damdfe.get());
    m_mdfe->setMAIL(m_email.get());
    connect(m_cte.get(), &TCTeEngine::OnStatusChange, this, &TDM::CTeStatusChange);
    connect(m_mdfe.get(), &TMDFeEngine::OnStatusChange, this, &TDM::MDFeStatusChange);
    // A name that does not resolve has been told on the status window; what
    // to do about it stays with the caller's error handling.
    // The send may run on a worker: the status window is reached on this
    // module's thread.
    m_mdfe->OnTransmitError = [this](int, int erroInterno, const QString&, const QString&, const QString&, bool&,
                                     bool&) {
        constexpr int NomeNaoResolvido = 12007;
        if (erroInterno == NomeNaoResolvido)
            QMetaObject::invokeMethod(this, [] { UI().status(QStringLiteral("Erro tratado no evento do componente mdfe")); });
    };

    // The store folder and the signer of this platform, for the whole run.
    for (TDFeEngine* motor : {static_cast<TDFeEngine*>(m_cte.get()), static_cast<TDFeEngine*>(m_mdfe.get())}) {
        motor->Configuracoes().Geral().setSSLLib(libWinCrypt);
        motor->Configuracoes().Geral().setSSLCryptLib(cryWinCrypt);
        motor->Configuracoes().Geral().setSSLHttpLib(httpWinHttp);
        motor->Configuracoes().Geral().setSSLXmlSignLib(xsLibXml2);
    }
    m_cte->Configuracoes().WebServices().setUF(QStringLiteral("SP"));
    m_cte->Configuracoes().WebServices().setAguardarConsultaRet(0);
    m_cte->Configuracoes().WebServices().setQuebradeLinha(QStringLiteral("|"));
    m_cte->Configuracoes().RespTec().setIdCSRT(0);
    m_mdfe->Configuracoes().Geral().setValidarDigest(false);

    for (TDFeReport* impressora : {static_cast<TDFeReport*>(m_dacte.get()), static_cast<TDFeReport*>(m_damdfe.get())}) {
        impressora->setMargemInferior(8);
        impressora->setMargemSuperior(8);
        impressora->setMargemEsquerda(6);
        impressora->setMargemDireita(5.1);
    }
    m_dacte->setTipoDACTE(tiSemGeracao);
    m_dacte->setTamanhoPapel(QStringLiteral("A4"));
    m_dacte->setEspessuraBorda(1);
    // The e-mail actions look for a DACTE in its month folder.
    m_dacte->PastaMensalPDF = [this](int modelo, const QDate& data) { return GetPathPDF(modelo, data); };
}

TVersaoCTe TDM::VersaoLayoutCTe() const
{
    const QString valor = LeIni(ArquivoIni, QStringLiteral("CTe"), QStringLiteral("VersaoLayout")).trimmed();
    return valor == u"3.00" || valor == u"3" ? ve300 : ve400;
}

void TDM::CarregaParametros(bool cteOS)
{
    QSqlRecord p;
    try {
        p = QParametros();
    } catch (const DataError& erro) {
        KDialog(QStringLiteral("Erro ao carregar Parâmetros"), TituloErro, QStringLiteral("ERRO"), erro.mensagem());
        return;
    }
    if (p.isEmpty()) {
        KDialog(QStringLiteral("Parametros não cadastrados"), TituloErro, QStringLiteral("ERRO"),
                QStringLiteral("Vá até o menu configuração para o cadastro dos parametros"));
        return;
    }

    QStringList recusadas;
    try {
        const QString cnpj = pastaDoCNPJ(sCNPJEmpresa);
        // A company without a base folder files under the program's "XMLs",
        // the company register's default, never under the current folder.
        const QString base = texto(p, "PASTA_BASE").isEmpty()
                                 ? combina(TArquivosConf::PastaPrograma(), QStringLiteral("XMLs"))
                                 : texto(p, "PASTA_BASE");
        const QString pastaCTe = combina(base, cnpj + QStringLiteral("/CTe"));
        const QString pastaMDFe = combina(base, cnpj + QStringLiteral("/MDFe"));
        const QString programa = TArquivosConf::PastaPrograma();
        const QString uf = texto(p, "EST_EMP");

        // CT-e files.
        auto& arqCTe = m_cte->Configuracoes().Arquivos();
        arqCTe.setAdicionarLiteral(true);
        arqCTe.setEmissaoPathCTe(true);
        arqCTe.setSepararPorMes(true);
        arqCTe.setSepararPorModelo(true);
        arqCTe.setPathEvento(combina(pastaCTe, QStringLiteral("Eventos")));
        arqCTe.setPathInu(combina(pastaCTe, QStringLiteral("Inutilizados")));
        arqCTe.setPathCTe(combina(pastaCTe, QStringLiteral("Transmitidas")));
        arqCTe.setSalvar(true);
        arqCTe.setSalvarEvento(true);
        arqCTe.setPathSalvar(combina(pastaCTe, QStringLiteral("Logs")));
        arqCTe.setSepararPorCNPJ(false);
        // The current month's document folder, once: it also fixes the order
        // of the folder levels for the run.
        PathMensal = arqCTe.GetPathCTe();
        for (const QString& pasta : {arqCTe.PathEvento(), arqCTe.PathInu(), arqCTe.PathCTe(), arqCTe.PathSalvar(),
                                     combina(pastaCTe, QStringLiteral("PDFs"))})
            criaPasta(pasta);

        // CT-e certificate: an empty password is applied too.
        m_cte->Configuracoes().Certificados().setNumeroSerie(texto(p, "CERTIFICADO_SERIE"));
        m_cte->Configuracoes().Certificados().setSenha(texto(p, "SENHA"));

        const int tipoEmissao = inteiro(p, "TIPO_EMISSAO", -1);
        if (tipoEmissao >= teNormal && tipoEmissao <= teSVCSP)
            m_cte->Configuracoes().Geral().setFormaEmissao(static_cast<TTipoEmissao>(tipoEmissao));

        // The schemas stay the engine's default: the published packages
        // shipped beside the program, the one of the layout in use.
        m_cte->Configuracoes().Geral().setSalvar(texto(p, "SALVAR_LOGS") == u"S");
        defineServicos(*m_cte, uf);
        defineAmbiente(*m_cte, inteiro(p, "AMBIENTE", -1));

        // MDF-e libraries, in this order (the engine may adjust the others).
        // A choice this platform does not have is told at the end: the rest
        // of the company's settings must still be loaded, or the engine would
        // file and sign with those of the previous company.
        auto& geralMDFe = m_mdfe->Configuracoes().Geral();
        const auto aplica = [&recusadas](const auto& passo) {
            try {
                passo();
            } catch (const EngineError& erro) {
                recusadas << QString::fromUtf8(erro.what());
            }
        };
        aplica([&] { geralMDFe.setSSLLib(opcao(p, "SSLLIB", libCapicom, libCustom + 1)); });
        aplica([&] { geralMDFe.setSSLCryptLib(opcao(p, "CRYPTLIB", cryCapicom, cryWinCrypt + 1)); });
        aplica([&] { geralMDFe.setSSLHttpLib(opcao(p, "HTTPLIB", httpWinINet, httpIndy + 1)); });
        aplica([&] { geralMDFe.setSSLXmlSignLib(opcao(p, "XMLSIGNLIB", xsMsXmlCapicom, xsLibXml2 + 1)); });
        m_mdfe->SSL().setSSLType(opcao(p, "SSLTYPE", LT_all, LT_SSHv2 + 1));

        // DACTE printer.
        const QString logo = texto(p, "CAMINHO_LOGOMARCA_DANFE");
        m_dacte->setExpandeLogoMarca(false);
        m_dacte->setImprimeDescPorc(false);
        m_dacte->setImprimirHoraSaida(true);
        m_dacte->setImprimirHoraSaida_Hora(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        m_dacte->setLogo(logo);
        m_dacte->setMostraPreview(true);
        m_dacte->setSistema(Sistema);
        m_dacte->setSite({});
        m_dacte->setPathPDF(combina(pastaCTe, QStringLiteral("PDFs")));
        const bool retrato = p.value(QStringLiteral("IMPRESSAO")).toString() == u"R";
        m_dacte->setTipoDACTE(retrato ? tiRetrato : tiPaisagem);
        m_dacte->setUsuario(QStringLiteral("Usuário: ") + UsuarioStr);
        m_dacte->setCancelada(false);
        m_dacte->setProtocolo({});

        RNTRC = p.value(QStringLiteral("RNTRC")).toString();
        CIOT = p.value(QStringLiteral("CIOT")).toString();

        // Model and layout; the CT-e OS has only the portrait template.
        const QString modelos = combina(programa, QStringLiteral("Report"));
        const TVersaoCTe versao = VersaoLayoutCTe();
        m_cte->Configuracoes().Geral().setModeloDF(cteOS ? moCTeOS : moCTe);
        m_cte->Configuracoes().Geral().setVersaoDF(versao);
        m_dacte->setFastFile(combina(modelos, cteOS     ? QStringLiteral("DACTE_OS.fr3")
                                              : retrato ? QStringLiteral("DACTE.fr3")
                                                        : QStringLiteral("DACTE_PAISAGEM.fr3")));
        m_dacte->setFastFileEvento(combina(modelos, QStringLiteral("DACTE_EVENTOS.fr3")));
        m_dacte->setFastFileInutilizacao(combina(modelos, QStringLiteral("INUTILIZACAO.fr3")));
        m_crt = versao < ve400                       ? crtNenhum
                : inteiro(p, "TIPO_EMP", 0) == 0 ? crtSimplesNacional
                                                   : crtRegimeNormal;

        // MDF-e engine.
        auto& arqMDFe = m_mdfe->Configuracoes().Arquivos();
        arqMDFe.setPathMDFe(combina(pastaMDFe, QStringLiteral("Transmitidas")));
        arqMDFe.setSepararPorCNPJ(false);
        arqMDFe.setSepararPorModelo(true);
        arqMDFe.setSepararPorMes(true);
        // Filed under the manifest's issue month, where the editor's actions
        // look for it, not under the month it happened to be sent in.
        arqMDFe.setEmissaoPathMDFe(true);
        arqMDFe.setPathEvento(combina(pastaMDFe, QStringLiteral("Eventos")));
        arqMDFe.setPathSalvar(combina(pastaMDFe, QStringLiteral("Logs")));
        // Every processed event is filed with the manifest's events (the
        // engine's default would keep none of them).
        arqMDFe.setSalvarEvento(true);
        defineServicos(*m_mdfe, uf);
        defineAmbiente(*m_mdfe, inteiro(p, "MDFE_HAMBIENTE", -1));
        for (const QString& pasta : {arqMDFe.PathMDFe(), arqMDFe.PathEvento(), arqMDFe.PathSalvar(),
                                     combina(pastaMDFe, QStringLiteral("PDFs"))})
            criaPasta(pasta);

        // MDF-e certificate: an empty password keeps the one set before.
        m_mdfe->Configuracoes().Certificados().setNumeroSerie(texto(p, "CERTIFICADO_SERIE"));
        if (!texto(p, "SENHA").isEmpty())
            m_mdfe->Configuracoes().Certificados().setSenha(texto(p, "SENHA"));

        // DAMDFE printer (the built-in form is portrait only).
        m_damdfe->setLogo(logo);
        m_damdfe->setMostraPreview(true);
        m_damdfe->setSistema(Sistema);
        m_damdfe->setSite({});
        m_damdfe->setPathPDF(combina(pastaMDFe, QStringLiteral("PDFs")));
        m_damdfe->setUsuario(QStringLiteral("Usuário: ") + UsuarioStr);
        if (!recusadas.isEmpty())
            throw DataError(QStringLiteral("As bibliotecas escolhidas para o MDF-e não existem neste sistema (%1). "
                                           "Escolha SSLLib libWinCrypt nas configurações da empresa.")
                                .arg(recusadas.join(QStringLiteral("; "))));
    } catch (const DataError& erro) {
        KDialog(QStringLiteral("Erro ao carregar Parâmetros"), TituloErro, QStringLiteral("ERRO"), erro.mensagem());
    } catch (const EngineError& erro) {
        KDialog(QStringLiteral("Erro ao carregar Parâmetros"), TituloErro, QStringLiteral("ERRO"),
                QString::fromUtf8(erro.what()));
    }
}

QString TDM::GetPathPDF(int modelo, const QDate& data) const
{
    const QString m = modelo == 57 ? QStringLiteral("CTe") : modelo == 67 ? QStringLiteral("CTeOS") : QString();
    return QDir::cleanPath(m_dacte->PathPDF() + m + u'/' + data.toString(QStringLiteral("yyyyMM")) + u'/' + m);
}

QString TDM::GetPathAnterior(const QString& pasta, int nivel)
{
    QString resto = pasta;
    for (int i = 0; i < nivel; ++i) {
        const qsizetype corte = std::max(resto.lastIndexOf(u'\\'), resto.lastIndexOf(u'/'));
        if (corte < 0)
            return {};
        resto.truncate(corte);
    }
    return resto;
}

void TDM::CTeStatusChange()
{
    QString texto;
    switch (m_cte->Status()) {
    case stCTeIdle: UI().fechaStatus(); return;
    case stCTeStatusServico: texto = QStringLiteral("Consultando Status do Serviço..."); break;
    case stCTeRecepcao: texto = QStringLiteral("Eviando dados do CT-e..."); break;
    case stCTeRetRecepcao: texto = QStringLiteral("Recebendo dados do CT-e..."); break;
    case stCTeConsulta: texto = QStringLiteral("Consultando CT-e..."); break;
    case stCTeCancelamento: texto = QStringLiteral("Enviando Cancelamento do CT-e..."); break;
    case stCTeInutilizacao: texto = QStringLiteral("Enviando pedido de Inutilização..."); break;
    case stCTeRecibo: texto = QStringLiteral("Consultando Recibo de Lote..."); break;
    case stCTeCadastro: texto = QStringLiteral("Consultando Cadastro..."); break;
    case stCTeEmail: texto = QStringLiteral("Enviando E-mail..."); break;
    case stCTeCCe: texto = QStringLiteral("Eviando Carta de Correção..."); break;
    case stCTeEvento: texto = QStringLiteral("Eviando evento..."); break;
    case stCTeDistDFeInt:
    case stCTeEnvioWebService: QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); return;
    }
    UI().status(texto);
}

void TDM::MDFeStatusChange()
{
    QString texto;
    switch (m_mdfe->Status()) {
    case stMDFeIdle: UI().fechaStatus(); return;
    case stMDFeStatusServico: texto = QStringLiteral("Consultando Status do Serviço..."); break;
    case stMDFeRecepcao: texto = QStringLiteral("Eviando dados do MDF-e..."); break;
    case stMDFeRetRecepcao: texto = QStringLiteral("Recebendo dados do MDF-e..."); break;
    case stMDFeConsulta: texto = QStringLiteral("Consultando MDF-e..."); break;
    case stMDFeRecibo: texto = QStringLiteral("Consultando Recibo de Lote..."); break;
    case stMDFeEmail: texto = QStringLiteral("Enviando E-mail..."); break;
    case stMDFeEvento: texto = QStringLiteral("Eviando evento..."); break;
    case stMDFeDistDFeInt:
    case stMDFeEnvioWebService: QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); return;
    }
    UI().status(texto);
}

void TDM::ConfigurarEmail()
{
    m_email->Limpar();
    if (!TRPrinc.ativa())
        TRPrinc.inicia();
    QSqlQuery q(TRPrinc.db());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT SMTP_HOST, SMTP_USUARIO, SMTP_SENHA, SMTP_ASSUNTO, SMTP_PORTA, SMTP_EMAIL, "
                                  "SMTP_NOME, SMTP_MEN, SMTP_TIPO FROM PARAMETROS WHERE COD_EMP = ?")))
        throw DataError(QStringLiteral("Erro no banco de dados: %1").arg(q.lastError().text()));
    q.addBindValue(iEmp);
    if (!q.exec())
        throw DataError(QStringLiteral("Erro no banco de dados: %1").arg(q.lastError().text()));
    if (q.next()) {
        m_email->Host = q.value(0).toString().trimmed();
        m_email->Usuario = q.value(1).toString().trimmed();
        m_email->setSenha(q.value(2).toString());
        m_email->Assunto = q.value(3).toString();
        m_email->Porta = q.value(4).toInt();
        m_email->Remetente = q.value(5).toString().trimmed();
        m_email->NomeRemetente = q.value(6).toString();
        m_email->CorpoHtml = TEnviaEmail::ModeloHtml().replace(QStringLiteral("%s"), q.value(7).toString());
        const int seguranca = q.value(8).toInt();
        m_email->SSL = seguranca == 1 || seguranca == 3;
        m_email->TLSAutomatico = seguranca == 2 || seguranca == 3;
    }
    q.finish();
    TRPrinc.confirma();
}
