/*
 * Holds the program's database access: five named connections opened together, and the code,
 * numbering, permission and parameter queries that run on them. The queries pass through executa,
 * which turns driver errors into DataError and marks the conflicts worth retrying. New codes and
 * document numbers are taken in short transactions on TRAux, committed before the value is
 * returned; permission and structure checks use TRPrinc, and the issuing parameters TRPrinc2.
 * abreConexoes must succeed before any query, and iCodUsu and iEmp choose the user and company the
 * queries are about.
 */
#include "data/dm.h"

#include "engine/cte/cteengine.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/dacteprinter.h"
#include "engine/print/damdfeprinter.h"

#include "data/dataerror.h"
#include "data/identificadorsql.h"
#include "common/inifile.h"
#include "data/sessao.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

#include <limits>

TDM* DM = nullptr;

namespace {

// Another transaction changed or holds the same row (update conflict,
// deadlock, lock conflict: SQLCODE -913/-901) or inserted the same key first
// (-803). Trying again in a new transaction sees its result.
class ConflitoConcorrente : public DataError
{
public:
    using DataError::DataError;
};

// Binds `valores` by position, so their order must be that of the question marks in the text. The
// query comes back executed but before its first row: callers must call next(), and can only read
// forwards.
QSqlQuery executa(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (int i = 0; ok && i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!ok || !q.exec()) {
        const QString mensagem = QStringLiteral("Erro no banco de dados: %1").arg(q.lastError().text());
        const QString codigo = q.lastError().nativeErrorCode();
        // Only these codes become the retryable type. It derives from DataError, so a handler for
        // it must stand before the DataError one.
        if (codigo == u"-913" || codigo == u"-901" || codigo == u"-803")
            throw ConflitoConcorrente(mensagem);
        throw DataError(mensagem);
    }
    return q;
}

// The first value of the single row a RETURNING clause gives; null when the
// statement touched no row.
QVariant retornado(QSqlQuery& q)
{
    return q.next() ? q.value(0) : QVariant();
}

// With the pauses of emTransacaoPropria, 200 attempts sleep 199 times, for about 2.3 seconds at
// the very most, besides the time spent in the database.
constexpr int TentativasConcorrentes = 200;

} // namespace

TDM::TDM(const QString& pastaExecutavel, QObject* parent)
    : QObject(parent)
    , m_pasta(pastaExecutavel.isEmpty() ? QCoreApplication::applicationDirPath() : pastaExecutavel)
    , m_prefixo(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // m_prefixo is already set here, which nomeConexao needs. The transactions only receive their
    // connection names; the connections are opened later by abreConexoes.
    TRPrinc = Transacao(nomeConexao("TRPrinc"));
    TRPrinc2 = Transacao(nomeConexao("TRPrinc2"));
    TRAux = Transacao(nomeConexao("TRAux"));
    ligaMotores();
}

TDM::~TDM()
{
    fechaConexoes();
    // Another TDM may have become the global one; its pointer must survive this destruction.
    if (DM == this)
        DM = nullptr;
}

// Qt keeps connection names for the whole process. The unique suffix, as in "TRAux#" plus the
// identifier, lets two TDM objects coexist without replacing each other's connections.
QString TDM::nomeConexao(const char* papel) const
{
    return QString::fromLatin1(papel) + u'#' + m_prefixo;
}

// A relative name is resolved against m_pasta, not the current directory, which may change while
// the program runs.
QString TDM::LeIni(const QString& arquivo, const QString& secao, const QString& chave) const
{
    return IniFile::read(QDir(m_pasta).filePath(arquivo), secao, chave);
}

// Here `valor` comes before `chave`, the reverse of IniFile::write. All are strings, so swapped
// arguments would still compile.
void TDM::GravaIni(const QString& arquivo, const QString& secao, const QString& valor, const QString& chave) const
{
    try {
        IniFile::write(QDir(m_pasta).filePath(arquivo), secao, chave, valor);
    } catch (const std::runtime_error& e) {
        throw DataError(QString::fromStdString(e.what()));
    }
}

