#pragma once
// The main data module: local configuration, the database connections and
// their named transactions, next codes and one-value look-ups, and the
// document engines with their printers and mail settings, loaded from the
// selected company's parameters. No windows: messages reach the user through
// the user-interface port or whoever catches the DataError.

#include "data/conexaobanco.h"
#include "data/enviaemail.h"
#include "data/transacao.h"
#include "engine/cte/pcnconversao.h"

#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TCTeEngine;
class TMDFeEngine;
class TDACTEPrinter;
class TDAMDFEPrinter;

class TDM : public QObject
{
    Q_OBJECT
public:
    static inline const QString ArquivoIni = QStringLiteral("trelvandoso.ini");

    // `pastaExecutavel` is where "trelvandoso.ini" lives; empty means the
    // folder of the running executable.
    explicit TDM(const QString& pastaExecutavel = {}, QObject* parent = nullptr);
    ~TDM() override;

    QString pastaExecutavel() const { return m_pasta; }

    // INI file `arquivo` (may hold a relative sub-path) in the executable's folder.
    QString LeIni(const QString& arquivo, const QString& secao, const QString& chave) const;
    // Note the order: value before key.
    void GravaIni(const QString& arquivo, const QString& secao, const QString& valor, const QString& chave) const;

    // Secrets of the installation, kept as settings (section "Seguranca" of
    // the local INI; environment variables take precedence) with the values
    // every installation used to have built in as defaults.
    QString senhaSuporte() const;       // "SenhaSuporte", OBRANTEL_SENHA_SUPORTE
    QString senhaAdministrador() const; // "SenhaAdministrador", OBRANTEL_SENHA_ADMINISTRADOR

    // SERVIDOR and CaminhoBanco of "ConfiguracaoLocal", with the SYSDBA password.
    ConexaoBanco conexaoConfigurada() const;
    // Password of SYSDBA: environment OBRANTEL_SYSDBA_PASSWORD, else key
    // "SenhaSYSDBA" of section "Seguranca", else the installation default.
    QString senhaSysdba() const;

    // Opens Conec, conexao and the connections of TRPrinc, TRPrinc2 and TRAux.
    // Throws DataError (connection string and reason, never the password).
    void abreConexoes();
    void abreConexoes(const ConexaoBanco& conexao);
    void fechaConexoes();
    QString stringConexao() const { return m_conexao.stringConexao(); }

    // Reseller branding of "skin/revenda/RevConf.ini" (read by LeRevenda).
    QString sNomeRevenda;
    QString sSiteRevenda;
    void LeRevenda();

    QSqlDatabase Conec() const;
    QSqlDatabase conexao() const;
    Transacao TRPrinc;
    Transacao TRPrinc2;
    Transacao TRAux;

    // Next code of `coluna`, optionally among the rows whose filter columns
    // hold the given values: the highest value plus one, and never a code
    // this function gave before (PROXIMOS_CODIGOS remembers the last one
    // handed out, so two workstations asking at once get different codes).
    // Taken and committed on TRAux; 0 when it cannot be determined. Database
    // errors (a missing table, say) are thrown as DataError.
    int BuscaUltimoCodigo(const QString& tabela, const QString& coluna,
                          const QString& filtro = {}, const QVariant& valor = {},
                          const QString& filtro2 = {}, const QVariant& valor2 = {});
    enum class Numeracao { CTe, CTeOS, MDFe };
    struct NumeroDocumento {
        int serie = 0;
        int numero = 0;
    };
    // Takes the company's next number of a document kind from PARAMETROS_CTE
    // in one update committed at once on TRAux: a number taken is never
    // given again, not even to another workstation at the same moment, and
    // never given back. NUMERO_INICIAL and CTEOS_NUMERO hold the next number
    // to use, MDFE_NUMERO the last one used. Throws DataError when the
    // company has no parameters or no numbering set for that kind.
    NumeroDocumento PegaProximoNumero(Numeracao tipo, int codEmp);

    // `resultado` of the first row whose key columns hold the values; "" when none.
    QString RetornaStringTabela(const QString& resultado, const QString& tabela,
                                const QString& chave, const QVariant& valor,
                                const QString& chave2 = {}, const QVariant& valor2 = {});
    // "CT_COD_EMP" with prefix "CT_" becomes "CT.COD_EMP"; other names unchanged.
    static QString GeraNomeCampo(const QString& nome, const QStringList& prefixos);

