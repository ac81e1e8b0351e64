// The structure a new database gets: every table and column with its type,
// size, not-null mark and primary key, the generated row codes, the indexes of
// the next-code look-ups and the demo data.

#include "tests/support/bancoteste.h"
#include "tests/support/pastasteste.h"
#include "data/dataerror.h"

#include <QMap>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Compares the database BancoTeste builds with a CSV of expected columns, then tries what the CSV
// does not cover: descending indexes, generated codes and demo rows. The column test fills one map
// of Coluna from the CSV and another from Firebird's system tables, both keyed TABLE.COLUMN, with
// tipoNormalizado() turning type codes into the CSV's names. All tests share one database and
// codigosGeradosPeloBanco() adds rows to it, so a new count elsewhere must use tables that test
// leaves alone.
struct Coluna
{
    QString tipo;
    bool naoNulo = false;
    bool chave = false;
};

// Builds a type name from Firebird's catalogue values. The catalogue stores the scale as a
// negative number, so precision 15 with scale -2 becomes NUMERIC(15,2).
QString tipoNormalizado(int tipo, int subtipo, int tamanhoCaracteres, int precisao, int escala)
{
    switch (tipo) {
    // NUMERIC columns are stored as scaled integers, so for types 7 and 8 the scale tells them
    // from plain integers: 0 means no decimals and gives the integer name.
    case 7: return escala < 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precisao).arg(-escala) : "SMALLINT";
    case 8: return escala < 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precisao).arg(-escala) : "INTEGER";
    // For 64-bit values the subtype decides instead of the scale, so a NUMERIC(18,0) keeps its
    // name and is not taken for BIGINT.
    case 16: return subtipo > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precisao).arg(-escala) : "BIGINT";
    case 27: return "DOUBLE PRECISION";
    // The length counts characters, not bytes, so it does not depend on the column's character
    // set.
    case 37: return QStringLiteral("VARCHAR(%1)").arg(tamanhoCaracteres);
    case 14: return QStringLiteral("CHAR(%1)").arg(tamanhoCaracteres);
    case 261: return subtipo == 1 ? "BLOB TEXT" : "BLOB";
    case 12: return "DATE";
    case 13: return "TIME";
    case 35: return "TIMESTAMP";
    // An unlisted code still gives a readable name, which then shows up as a type difference
    // instead of being passed over.
    default: return QStringLiteral("TIPO %1").arg(tipo);
    }
}

} // namespace

class TstEstrutura : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tabelasEColunasComoEsperado();
    void indicesDescendentesDosProximosCodigos_data();
    void indicesDescendentesDosProximosCodigos();
    void codigosGeradosPeloBanco();
    void dadosDeDemonstracao();

private:
    std::unique_ptr<BancoTeste> m_banco;
};

void TstEstrutura::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true);
}

