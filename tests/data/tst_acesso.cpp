// Permissions of the logged-in user per function and kind of action.

#include "tests/support/bancoteste.h"
#include "data/sessao.h"

#include <QtTest>

// Each data row asks one question of Acesso(): may this user do this kind of action on this
// function? The rows only read, so they share one database, filled once in initTestCase().
class TstAcesso : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void acesso_data();
    void acesso();

private:
    std::unique_ptr<BancoTeste> m_banco;
};

void TstAcesso::initTestCase()
{
    m_banco = std::make_unique<BancoTeste>(true); // user 1 ADM in super group 1
    for (const char* sql : {
             "insert into GRUPO_USUARIO (COD_GRUPO, NOME_GRUPO, SUPER_GRUPO) values (2, 'FATURAMENTO', 'N')",
             "insert into GRUPO_USUARIO (COD_GRUPO, NOME_GRUPO, SUPER_GRUPO) values (3, 'VAZIO', 'N')",
             "insert into USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) values (2, 'ANA', 'x', 2)",
             "insert into USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) values (3, 'BIA', 'x', 3)",
             "insert into FUNCOES (COD_FUNCAO, ITEM_MENU) values (1, 'CT2')",
             "insert into FUNCOES (COD_FUNCAO, ITEM_MENU) values (2, '')",
             // ANA may insert CT-e OS but neither change nor delete them; on the
             // empty identifier she may delete only.
             "insert into FUNCOES_GRUPO_USUARIO (COD_GRUPO, COD_FUNCAO, INSERIR, ALTERAR, EXCLUIR) values (2, 1, 'S', 'N', 'N')",
             "insert into FUNCOES_GRUPO_USUARIO (COD_GRUPO, COD_FUNCAO, INSERIR, ALTERAR, EXCLUIR) values (2, 2, 'N', 'N', 'S ')",
             // BIA's group has a row for CT2 that grants nothing.
             "insert into FUNCOES_GRUPO_USUARIO (COD_GRUPO, COD_FUNCAO, INSERIR, ALTERAR, EXCLUIR) values (3, 1, 'N', 'N', 'N')"})
        m_banco->executa(QString::fromUtf8(sql));
}

// The loop adds four rows for each of the four action kinds, the lines after it eleven more: 27
// cases. Together they fix the rule: a super group may do everything, others need a row for the
// function, and "C" needs that row but no flag in it.
void TstAcesso::acesso_data()
{
    QTest::addColumn<int>("usuario");
    QTest::addColumn<QString>("funcao");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("permitido");
    for (const char* tipo : {"I", "A", "E", "C"}) {
        QTest::addRow("super grupo, CT2, %s", tipo) << 1 << "CT2" << tipo << true;
        QTest::addRow("super grupo, sem identificador, %s", tipo) << 1 << "" << tipo << true;
        // Even "C" is refused here, because without a row for the function there is nothing to
        // consult.
        QTest::addRow("sem linha da funcao, %s", tipo) << 2 << "XYZ" << tipo << false;
        QTest::addRow("usuario inexistente, %s", tipo) << 99 << "CT2" << tipo << false;
    }
    QTest::newRow("ANA insere CT2") << 2 << "CT2" << "I" << true;
    QTest::newRow("ANA nao altera CT2") << 2 << "CT2" << "A" << false;
    QTest::newRow("ANA nao exclui CT2") << 2 << "CT2" << "E" << false;
    QTest::newRow("ANA consulta CT2") << 2 << "CT2" << "C" << true;
    // The flag was stored as 'S ' with a trailing blank and must still count as granted.
    QTest::newRow("ANA exclui sem identificador (com espacos)") << 2 << "" << "E" << true;
    QTest::newRow("ANA nao insere sem identificador") << 2 << "" << "I" << false;
    QTest::newRow("BIA consulta mesmo sem direitos") << 3 << "CT2" << "C" << true;
    QTest::newRow("BIA nao insere") << 3 << "CT2" << "I" << false;
    QTest::newRow("BIA sem linha para identificador vazio") << 3 << "" << "E" << false;
    QTest::newRow("tipo desconhecido") << 2 << "CT2" << "X" << false;
    // The quotes have to be taken as part of the name, which matches no function, so the answer is
    // no.
    QTest::newRow("aspas no identificador") << 2 << "CT2' or '1'='1" << "I" << false;
}

void TstAcesso::acesso()
{
    QFETCH(int, usuario);
    QFETCH(QString, funcao);
    QFETCH(QString, tipo);
    QFETCH(bool, permitido);
    // Acesso() has no user parameter; it takes the user from this global, so it must be set before
    // the call in each row.
    iCodUsu = usuario;
    QCOMPARE(m_banco->dm().Acesso(funcao, tipo), permitido);
    // The permission query must not leave the main transaction open, since the next row uses the
    // same TDM.
    QVERIFY(!m_banco->dm().TRPrinc.ativa());
}

QTEST_GUILESS_MAIN(TstAcesso)
#include "tst_acesso.moc"