    // May the logged-in user (iCodUsu) perform `tipo` ("I" insert, "A" change,
    // "E" delete, "C" consult) on the function `funcao`? Super groups may do all.
    bool Acesso(const QString& funcao, const QString& tipo);

    // Re-reads the selected company's parameters (PARAMETROS_CTE joined with
    // EMPRESA and PARAMETROS) on TRPrinc2, restarted first so it sees what was
    // saved since; an empty record when there is no row.
    QSqlRecord QParametros();

    // The engines, their printers and the mail settings, wired together at
    // construction and alive as long as the module.
    TCTeEngine& CTe() { return *m_cte; }
    TMDFeEngine& MDFe() { return *m_mdfe; }
    TDACTEPrinter& DACQR() { return *m_dacte; }
    TDAMDFEPrinter& MDFeDAMDFE() { return *m_damdfe; }
    TEnviaEmail& EnviaEmail() { return *m_email; }

    // Loads the selected company's parameters into both engines and both
    // printers (and RNTRC, CIOT, PathMensal); with `cteOS` the CT-e engine
    // issues CT-e OS. Reports its own failures through the user-interface
    // port and returns; the engines keep what was applied before a failure.
    void CarregaParametros(bool cteOS);
    // PDF folder of the DACTE printer + M + YYYYMM + M, M being "CTe" (57)
    // or "CTeOS" (67), empty for other models.
    QString GetPathPDF(int modelo, const QDate& data) const;
    // `pasta` without its last `nivel` levels: cut at "\\" (and at "/", the
    // separator of the folders on this system).
    static QString GetPathAnterior(const QString& pasta, int nivel);

    // Layout of the CT-e and CT-e OS: key "VersaoLayout" of section "CTe" of
    // the local INI, "4.00" (the default) or "3.00".
    TVersaoCTe VersaoLayoutCTe() const;
    // The issuer's tax regime code (CRT) of layout 4.00, from the company's
    // TIPO_EMP as last loaded: Simples Nacional for 0, regime normal
    // otherwise; crtNenhum in layout 3.00 or before any load.
    TpcnCRT CRT() const { return m_crt; }

    // Loads the company's SMTP settings (PARAMETROS) into EnviaEmail.
    void ConfigurarEmail();

    // Performs an HTTPS GET of base + caminho and returns the body as a JSON
    // object (an empty object when it is not one). The server certificate is
    // verified (TLS 1.2 or newer); throws DataError, in Portuguese, when the
    // service cannot be reached or answers an HTTP error. Safe to call from a
    // worker thread (it touches no connection of the module).
    QJsonObject consultaJSON(const QString& base, const QString& caminho) const;
    // Base addresses of the public look-ups (section "ConsultasWeb" of the
    // local INI, keys "CNPJ" and "CEP"), with the public services as default,
    // and the extra CA file trusted for them (key "ArquivoCA").
    QString enderecoConsultaCNPJ() const;
    QString enderecoConsultaCEP() const;
    QString arquivoCAConsultas() const;

    // The structure this program is built for: the VERSAO the newest updater
    // script (db/atualizacao) sets.
    static constexpr int VersaoEstrutura = 93180;

    // True when the structure is older than this program and the updater must
    // run: VEICULOS.P_RNTRC is still an integer column, or VERSAO is below
    // VersaoEstrutura (a later script was never applied).
    bool EstruturaAntiga();

private:
    QString nomeConexao(const char* papel) const;
    // Runs `passo` in a transaction of its own on TRAux and commits it; a
    // conflict with another workstation doing the same is tried again.
    template <class Passo>
    auto emTransacaoPropria(Passo passo);
    QString configuracaoSegura(const char* variavel, const QString& chave, const QString& padrao) const;

    void ligaMotores();
    void CTeStatusChange();
    void MDFeStatusChange();

    QString m_pasta;
    QString m_prefixo;
    ConexaoBanco m_conexao;
    std::unique_ptr<TCTeEngine> m_cte;
    std::unique_ptr<TMDFeEngine> m_mdfe;
    std::unique_ptr<TDACTEPrinter> m_dacte;
    std::unique_ptr<TDAMDFEPrinter> m_damdfe;
    std::unique_ptr<TEnviaEmail> m_email;
    TpcnCRT m_crt = crtNenhum;
};

extern TDM* DM;