void TstEstrutura::tabelasEColunasComoEsperado()
{
    QMap<QString, Coluna> esperadas;
    const QStringList linhas = lerArquivo(PastasTeste::Fixtures() + QStringLiteral("/estrutura-esperada.csv")).split(u'\n', Qt::SkipEmptyParts);
    // Skips the heading line.
    for (const QString& linha : linhas.mid(1)) {
        const QStringList c = linha.split(u';');
        QCOMPARE(c.size(), 5);
        // Fields are table, column, type, not-null and key, with S for yes. A line T;C;INTEGER;S;N
        // is stored under T.C as not null and outside the primary key.
        esperadas.insert(c[0] + u'.' + c[1], {c[2], c[3] == "S", c[4] == "S"});
    }

    QMap<QString, Coluna> reais;
    QSqlQuery q(m_banco->dm().Conec());
    // Catalogue names are padded with spaces, hence the trims. A not-null mark can sit on the
    // column or on its domain, so the first one present is used. The inner count is above 0 when
    // the column belongs to the primary key, alone or with others. System tables are left out.
    QVERIFY(q.exec(
        "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, "
        "coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$character_length, 0), "
        "coalesce(f.rdb$field_precision, 0), coalesce(f.rdb$field_scale, 0), "
        "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), "
        "(select count(*) from rdb$relation_constraints rc join rdb$index_segments s "
        "   on s.rdb$index_name = rc.rdb$index_name "
        "  where rc.rdb$relation_name = rf.rdb$relation_name and rc.rdb$constraint_type = 'PRIMARY KEY' "
        "    and s.rdb$field_name = rf.rdb$field_name) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "where coalesce(r.rdb$system_flag, 0) = 0"));
    while (q.next())
        reais.insert(q.value(0).toString() + u'.' + q.value(1).toString(),
                     {tipoNormalizado(q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt(),
                                      q.value(5).toInt(), q.value(6).toInt()),
                      q.value(7).toInt() == 1, q.value(8).toInt() > 0});

    // Differences are gathered and reported together, so one run shows everything that has to be
    // corrected in the structure or the CSV.
    QStringList diferencas;
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it) {
        if (!reais.contains(it.key())) {
            diferencas << "falta " + it.key();
            // A missing column has nothing to compare, and reading it from reais below would add
            // an empty entry to that map.
            continue;
        }
        const Coluna& real = reais[it.key()];
        // VARCHAR without a length in the CSV accepts any length. Other types must match in full,
        // including precision and scale.
        const bool tipoOk = it->tipo == "VARCHAR" ? real.tipo.startsWith("VARCHAR(") : real.tipo == it->tipo;
        if (!tipoOk)
            diferencas << QStringLiteral("%1: tipo %2, esperado %3").arg(it.key(), real.tipo, it->tipo);
        if (real.chave != it->chave)
            diferencas << QStringLiteral("%1: chave %2").arg(it.key()).arg(real.chave);
        if (it->naoNulo && !real.naoNulo)
            diferencas << QStringLiteral("%1: deveria ser not null").arg(it.key());
        // Primary key columns are excused because Firebird requires them to be not null: a key
        // marked N in the CSV may still be not null in the database.
        if (!it->naoNulo && !it->chave && real.naoNulo)
            diferencas << QStringLiteral("%1: não deveria ser not null").arg(it.key());
    }
    // The loop above sees only expected columns; this one finds columns the CSV does not know, so
    // a new column needs a line there too.
    for (auto it = reais.cbegin(); it != reais.cend(); ++it)
        if (!esperadas.contains(it.key()))
            diferencas << "sobra " + it.key();
    if (!diferencas.isEmpty())
        QFAIL(qPrintable(diferencas.join(u'\n')));
    // Two empty maps would show no differences at all. The minimum proves that the catalogue query
    // really returned the structure.
    QVERIFY(reais.size() > 700);
}

// The last column of each row is the number being counted and those before it say within what:
// COD_EMP,COD_CTE,ORDEM numbers the lines of one CT-e of one company. Firebird can answer max()
// from an index only when it is descending.
void TstEstrutura::indicesDescendentesDosProximosCodigos_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("segmentos");
    QTest::newRow("EMPRESA") << "EMPRESA" << "COD_EMP";
    QTest::newRow("CLIENTE") << "CLIENTE" << "COD_CLI";
    QTest::newRow("FUNCIONARIO") << "FUNCIONARIO" << "COD_FUN";
    QTest::newRow("VEICULOS") << "VEICULOS" << "COD_EMP,COD";
    QTest::newRow("CTE") << "CTE" << "COD_EMP,COD";
    for (const char* filha : {"CTE_BALSAS", "CTE_CARGA", "CTE_DOC_ANT", "CTE_MOTORISTAS", "CTE_NOTAS",
                              "CTE_OBS_CONT", "CTE_OBS_FISCO", "CTE_PERIGOSOS", "CTE_SEGURO", "CTE_SERVICOS",
                              "CTE_VALE_PEDAGIO", "CTE_VEICULOS", "CTE_VEICULOS_NOVOS"})
        QTest::newRow(filha) << filha << "COD_EMP,COD_CTE,ORDEM";
    QTest::newRow("CTE_CCE") << "CTE_CCE" << "COD_EMP,COD,SEQ";
    QTest::newRow("CTE_OS") << "CTE_OS" << "COD_EMP,COD";
    QTest::newRow("CTE_OS_PERCURSO") << "CTE_OS_PERCURSO" << "COD_EMP,COD,ORDEM";
    QTest::newRow("MDFE_NEW") << "MDFE_NEW" << "CODIGO";
    QTest::newRow("MDFE_NEW_CTE") << "MDFE_NEW_CTE" << "COD_CTE,ORDEM";
    QTest::newRow("MDFE_NEW_MANUAL_DOCS") << "MDFE_NEW_MANUAL_DOCS" << "COD_CTE,ORDEM";
    QTest::newRow("MDFE_NEW_PERCURSO") << "MDFE_NEW_PERCURSO" << "COD_MDFE,ORDEM";
    QTest::newRow("CTE_ROTAS") << "CTE_ROTAS" << "COD_EMP,COD";
    QTest::newRow("CTE_ROTAS_PARADAS") << "CTE_ROTAS_PARADAS" << "COD_EMP,COD_ROTA,ORDEM";
}

