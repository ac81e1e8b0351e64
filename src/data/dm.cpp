#include "dm.h"

#include "dataerror.h"
#include "identificadorsql.h"
#include "inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <limits>

TDM* DM = nullptr;

namespace {

const QString SenhaSysdbaPadrao = QStringLiteral("fenwillow");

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

QString TDM::senhaSysdba() const
{
    const QString ambiente = qEnvironmentVariable("OBRANTEL_SYSDBA_PASSWORD");
    if (!ambiente.isEmpty())
        return ambiente;
    const QString configurada = LeIni(ArquivoIni, QStringLiteral("Seguranca"), QStringLiteral("SenhaSYSDBA"));
    return configurada.isEmpty() ? SenhaSysdbaPadrao : configurada;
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
