/*
 * Pins down the exact output of helpers that format and validate Brazilian CPF and CNPJ numbers,
 * strip punctuation, pad text and read a version out of a file. Func and Ubibli1 each have a CNPJ
 * formatter, and the rows record that they treat the same input differently. The formatting and
 * validation tests are table driven, a _data slot feeding the slot of the same name. The version
 * tests work on real files: the running test executable and small files written to a temporary
 * folder.
 */
#include "common/func.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

class TstFunc : public QObject
{
    Q_OBJECT
private slots:
    void formataCNPJ_data();
    void formataCNPJ();
    void formataCPF_data();
    void formataCPF();
    void formataCNPJ_CPF_data();
    void formataCNPJ_CPF();
    void validaCPFCNPJ_data();
    void validaCPFCNPJ();
    void ubibliFormataCNPJ_data();
    void ubibliFormataCNPJ();
    void limpezaDeCaracteres();
    void formataStringD_data();
    void formataStringD();
    void versaoDoExecutavel();
    void versaoDeArquivoSemVersao();
};

void TstFunc::formataCNPJ_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("curto") << "abc" << "";
    QTest::newRow("onze caracteres") << "12345678901" << "";
    // Thirteen digits are accepted and completed with a zero on the left to make fourteen.
    QTest::newRow("13 digitos") << "1234567890123" << "01.234.567/8901-23";
    QTest::newRow("14 digitos") << "12345678000195" << "12.345.678/0001-95";
    QTest::newRow("ja formatado") << "12.345.678/0001-95" << "12.345.678/0001-95";
    QTest::newRow("digitos alem do 14o") << "123456789012345" << "12.345.678/9012-34";
    // The length test counts all 12 characters, so the text is accepted; the letters are then
    // dropped and the 10 remaining digits padded to 00001234567890.
    QTest::newRow("letras contam no tamanho") << "1234567890ab" << "00.001.234/5678-90";
}

void TstFunc::formataCNPJ()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Func::FormataCNPJ(texto), esperado);
}

void TstFunc::formataCPF_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("nove caracteres") << "123456789" << "";
    // Ten characters are enough: a missing leading zero is put back. Nine give an empty result.
    QTest::newRow("dez digitos") << "1234567890" << "012.345.678-90";
    QTest::newRow("onze digitos") << "52998224725" << "529.982.247-25";
    QTest::newRow("formatado") << "529.982.247-25" << "529.982.247-25";
}

void TstFunc::formataCPF()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Func::FormataCPF(texto), esperado);
}

void TstFunc::formataCNPJ_CPF_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("11 digitos: CPF") << "52998224725" << "529.982.247-25";
    QTest::newRow("CPF pontuado") << "529.982.247-25" << "529.982.247-25";
    // Above 11 digits the number is treated as a CNPJ, so 12 digits become 00123456789012 before
    // the punctuation goes in.
    QTest::newRow("12 digitos: CNPJ completado") << "123456789012" << "00.123.456/7890-12";
    QTest::newRow("14 digitos") << "11222333000181" << "11.222.333/0001-81";
    QTest::newRow("poucos digitos") << "123.456" << "";
}

void TstFunc::formataCNPJ_CPF()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Func::FormataCNPJ_CPF(texto), esperado);
}

void TstFunc::validaCPFCNPJ_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    // For 529982247 the weights 10 down to 2 add up to 295; 295 mod 11 is 9, and 11 - 9 gives the
    // first check digit 2. The second sum, 347, leaves 6 and gives 5.
    QTest::newRow("CPF valido") << "529.982.247-25" << true;
    // Only the first check digit differs from the valid number, and in the next row only the
    // second, so both comparisons are exercised.
    QTest::newRow("CPF primeiro digito errado") << "52998224735" << false;
    QTest::newRow("CPF segundo digito errado") << "52998224724" << false;
    QTest::newRow("onze zeros") << "00000000000" << true;
    // The weights 10 to 2 add up to 54, which leaves 10, and 11 - 10 is 1 again: repeated digits
    // satisfy the sums and are accepted.
    QTest::newRow("onze uns") << "11111111111" << true;
    QTest::newRow("CNPJ valido") << "11.222.333/0001-81" << true;
    // The weights run 5, 4, 3, 2 and then restart at 9. The first sum is 222, which leaves 2 and
    // gives 9; the second is 237, which leaves 6 and gives 5.
    QTest::newRow("CNPJ valido com peso voltando a 2") << "12345678000195" << true;
    QTest::newRow("CNPJ digito errado") << "11222333000180" << false;
    QTest::newRow("12 digitos") << "123456789012" << false;
    QTest::newRow("vazio") << "" << false;
}