void TDM::LeRevenda()
{
    const QString arquivo = QStringLiteral("skin/revenda/RevConf.ini");
    sNomeRevenda = LeIni(arquivo, QStringLiteral("REVENDA"), QStringLiteral("NOME"));
    sSiteRevenda = LeIni(arquivo, QStringLiteral("REVENDA"), QStringLiteral("SITE"));
}

// The environment variable wins over the "Seguranca" section, which wins over `padrao`. An empty
// value counts as not set at either level.
QString TDM::configuracaoSegura(const char* variavel, const QString& chave, const QString& padrao) const
{
    const QString ambiente = qEnvironmentVariable(variavel);
    if (!ambiente.isEmpty())
        return ambiente;
    const QString configurada = LeIni(ArquivoIni, QStringLiteral("Seguranca"), chave);
    return configurada.isEmpty() ? padrao : configurada;
}

QString TDM::senhaSysdba() const
{
    return configuracaoSegura("OBRANTEL_SYSDBA_PASSWORD", QStringLiteral("SenhaSYSDBA"), QStringLiteral("fenwillow"));
}

QString TDM::senhaSuporte() const
{
    return configuracaoSegura("OBRANTEL_SENHA_SUPORTE", QStringLiteral("SenhaSuporte"), QStringLiteral("vornig"));
}

QString TDM::senhaAdministrador() const
{
    return configuracaoSegura("OBRANTEL_SENHA_ADMINISTRADOR", QStringLiteral("SenhaAdministrador"),
                              QStringLiteral("Brondal7#"));
}

// `usuario` is not read from the configuration: it keeps the default of ConexaoBanco.
ConexaoBanco TDM::conexaoConfigurada() const
{
    ConexaoBanco c;
    c.servidor = LeIni(ArquivoIni, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("SERVIDOR"));
    c.caminhoBanco = LeIni(ArquivoIni, QStringLiteral("ConfiguracaoLocal"), QStringLiteral("CaminhoBanco"));
    c.senha = senhaSysdba();
    return c;
}

void TDM::abreConexoes()
{
    abreConexoes(conexaoConfigurada());
}

// Any open connections are closed first, pending transactions included, so this also serves to
// switch databases.
void TDM::abreConexoes(const ConexaoBanco& conexao)
{
    fechaConexoes();
    m_conexao = conexao;
    try {
        for (const char* papel : {"conexao", "Conec", "TRPrinc", "TRPrinc2", "TRAux"})
            abreConexao(nomeConexao(papel), conexao);
    } catch (const DataError&) {
        // All five or none: if the third fails to open, the first two are closed again before the
        // error goes on to the caller.
        fechaConexoes();
        throw;
    }
}

void TDM::fechaConexoes()
{
    // Undone while their connections still exist; the loop below then removes those connections.
    for (Transacao* t : {&TRPrinc, &TRPrinc2, &TRAux})
        t->desfaz();
    for (const char* papel : {"conexao", "Conec", "TRPrinc", "TRPrinc2", "TRAux"})
        fechaConexao(nomeConexao(papel));
}

QSqlDatabase TDM::Conec() const
{
    // The false keeps Qt from opening a closed connection on its own: the caller gets it closed.
    return QSqlDatabase::database(nomeConexao("Conec"), false);
}

QSqlDatabase TDM::conexao() const
{
    return QSqlDatabase::database(nomeConexao("conexao"), false);
}

// Runs `passo` in a new TRAux transaction and commits it, starting over after a conflict. `passo`
// may therefore run many times and must change nothing outside the database. It must return a
// plain value, not a live query, because the transaction has ended when the caller gets it.
template <class Passo>
auto TDM::emTransacaoPropria(Passo passo)
{
    for (int tentativa = 1;; ++tentativa) {
        // A new transaction per attempt is what makes the retry useful: the old one would go on
        // seeing the data as they were before the other's commit.
        TRAux.reinicia();
        try {
            auto resultado = passo(TRAux.db());
            TRAux.confirma();
            return resultado;
        } catch (const ConflitoConcorrente&) {
            TRAux.desfaz();
            // The last attempt passes the conflict on, still as a DataError for the callers
            // outside. Before that, the pause is 1 or 2 ms at first and reaches at most 21 ms,
            // random so that two stations do not collide in step.
            if (tentativa == TentativasConcorrentes)
                throw;
            // The other transaction is committing: a short pause, growing a
            // little, lets it finish.
            QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(1, 3 + tentativa / 10)));
        } catch (const DataError&) {
            TRAux.desfaz();
            throw;
        }
    }
}