void TstEstrutura::indicesDescendentesDosProximosCodigos()
{
    QFETCH(QString, tabela);
    QFETCH(QString, segmentos);
    QSqlQuery q(m_banco->dm().Conec());
    // Index type 1 marks a descending index. Grouping by index name gives one row per index, with
    // its columns joined by commas.
    QVERIFY(q.prepare("select list(trim(s.rdb$field_name), ',') from rdb$indices i "
                      "join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
                      "where i.rdb$relation_name = ? and i.rdb$index_type = 1 "
                      "group by i.rdb$index_name"));
    q.addBindValue(tabela);
    QVERIFY(q.exec());
    QStringList encontrados;
    while (q.next())
        encontrados << q.value(0).toString();
    // LIST() keeps segment order only by chance, so compare as sets.
    const auto ordenado = [](const QString& s) { QStringList l = s.split(u','); l.sort(); return l; };
    bool achou = false;
    // One matching index is enough, and others on the table do no harm. A listing such as
    // ORDEM,COD_EMP,COD_CTE matches because both sides are sorted first; a missing or extra column
    // does not.
    for (const QString& e : encontrados)
        achou = achou || ordenado(e) == ordenado(segmentos);
    QVERIFY2(achou, qPrintable(tabela + ": " + encontrados.join(" | ")));
}