void TstFunc::validaCPFCNPJ()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(Func::ValidaCPFCNPJ(texto), valido);
}

void TstFunc::ubibliFormataCNPJ_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("11 caracteres") << "52998224725" << "529.982.247-25";
    QTest::newRow("CNPJ formatado") << "12.345.678/0001-95" << "12.345.678/0001-95";
    // The colon stays and makes the text 12 characters long, which fits neither format. If it were
    // removed, the 11 digits left would be formatted as a CPF.
    QTest::newRow("dois-pontos nao sao removidos") << "12345678:909" << "";
    // No zero is added here, unlike Func::FormataCNPJ, which completes the same 13 digits.
    QTest::newRow("13 caracteres") << "1234567890123" << "";
    QTest::newRow("curto") << "123" << "";
}

void TstFunc::ubibliFormataCNPJ()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Ubibli1::FormataCNPJ(texto), esperado);
}

void TstFunc::limpezaDeCaracteres()
{
    QCOMPARE(Func::RetiraCaracter(QStringLiteral("12..34--56")), QStringLiteral("123456"));
    // Parentheses survive this function, while EliminaCaracter below removes them and keeps spaces
    // and colons.
    QCOMPARE(Func::RetiraCaracter(QStringLiteral("a:b/c,d.e-f(g)")), QStringLiteral("abcdef(g)"));
    QCOMPARE(Func::EliminaCaracter(QStringLiteral("(11) 1.234-5/6,7:8")), QStringLiteral("11 1234567:8"));
}

void TstFunc::formataStringD_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<QString>("preenchimento");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("completa") << "12" << 5 << "0" << "00012";
    // The size is a minimum: longer text is returned whole, never cut.
    QTest::newRow("maior fica igual") << "123456" << 3 << "0" << "123456";
    QTest::newRow("vazio") << "" << 2 << "X" << "XX";
    // An empty filler can never reach the requested size, so the value must come back unchanged.
    QTest::newRow("sem preenchimento") << "5" << 3 << "" << "5";
}

void TstFunc::formataStringD()
{
    QFETCH(QString, valor);
    QFETCH(int, tamanho);
    QFETCH(QString, preenchimento);
    QFETCH(QString, esperado);
    QCOMPARE(Func::FormataStringD(valor, tamanho, preenchimento), esperado);
}

void TstFunc::versaoDoExecutavel()
{
    // The test program carries a version of its own, which has to match the one the build defines
    // as OBRANTEL_EXPECTED_VERSION.
    const QString versao = Func::VersaoExe(QCoreApplication::applicationFilePath());
    QCOMPARE(versao, QStringLiteral(OBRANTEL_EXPECTED_VERSION));
    QCOMPARE(Ubibli1::VersaoExe(QCoreApplication::applicationFilePath()), versao);
    QCOMPARE(Func::VersaoPrograma(), versao);
}

void TstFunc::versaoDeArquivoSemVersao()
{
    QTemporaryDir pasta;
    // Writes a file and returns its full path. The file is closed when the lambda ends, so the
    // data is complete before VersaoExe opens it.
    const auto grava = [&](const QString& nome, const QByteArray& dados) {
        QFile f(pasta.filePath(nome));
        if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size())
            qFatal("não foi possível gravar %s", qPrintable(f.fileName()));
        return pasta.filePath(nome);
    };
    // Joined at run time, so the complete tag does not come from a literal here;
    // versaoDoExecutavel reads this same program and could otherwise meet it there.
    const QByteArray etiqueta = QByteArray("OBRANTEL-VERSION-") + "INFO:";
    QCOMPARE(Func::VersaoExe(grava("texto.txt", "sem versao")), QString());
    // The tag alone is not enough: text after it that is not a version gives an empty result.
    QCOMPARE(Func::VersaoExe(grava("ruim.bin", "xx" + etiqueta + "abc" + '\0')), QString());
    // The tag is found after other bytes, the version ends at the zero byte, and the parts are
    // read as numbers, so 08 becomes 8.
    QCOMPARE(Func::VersaoExe(grava("boa.bin", QByteArray("\x01\x02") + etiqueta + "7.08.9.10" + '\0' + "fim")),
             QStringLiteral("7.8.9.10"));
    // A missing file gives the same empty result as a file without a version.
    QCOMPARE(Func::VersaoExe(pasta.filePath("inexistente")), QString());
}

QTEST_GUILESS_MAIN(TstFunc)
#include "tst_func.moc"