// Gives the next code of `coluna`, not the last one, and reserves it at once: a code the caller
// never uses is not handed out again by the counter. `filtro2` counts only when `filtro` is given.
// Returns 0 when no valid code can be formed.
int TDM::BuscaUltimoCodigo(const QString& tabela, const QString& coluna, const QString& filtro,
                           const QVariant& valor, const QString& filtro2, const QVariant& valor2)
{
    // Table and column names cannot be bound as parameters, so each goes through
    // exigeIdentificador before entering the text.
    QString maior = QStringLiteral("select max(%1) from %2").arg(exigeIdentificador(coluna), exigeIdentificador(tabela));
    QVariantList valores;
    QString chave; // the filter as the counter row knows it: "COD_EMP=1;COD_CTE=7"
    if (!filtro.isEmpty()) {
        maior += QStringLiteral(" where %1=?").arg(exigeIdentificador(filtro));
        valores << valor.toString();
        chave = filtro.toUpper() + u'=' + valor.toString();
        if (!filtro2.isEmpty()) {
            maior += QStringLiteral(" and %1=?").arg(exigeIdentificador(filtro2));
            valores << valor2.toString();
            chave += u';' + filtro2.toUpper() + u'=' + valor2.toString();
        }
    }
    const QVariantList linha{tabela.toUpper(), coluna.toUpper(), chave};
    // One statement reads the highest value and moves the counter row past
    // it: the row lock makes a second caller wait and then see the new value.
    const QString maiorNumero = QStringLiteral("coalesce(cast((%1) as bigint), 0)").arg(maior);
    // Taking the larger of both values covers rows written without the counter: with ULTIMO 12 and
    // a highest code of 15 the result is 16; with a highest code of 10 it is 13.
    const QString atualiza = QStringLiteral("update PROXIMOS_CODIGOS set ULTIMO = maxvalue(ULTIMO, %1) + 1 "
                                            "where TABELA = ? and COLUNA = ? and FILTRO = ? returning ULTIMO")
                                 .arg(maiorNumero);
    const QString insere = QStringLiteral("insert into PROXIMOS_CODIGOS (TABELA, COLUNA, FILTRO, ULTIMO) "
                                          "values (?, ?, ?, %1 + 1) returning ULTIMO")
                               .arg(maiorNumero);
    QVariant proximo;
    try {
        proximo = emTransacaoPropria([&](QSqlDatabase db) {
            // The filter values come first because the subselect stands in the SET part, ahead of
            // the WHERE. In the insert the subselect is last, so the order is reversed.
            QSqlQuery q = executa(db, atualiza, valores + linha);
            QVariant v = retornado(q);
            q.finish();
            // No counter row yet. The insert starts from the table's highest value, so an empty
            // table gives 1. If another station inserts the same key first, the whole step is
            // retried and the update then finds that row.
            if (v.isNull()) { // first code of this column and filter
                QSqlQuery novo = executa(db, insere, linha + valores);
                v = retornado(novo);
            }
            return v;
        });
    } catch (const ConflitoConcorrente&) {
        // Passed on before the handler below, so that a conflict is never examined as a bad
        // maximum and turned into 0.
        throw;
    } catch (const DataError& e) {
        // A maximum that is not a whole number, or one past the integer
        // range, cannot give a code: the callers' failure value.
        if (e.mensagem().contains(QLatin1String("conversion error"), Qt::CaseInsensitive)
            || e.mensagem().contains(QLatin1String("overflow"), Qt::CaseInsensitive))
            return 0;
        throw;
    }
    bool numero = false;
    const qlonglong codigo = proximo.toLongLong(&numero);
    // The counter is a bigint in the calculation, but codes are int: 2147483647 is the last one
    // that can be returned.
    if (!numero || codigo > std::numeric_limits<int>::max() || codigo < 1)
        return 0;
    return int(codigo);
}