void TstEstrutura::codigosGeradosPeloBanco()
{
    m_banco->executa("insert into MDFE_CONDUTORES (COD_MDFE, NOME_COND) values (7, 'A')");
    m_banco->executa("insert into MDFE_CONDUTORES (COD_MDFE, NOME_COND) values (7, 'B')");
    // Both rows were inserted without a CODIGO, so a difference of 1 shows that the database
    // numbered them one after the other.
    QCOMPARE(m_banco->valor("select max(CODIGO) - min(CODIGO) from MDFE_CONDUTORES").toInt(), 1);
    QVERIFY(m_banco->valor("select min(CODIGO) from MDFE_CONDUTORES").toInt() >= 1);
    // A code given by the caller is kept.
    m_banco->executa("insert into MDFE_LACRES (CODIGO, COD_MDFE, NUM_LACRE) values (50, 7, 'L')");
    QCOMPARE(m_banco->valor("select CODIGO from MDFE_LACRES where NUM_LACRE = 'L'").toInt(), 50);
    // The backup list is restarted at 0 before each rebuild, so its first row is 1.
    m_banco->executa("alter sequence GEN_TEMP_BACKUPS_ID restart with 0");
    m_banco->executa("insert into TEMP_BACKUPS (ARQ) values ('a.dts')");
    QCOMPARE(m_banco->valor("select COD from TEMP_BACKUPS").toInt(), 1);
    // Each insert gives just COD_MDFE, so a CODIGO of 1 or more can only have been filled in by
    // the database.
    for (const char* tabela : {"MDFE_REBOQUE", "MDFE_CIOT", "MDFE_CONTRATANTE", "MDFE_COMPROVANTE_PG",
                               "MDFE_PARCELAS_PG", "MDFE_SEGURO", "MDFE_VALE_PEDAGIO"}) {
        m_banco->executa(QStringLiteral("insert into %1 (COD_MDFE) values (7)").arg(tabela));
        QVERIFY2(m_banco->valor(QStringLiteral("select CODIGO from %1").arg(tabela)).toInt() >= 1, tabela);
    }
    m_banco->executa("insert into MDFE_NEW_INF_PAG (COD_MDFE) values (7)");
    // The generated code is read back because the two payment tables below refer to it as their
    // parent; they then receive codes of their own.
    const int infpg = m_banco->valor("select INFPG_COD from MDFE_NEW_INF_PAG").toInt();
    m_banco->executa(QStringLiteral("insert into MDFE_NEW_COMP_PG_FRETE (INFPG_COD) values (%1)").arg(infpg));
    m_banco->executa(QStringLiteral("insert into MDFE_NEW_INF_PG_PRAZO (IPGP_INFPG_COD) values (%1)").arg(infpg));
    QVERIFY(m_banco->valor("select CPGF_COD from MDFE_NEW_COMP_PG_FRETE").toInt() >= 1);
    QVERIFY(m_banco->valor("select IPGP_COD from MDFE_NEW_INF_PG_PRAZO").toInt() >= 1);
}

void TstEstrutura::dadosDeDemonstracao()
{
    QCOMPARE(m_banco->valor("select VERSAO from VERSAO").toInt(), 93180);
    QCOMPARE(m_banco->valor("select RAZAO_EMP from EMPRESA where COD_EMP = 1").toString(), QStringLiteral("EMPRESA TESTE"));
    QCOMPARE(m_banco->valor("select count(*) from PARAMETROS_CTE where COD_EMP = 1").toInt(), 1);
    QCOMPARE(m_banco->valor("select count(*) from PARAMETROS where COD_EMP = 1").toInt(), 1);
    // Joins the user to the group, so the check fails if either row is missing or the group lacks
    // the S mark that makes it the super group.
    QCOMPARE(m_banco->valor("select g.SUPER_GRUPO from USUARIO u join GRUPO_USUARIO g on g.COD_GRUPO = u.COD_GRUPO "
                            "where u.NOME_USU = 'ADM' and u.SENHA_USU = 'adm'").toString(), QStringLiteral("S"));
    QCOMPARE(m_banco->valor("select count(*) from EMPRESA_USUARIO where COD_USU = 1 and COD_EMP = 1").toInt(), 1);
    // 27 distinct states among 27 rows, with the next check, means the demo data hold exactly one
    // municipality for each state.
    QCOMPARE(m_banco->valor("select count(distinct UF) from MUNICIPIOS").toInt(), 27);
    QCOMPARE(m_banco->valor("select count(*) from MUNICIPIOS").toInt(), 27);
    // Also shows that accented text comes back from the database unchanged.
    QCOMPARE(m_banco->dm().RetornaStringTabela("DESCRICAO", "MUNICIPIOS", "CODIGO_MUNICIPIO", 3550308),
             QStringLiteral("São Paulo"));
    QCOMPARE(m_banco->dm().RetornaStringTabela("UF", "MUNICIPIOS", "CODIGO_MUNICIPIO", 5300108), QStringLiteral("DF"));
    QCOMPARE(m_banco->dm().RetornaStringTabela("DESCRICAO", "PAISES", "COD", 1058), QStringLiteral("Brasil"));
    // A count of 2 asks for both codes at once, one row each.
    QVERIFY(m_banco->valor("select count(*) from CFOP where COD_CFO in (5353, 6353)").toInt() == 2);
}

QTEST_GUILESS_MAIN(TstEstrutura)
#include "tst_estrutura.moc"
