#include "data/dm.h"

#include "data/dataerror.h"
#include "data/identificadorsql.h"
#include "common/inifile.h"
#include "data/sessao.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <limits>

TDM* DM = nullptr;

namespace {

QSqlQuery executa(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (int i = 0; ok && i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!ok || !q.exec())
        throw DataError(QStringLiteral("Erro no banco de dados: %1").arg(q.lastError().text()));
    return q;
}

} // namespace

TDM::TDM(const QString& pastaExecutavel, QObject* parent)
    : QObject(parent)
    , m_pasta(pastaExecutavel.isEmpty() ? QCoreApplication::applicationDirPath() : pastaExecutavel)
    , m_prefixo(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    TRPrinc = Transacao(nomeConexao("TRPrinc"));
    TRPrinc2 = Transacao(nomeConexao("TRPrinc2"));
    TRAux = Transacao(nomeConexao("TRAux"));
}

TDM::~TDM()
{
    fechaConexoes();
    if (DM == this)
        DM = nullptr;
}

QString TDM::nomeConexao(const char* papel) const
{
    return QString::fromLatin1(papel) + u'#' + m_prefixo;
}

QString TDM::LeIni(const QString& arquivo, const QString& secao, const QString& chave) const
{
    return IniFile::read(QDir(m_pasta).filePath(arquivo), secao, chave);
}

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

void TDM::abreConexoes(const ConexaoBanco& conexao)
{
    fechaConexoes();
    m_conexao = conexao;
    try {
        for (const char* papel : {"conexao", "Conec", "TRPrinc", "TRPrinc2", "TRAux"})
            abreConexao(nomeConexao(papel), conexao);
    } catch (const DataError&) {
        fechaConexoes();
        throw;
    }
}

void TDM::fechaConexoes()
{
    for (Transacao* t : {&TRPrinc, &TRPrinc2, &TRAux})
        t->desfaz();
    for (const char* papel : {"conexao", "Conec", "TRPrinc", "TRPrinc2", "TRAux"})
        fechaConexao(nomeConexao(papel));
}

QSqlDatabase TDM::Conec() const
{
    return QSqlDatabase::database(nomeConexao("Conec"), false);
}

QSqlDatabase TDM::conexao() const
{
    return QSqlDatabase::database(nomeConexao("conexao"), false);
}

int TDM::BuscaUltimoCodigo(const QString& tabela, const QString& coluna, const QString& filtro,
                           const QVariant& valor, const QString& filtro2, const QVariant& valor2)
{
    QString sql = QStringLiteral("select max(%1) ultimo from %2")
                      .arg(exigeIdentificador(coluna), exigeIdentificador(tabela));
    QVariantList valores;
    if (!filtro.isEmpty()) {
        sql += QStringLiteral("\n where %1=?").arg(exigeIdentificador(filtro));
        valores << valor.toString();
        if (!filtro2.isEmpty()) {
            sql += QStringLiteral(" and %1=?").arg(exigeIdentificador(filtro2));
            valores << valor2.toString();
        }
    }
    TRAux.reinicia();
    try {
        QSqlQuery q = executa(TRAux.db(), sql, valores);
        const bool temLinha = q.next();
        const QVariant maior = temLinha ? q.value(0) : QVariant();
        q.finish();
        TRAux.confirma();
        if (!temLinha)
            return 0;
        if (maior.isNull()) // empty table
            return 1;
        bool numero = false;
        const qlonglong ultimo = maior.toLongLong(&numero);
        if (!numero || ultimo >= std::numeric_limits<int>::max())
            return 0;
        return int(ultimo + 1);
    } catch (const DataError&) {
        TRAux.desfaz();
        throw;
    }
}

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

bool TDM::Acesso(const QString& funcao, const QString& tipo)
{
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

QSqlRecord TDM::QParametros()
{
    if (!TRPrinc2.ativa())
        TRPrinc2.inicia();
    QSqlQuery q = executa(TRPrinc2.db(),
                          QStringLiteral("SELECT P.*, E.EST_EMP, PG.CAMINHO_LOGOMARCA_DANFE FROM PARAMETROS_CTE P "
                                         "INNER JOIN EMPRESA E ON (E.COD_EMP = P.COD_EMP) "
                                         "LEFT JOIN PARAMETROS PG ON (PG.COD_EMP = P.COD_EMP) WHERE P.COD_EMP = ?"),
                          {iEmp});
    return q.next() ? q.record() : QSqlRecord();
}

void TDM::CarregaParametros(int /*cteOS*/)
{
    const QSqlRecord parametros = QParametros();
    RNTRC = parametros.value(QStringLiteral("RNTRC")).toString();
    CIOT = parametros.value(QStringLiteral("CIOT")).toString();
}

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
        const bool antiga = q.next() && q.value(0).toInt() == TipoInteger;
        q.finish();
        TRPrinc.confirma();
        return antiga;
    } catch (const DataError&) {
        TRPrinc.desfaz();
        throw;
    }
}