// Reserves a fiscal number for company `codEmp` and returns it with its series. The commit comes
// before the return, so a number whose document then fails is not given back. Throws DataError
// when the company has no usable counter.
TDM::NumeroDocumento TDM::PegaProximoNumero(Numeracao tipo, int codEmp)
{
    // Which counter, and whether it holds the next number (CT-e, CT-e OS) or
    // the last one used (MDF-e). The upper bound keeps a taken number inside
    // the nine digits of the access key; a counter left empty or at 0 means
    // the company does not issue that kind.
    struct Contador {
        const char* serie;
        const char* numero;
        bool guardaProximo;
        const char* documento;
    };
    const Contador c = tipo == Numeracao::CTe     ? Contador{"SERIE", "NUMERO_INICIAL", true, "CT-e"}
                       : tipo == Numeracao::CTeOS ? Contador{"CTEOS_SERIE", "CTEOS_NUMERO", true, "CT-e OS"}
                                                  : Contador{"MDFE_SERIE", "MDFE_NUMERO", false, "MDF-e"};
    constexpr int MaiorNumero = 999999999;
    // RETURNING sees the values after the update. With a counter at 7, the first form stores 8 and
    // returns 7; the second stores 8 and returns 8. An empty counter matches no row in the first
    // form, but counts as 0 in the second, whose first number is 1.
    const QString sql = c.guardaProximo
        ? QStringLiteral("update PARAMETROS_CTE set %2 = %2 + 1 where COD_EMP = ? and %2 between 1 and %3 "
                         "returning %1, %2 - 1")
        : QStringLiteral("update PARAMETROS_CTE set %2 = coalesce(%2, 0) + 1 where COD_EMP = ? "
                         "and coalesce(%2, 0) between 0 and %3 - 1 returning %1, %2");
    const QString comando = sql.arg(QLatin1String(c.serie), QLatin1String(c.numero)).arg(MaiorNumero);
    const NumeroDocumento n = emTransacaoPropria([&](QSqlDatabase db) {
        QSqlQuery q = executa(db, comando, {codEmp});
        NumeroDocumento lido;
        // No row means an unknown company or a counter outside the range; `numero` is then
        // expected to stay below 1, which leads to the message below.
        if (q.next()) {
            lido.serie = q.value(0).toInt();
            lido.numero = q.value(1).toInt();
        }
        return lido;
    });
    if (n.numero < 1)
        throw DataError(QStringLiteral("Não há numeração de %1 para a empresa %2: informe a série e o número nos "
                                       "parâmetros da empresa (o número deve estar entre 1 e %3).")
                            .arg(QLatin1String(c.documento))
                            .arg(codEmp)
                            .arg(MaiorNumero));
    return n;
}

// Reads one value through Conec, outside the three transactions. Only the first matching row is
// used, and an empty text may mean no row, a null or an empty column.
QString TDM::RetornaStringTabela(const QString& resultado, const QString& tabela, const QString& chave,
                                 const QVariant& valor, const QString& chave2, const QVariant& valor2)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(exigeIdentificador(resultado), exigeIdentificador(tabela), exigeIdentificador(chave));
    QVariantList valores{valor.toString()};
    if (!chave2.isEmpty()) {
        sql += QStringLiteral("\n and %1 = ?").arg(exigeIdentificador(chave2));
        valores << valor2.toString();
    }
    QSqlQuery q = executa(Conec(), sql, valores);
    return q.next() ? q.value(0).toString() : QString();
}

// Turns the first underscore into a dot when the name begins with one of the prefixes: with "CLI",
// "CLI_COD_EMP" becomes "CLI.COD_EMP". A name that matches must contain an underscore; the others
// come back unchanged.
QString TDM::GeraNomeCampo(const QString& nome, const QStringList& prefixos)
{
    for (const QString& prefixo : prefixos)
        if (nome.startsWith(prefixo)) {
            QString qualificado = nome;
            qualificado[qualificado.indexOf(u'_')] = u'.';
            return qualificado;
        }
    return nome;
}

