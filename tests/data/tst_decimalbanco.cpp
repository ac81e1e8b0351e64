// Exact decimals through the Firebird driver: bound as text, read back as
// text from NUMERIC columns under QSql::HighPrecision, and still exact from
// the double the driver gives under its default policy.

#include "common/decimal.h"
#include "tests/support/bancoteste.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

char* toString(const Decimal& d)
{
    return QTest::toString(d.Texto());
}

class TstDecimalBanco : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void idaEVolta_data();
    void idaEVolta();

private:
    std::unique_ptr<BancoTeste> m_banco;
};

void TstDecimalBanco::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>();
    m_banco->executa(QStringLiteral("create table VALORES_TESTE (ID integer not null, V2 numeric(15,2), "
                                    "V4 numeric(18,4), V9 numeric(9,2))"));
}

void TstDecimalBanco::idaEVolta_data()
{
    QTest::addColumn<Decimal>("valor");
    QTest::addColumn<QString>("coluna");
    QTest::newRow("centavos") << Decimal("0.10") << "V2";
    QTest::newRow("maior valor de TDec_1302") << Decimal("9999999999999.99") << "V2";
    QTest::newRow("quatro casas") << Decimal("18145.0125") << "V4";
    QTest::newRow("negativo") << Decimal("-0.5") << "V2";
    QTest::newRow("inteiro em NUMERIC(9,2)") << Decimal("1500") << "V9";
}

void TstDecimalBanco::idaEVolta()
{
    QFETCH(Decimal, valor);
    QFETCH(QString, coluna);
    static int id = 0;
    ++id;
    QSqlQuery insere(m_banco->dm().Conec());
    QVERIFY(insere.prepare(QStringLiteral("insert into VALORES_TESTE (ID, %1) values (?, ?)").arg(coluna)));
    insere.addBindValue(id);
    insere.addBindValue(valor.ParaBanco());
    QVERIFY2(insere.exec(), qPrintable(insere.lastError().text()));

    const QString sql = QStringLiteral("select %1 from VALORES_TESTE where ID = %2").arg(coluna).arg(id);
    QSqlQuery exato(m_banco->dm().Conec());
    exato.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY2(exato.exec(sql) && exato.next(), qPrintable(exato.lastError().text()));
    // The driver gives text, without the zeros at the end of the decimals.
    QCOMPARE(exato.value(0).typeId(), int(QMetaType::QString));
    const std::optional<Decimal> texto = Decimal::DoBanco(exato.value(0));
    QVERIFY(texto);
    QCOMPARE(*texto, valor);

    // The driver's default policy for a NUMERIC column: a double, still read exactly.
    const std::optional<Decimal> padrao = Decimal::DoBanco(m_banco->valor(sql));
    QVERIFY(padrao);
    QCOMPARE(*padrao, valor);
}

QTEST_GUILESS_MAIN(TstDecimalBanco)
#include "tst_decimalbanco.moc"
