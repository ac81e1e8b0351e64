#pragma once
// The main data module: local configuration, the database connections and
// their named transactions, next codes and one-value look-ups. No windows:
// messages reach the user through whoever catches the DataError.

#include "data/conexaobanco.h"
#include "data/transacao.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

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
    // EMPRESA and PARAMETROS) on TRPrinc2; an empty record when there is no row.
    QSqlRecord QParametros();
    // Loads the selected company's parameters for the session (RNTRC, CIOT);
    // the document engines take theirs from here once they exist.
    void CarregaParametros(int cteOS);

    // True when VEICULOS.P_RNTRC is still an integer column: the structure is
    // older than this program and the updater must run.
    bool EstruturaAntiga();

private:
    QString nomeConexao(const char* papel) const;
    // Runs `passo` in a transaction of its own on TRAux and commits it; a
    // conflict with another workstation doing the same is tried again.
    template <class Passo>
    auto emTransacaoPropria(Passo passo);
    QString configuracaoSegura(const char* variavel, const QString& chave, const QString& padrao) const;

    QString m_pasta;
    QString m_prefixo;
    ConexaoBanco m_conexao;
};

extern TDM* DM;