// Tells whether user iCodUsu may do `tipo` on the menu item `funcao`. A group with SUPER_GRUPO "S"
// may do everything; otherwise the group's row for that function decides, and no row means no.
bool TDM::Acesso(const QString& funcao, const QString& tipo)
{
    // An unknown `tipo` leaves the column empty, so only a super group passes.
    const QString coluna = tipo == u"I" || tipo == u"C" ? QStringLiteral("INSERIR")
                           : tipo == u"A"                ? QStringLiteral("ALTERAR")
                           : tipo == u"E"                ? QStringLiteral("EXCLUIR")
                                                         : QString();
    TRPrinc.reinicia();
    try {
        bool permitido = false;
        QSqlQuery grupo = executa(TRPrinc.db(),
                                  QStringLiteral("SELECT G.SUPER_GRUPO FROM USUARIO U INNER JOIN GRUPO_USUARIO G "
                                                 "ON (U.COD_GRUPO = G.COD_GRUPO) WHERE U.COD_USU = ?"),
                                  {iCodUsu});
        if (grupo.next() && grupo.value(0).toString().trimmed() == u"S") {
            permitido = true;
        } else if (!coluna.isEmpty()) {
            QSqlQuery direito = executa(
                TRPrinc.db(),
                QStringLiteral("SELECT G.%1 ACESSO FROM USUARIO U INNER JOIN FUNCOES_GRUPO_USUARIO G "
                               "ON (U.COD_GRUPO = G.COD_GRUPO) INNER JOIN FUNCOES F ON (G.COD_FUNCAO = F.COD_FUNCAO) "
                               "WHERE U.COD_USU = ? AND F.ITEM_MENU = ?").arg(coluna),
                {iCodUsu, funcao});
            // For "C" the existence of the row is enough, even with INSERIR at "N"; the other
            // types need "S" in their own column.
            if (direito.next())
                permitido = tipo == u"C" || direito.value(0).toString().trimmed() == u"S";
        }
        TRPrinc.confirma();
        return permitido;
    } catch (const DataError&) {
        TRPrinc.desfaz();
        throw;
    }
}

// Returns the issuing parameters of company iEmp as a record that stays usable after the query is
// gone. It is empty when the company has no PARAMETROS_CTE or EMPRESA row; a missing PARAMETROS
// row only leaves the logo path null.
QSqlRecord TDM::QParametros()
{
    // A transaction sees the database as it was when it started: a new one
    // sees what the company register (or another workstation) saved since.
    TRPrinc2.reinicia();
    QSqlQuery q = executa(TRPrinc2.db(),
                          QStringLiteral("SELECT P.*, E.EST_EMP, E.TIPO_EMP, PG.CAMINHO_LOGOMARCA_DANFE FROM PARAMETROS_CTE P "
                                         "INNER JOIN EMPRESA E ON (E.COD_EMP = P.COD_EMP) "
                                         "LEFT JOIN PARAMETROS PG ON (PG.COD_EMP = P.COD_EMP) WHERE P.COD_EMP = ?"),
                          {iEmp});
    return q.next() ? q.record() : QSqlRecord();
}

// True when the structure needs updating: either VEICULOS.P_RNTRC still has the integer type, or
// the highest VERSAO is below VersaoEstrutura.
bool TDM::EstruturaAntiga()
{
    const QString sql = QStringLiteral(
        "select b.rdb$field_type TIPO from rdb$relation_fields a inner join rdb$fields b on "
        "(a.rdb$field_source = b.rdb$field_name) where a.rdb$relation_name = 'VEICULOS' and "
        "(a.rdb$field_name = 'P_RNTRC') ");
    constexpr int TipoInteger = 8;
    TRPrinc.reinicia();
    try {
        QSqlQuery q = executa(TRPrinc.db(), sql, {});
        bool antiga = q.next() && q.value(0).toInt() == TipoInteger;
        // Ends the first statement before another one runs on the same connection.
        q.finish();
        if (!antiga) {
            // Reached only when the column type is not the old one, so a database already known to
            // be old needs no VERSAO table. An empty table counts as version 0; a missing one
            // throws.
            QSqlQuery v = executa(TRPrinc.db(), QStringLiteral("select coalesce(max(VERSAO), 0) from VERSAO"), {});
            antiga = v.next() && v.value(0).toInt() < VersaoEstrutura;
        }
        TRPrinc.confirma();
        return antiga;
    } catch (const DataError&) {
        TRPrinc.desfaz();
        throw;
    }
}
