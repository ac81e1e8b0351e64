// Access key, check digit, numeric-code draw and the code conversions of the
// CT-e enumerations.

#include "engine/cte/chave.h"
#include "tests/engine/ctefixtures.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/cte/pcnconversao.h"

#include <QtTest>

#include <deque>

// Checks the key functions alone first, then the writer that uses them, and last the enumeration
// tables. Random draws are replaced by queues of known numbers wherever an exact result is
// expected.
class TstChaveCTe : public QObject
{
    Q_OBJECT

private slots:
    void digitoModulo11_data();
    void digitoModulo11();
    void chaveDoExemplo();
    void chaveComLarguras_data();
    void chaveComLarguras();
    void validaChave_data();
    void validaChave();
    void codigoNumericoRecusado_data();
    void codigoNumericoRecusado();
    void sorteioPulaCodigosRecusados();
    void sorteioPadraoNoIntervalo();
    void inicializarCTe_data();
    void inicializarCTe();
    void escritorCodigoNumerico_data();
    void escritorCodigoNumerico();
    void escritorPreencheIdEDigito();
    void conversoresIdaEVolta();
    void conversorCodigoDesconhecido_data();
    void conversorCodigoDesconhecido();
    void conversorIgnoraCaixaEEspacos();
};

void TstChaveCTe::digitoModulo11_data()
{
    QTest::addColumn<QString>("digitos");
    QTest::addColumn<int>("esperado");
    // Sums worked by hand: weights 2..9 from the right.
    QTest::newRow("um digito 1: 2 -> 11-2") << "1" << 9;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
    QTest::newRow("resto 0 vale 0") << "0" << 0;
    QTest::newRow("resto 1 vale 0") << "6" << 0;            // 12 % 11 = 1
    QTest::newRow("pesos voltam a 2 apos 9") << "100000000" << 9; // 1*2 = 2 -> 9
    // The first 43 digits of kChaveNFe1, whose last digit is the expected 2.
    QTest::newRow("NF-e publicada") << "3525011122233300018155001000000123100000001" << 2;
    // -1 reports input without a check digit. It cannot be confused with a result, which lies
    // between 0 and 9.
    QTest::newRow("texto nao numerico") << "12a4" << -1;
    QTest::newRow("vazio") << "" << -1;
}

void TstChaveCTe::digitoModulo11()
{
    QFETCH(QString, digitos);
    QFETCH(int, esperado);
    QCOMPARE(ChaveAcesso::DigitoModulo11(digitos), esperado);
}

void TstChaveCTe::chaveDoExemplo()
{
    // State 41, January 2025, CNPJ, model 57, series 1, number 1234, type 1,
    // numeric code 5; check digit 3 computed independently.
    const QString chave = ChaveAcesso::Montar(41, QDate(2025, 1, 10), QStringLiteral("11.222.333/0001-81"), 57, 1,
                                              1234, 1, 5);
    // In order: state 41, date 2501, CNPJ without punctuation, model 57, series 001, number
    // 000001234, emission type 1, code 00000005 and check digit 3. The widths are 2 + 4 + 14 + 2 +
    // 3 + 9 + 1 + 8 + 1 = 44.
    QCOMPARE(chave, QStringLiteral("41250111222333000181570010000012341000000053"));
    QCOMPARE(chave.size(), 44);
    QVERIFY(ChaveAcesso::Valida(chave));
}

// "meio" is the 29 digits after state and date: issuer (14), model (2), series (3), number (9) and
// emission type (1). A CPF has 11 digits and gets three zeros in front. The second row uses the
// largest values that fit in 3 and 9 digits, where a width error would shift the rest.
void TstChaveCTe::chaveComLarguras_data()
{
    QTest::addColumn<int>("serie");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("emitente");
    QTest::addColumn<QString>("meio");
    QTest::newRow("CPF preenchido a 14") << 0 << 1 << "111.444.777-35" << "00011144477735670000000000011";
    QTest::newRow("serie e numero maximos") << 999 << 999999999 << "11222333000181" << "11222333000181679999999999991";
}

void TstChaveCTe::chaveComLarguras()
{
    QFETCH(int, serie);
    QFETCH(int, numero);
    QFETCH(QString, emitente);
    QFETCH(QString, meio);
    const QString chave = ChaveAcesso::Montar(53, QDate(2024, 12, 31), emitente, 67, serie, numero, 1, 12);
    QCOMPARE(chave.size(), 44);
    // State 53 and December 2024, as year and month with two digits each.
    QCOMPARE(chave.left(6), QStringLiteral("532412"));
    QCOMPARE(chave.mid(6, 29), meio);
    QCOMPARE(chave.mid(35, 8), QStringLiteral("00000012"));
    QVERIFY(ChaveAcesso::Valida(chave));
}

void TstChaveCTe::validaChave_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<bool>("valida");
    QTest::newRow("NF-e 1") << CTeFixtures::kChaveNFe1 << true;
    QTest::newRow("CT-e 1") << CTeFixtures::kChaveCTe1 << true;
    // The right last digit is 2, so only the check digit is wrong here.
    QTest::newRow("digito trocado") << QString(CTeFixtures::kChaveNFe1.left(43) + QLatin1Char('3')) << false;
    QTest::newRow("43 digitos") << CTeFixtures::kChaveNFe1.left(43) << false;
    // The letter replaces the first digit, so the length is still 44 and the content must be what
    // fails.
    QTest::newRow("com letra") << QString(QLatin1Char('A') + CTeFixtures::kChaveNFe1.mid(1)) << false;
}

void TstChaveCTe::validaChave()
{
    QFETCH(QString, chave);
    QFETCH(bool, valida);
    QCOMPARE(ChaveAcesso::Valida(chave), valida);
}

void TstChaveCTe::codigoNumericoRecusado_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("numero");
    QTest::addColumn<bool>("aceito");
    // Eight equal digits, where 0 stands for 00000000, and the ascending sequences that wrap from
    // 9 to 0. The last entry is 01234567; it has no leading zero because C++ would read that as
    // octal.
    const int recusados[] = {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                             77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                             56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
    // 4321 is not in the list, so these rows fail because of the code itself and not because it
    // equals the document number.
    for (int r : recusados)
        QTest::addRow("recusado %08d", r) << r << 4321 << false;
    QTest::newRow("igual ao numero") << 4321 << 4321 << false;
    QTest::newRow("comum") << 4322 << 4321 << true;
    // One away from a listed sequence: only exact matches are refused.
    QTest::newRow("quase sequencia") << 12345679 << 1 << true;
}

void TstChaveCTe::codigoNumericoRecusado()
{
    QFETCH(int, codigo);
    QFETCH(int, numero);
    QFETCH(bool, aceito);
    QCOMPARE(ChaveAcesso::CodigoNumericoAceitavel(codigo, numero), aceito);
}

void TstChaveCTe::sorteioPulaCodigosRecusados()
{
    // 777 is refused for being the document number and the next four for their pattern, so 42 is
    // the sixth draw. The call count also shows that drawing stops at the first accepted code.
    std::deque<int> sorteados{777, 12345678, 0, 99999999, 1234567, 42};
    int chamadas = 0;
    const int codigo = ChaveAcesso::SortearCodigoNumerico(777, [&] {
        ++chamadas;
        const int v = sorteados.front();
        sorteados.pop_front();
        return v;
    });
    QCOMPARE(codigo, 42);
    QCOMPARE(chamadas, 6);
}

void TstChaveCTe::sorteioPadraoNoIntervalo()
{
    // Fifty draws must give at least 41 different codes, which leaves room for chance repeats but
    // rejects a constant. The upper bound excludes 99999999, itself a refused code.
    QSet<int> vistos;
    for (int i = 0; i < 50; ++i) {
        const int codigo = ChaveAcesso::SortearCodigoNumerico(i);
        QVERIFY(codigo >= 0 && codigo < 99999999);
        vistos.insert(codigo);
    }
    // A random draw, not a constant.
    QVERIFY(vistos.size() > 40);
}

// The enumerations travel as int and are cast back in the test. The last row shows that the
// simplified CT-e shares model 57 with the normal one.
void TstChaveCTe::inicializarCTe_data()
{
    QTest::addColumn<int>("versao");
    QTest::addColumn<int>("modelo");
    QTest::addColumn<double>("versaoEsperada");
    QTest::addColumn<int>("modEsperado");
    QTest::newRow("CT-e 3.00") << int(ve300) << int(moCTe) << 3.0 << 57;
    QTest::newRow("CT-e OS 4.00") << int(ve400) << int(moCTeOS) << 4.0 << 67;
    QTest::newRow("CT-e 2.00") << int(ve200) << int(moCTeSimp) << 2.0 << 57;
}

void TstChaveCTe::inicializarCTe()
{
    QFETCH(int, versao);
    QFETCH(int, modelo);
    QFETCH(double, versaoEsperada);
    QFETCH(int, modEsperado);
    OpcoesXmlCTe op;
    op.VersaoDF = static_cast<TVersaoCTe>(versao);
    op.ModeloDF = static_cast<TModeloCTe>(modelo);
    op.Ambiente = taProducao;
    op.FormaEmissao = teSVCSP;
    TCTe cte;
    // Set to another type beforehand, to prove that the initialisation overwrites it with
    // tcNormal.
    cte.ide.tpCTe = tcAnulacao;
    InicializarCTe(cte, op);
    QCOMPARE(cte.infCTe.versao, versaoEsperada);
    QCOMPARE(cte.ide.mod, modEsperado);
    QCOMPARE(cte.ide.tpAmb, taProducao);
    QCOMPARE(cte.ide.tpEmis, teSVCSP);
    QCOMPARE(cte.ide.tpCTe, tcNormal);
    QCOMPARE(cte.ide.verProc, QStringLiteral("DFeCTe"));
    QCOMPARE(cte.ide.indGlobalizado, tiNao);
    // Starts as "yes", unlike the other indicator checked above.
    QCOMPARE(cte.infCTeNorm.infCteSub.indAlteraToma, tiSim);
}

// Both 0 and -1 ask for a draw, so a caller who really wants code zero must pass -2 or less.
void TstChaveCTe::escritorCodigoNumerico_data()
{
    QTest::addColumn<int>("cCT");
    QTest::addColumn<int>("esperado");
    QTest::newRow("0 sorteia") << 0 << 42;
    QTest::newRow("-1 sorteia") << -1 << 42;
    QTest::newRow("-2 usa zero") << -2 << 0;
    QTest::newRow("-9 usa zero") << -9 << 0;
    QTest::newRow("informado fica") << 10203040 << 10203040;
}

void TstChaveCTe::escritorCodigoNumerico()
{
    QFETCH(int, cCT);
    QFETCH(int, esperado);
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.ide.cCT = cCT;
    TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300));
    // The document number and a forbidden sequence come first: never used.
    std::deque<int> sorteados{cte.ide.nCT, 23456789, 42};
    // Must be installed before GerarXml(). Rows that do not draw leave the queue untouched.
    w.DefinirSorteio([&] {
        const int v = sorteados.front();
        sorteados.pop_front();
        return v;
    });
    w.GerarXml();
    QCOMPARE(cte.ide.cCT, esperado);
    // Skips "CTe" and the 35 digits before the numeric code (2 + 4 + 14 + 2 + 3 + 9 + 1). The code
    // is padded to eight digits, so 42 appears as 00000042.
    QCOMPARE(cte.infCTe.Id.mid(3 + 35, 8), QString::number(esperado).rightJustified(8, QLatin1Char('0')));
}

void TstChaveCTe::escritorPreencheIdEDigito()
{
    TCTe cte = CTeFixtures::CTeCompleto(ve300);
    cte.ide.cDV = 7; // stale value from an older key
    cte.infCTe.Id.clear();
    TCTeXmlWriter w(cte, CTeFixtures::Opcoes(ve300));
    w.GerarXml();
    const QString chave = cte.infCTe.Id.mid(3);
    QVERIFY(cte.infCTe.Id.startsWith(QLatin1String("CTe")));
    QVERIFY(ChaveAcesso::Valida(chave));
    // 35 SP, 2501, issuer, 57, 001, 000001234, 1, 10203040
    QCOMPARE(chave.left(43), QStringLiteral("3525011122233300018157001000001234110203040"));
    // The stale 7 must not survive or influence the new key: the field has to match the key's last
    // digit.
    QCOMPARE(cte.ide.cDV, chave.right(1).toInt());
    QCOMPARE(w.ObterNomeArquivo(), chave + QStringLiteral("-cte.xml"));
}

// Every member converts to its code and back.
template <typename E>
static void IdaEVolta(const char* nome)
{
    // Walks the conversion table itself, so a member added there is tested without a change here.
    for (const auto& [membro, codigo] : TabelaEnum<E>::itens) {
        Q_UNUSED(codigo);
        const QString texto = EnumParaStr(membro);
        bool ok = false;
        const E volta = StrParaEnum<E>(ok, texto);
        // The name tells which enumeration failed. A failed check returns from this helper only,
        // so the remaining calls still run.
        QVERIFY2(ok, nome);
        // Members sharing a code (CST 90 groups, model 57) come back as the first of them.
        QCOMPARE(EnumParaStr(volta), texto);
    }
}

void TstChaveCTe::conversoresIdaEVolta()
{
    IdaEVolta<TpcteTipoCTe>("tpCTe");
    IdaEVolta<TpcteTipoServico>("tpServ");
    IdaEVolta<TpcteTomador>("toma");
    IdaEVolta<TpcteRetira>("retira");
    IdaEVolta<TpcteFormaPagamento>("forPag");
    IdaEVolta<TpcteLotacao>("lota");
    IdaEVolta<TpcteDirecao>("direc");
    IdaEVolta<TpcteTipoDataPeriodo>("tpPer");
    IdaEVolta<TpcteTipoHorarioIntervalo>("tpHor");
    IdaEVolta<TpcteTipoDocumentoAnterior>("tpDoc");
    IdaEVolta<TpcteTipoPropriedade>("tpProp");
    IdaEVolta<TpcteTipoVeiculo>("tpVeic");
    IdaEVolta<TpcteRspSeg>("respSeg");
    IdaEVolta<TUnidMed>("cUnid");
    IdaEVolta<TpcteModal>("modal");
    IdaEVolta<TpcnCSTIcms>("CST");
    IdaEVolta<TTipoEmissao>("tpEmis");
    IdaEVolta<TTipoAmbiente>("tpAmb");
    IdaEVolta<TVersaoCTe>("versao");

    // Spot checks against the published code tables.
    QCOMPARE(EnumParaStr(tsTranspPessoas), QStringLiteral("6"));
    QCOMPARE(EnumParaStr(tsGTV), QStringLiteral("9"));
    QCOMPARE(EnumParaStr(daOutros), QStringLiteral("99"));
    QCOMPARE(EnumParaStr(daBL), QStringLiteral("13"));
    QCOMPARE(EnumParaStr(tdNaoInformado), QStringLiteral("-1"));
    QCOMPARE(EnumParaStr(drLeste), QStringLiteral("L"));
    QCOMPARE(EnumParaStr(uMMBTU), QStringLiteral("05"));
    QCOMPARE(EnumParaStr(cstICMSSN), QStringLiteral("90"));
    QCOMPARE(EnumParaStr(inNaoContribuinte), QStringLiteral("9"));
}

// Unit codes have two digits, such as "05", so "1" must not be accepted as a short form.
void TstChaveCTe::conversorCodigoDesconhecido_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("vazio") << "";
    QTest::newRow("posicao -1 da lista de unidades") << "-1";
    QTest::newRow("codigo sem zero a esquerda") << "1";
    QTest::newRow("texto") << "KG";
}

void TstChaveCTe::conversorCodigoDesconhecido()
{
    QFETCH(QString, texto);
    // Starts as true, so the test fails if the converter leaves the flag alone. Unknown text still
    // returns a usable member, uM3, and only the flag tells it from a real match.
    bool ok = true;
    QCOMPARE(StrParaEnum<TUnidMed>(ok, texto), uM3);
    QVERIFY(!ok);
}

void TstChaveCTe::conversorIgnoraCaixaEEspacos()
{
    bool ok = false;
    // The code in the table is a capital O; blanks are trimmed and case is ignored.
    QCOMPARE(StrParaEnum<TpcteDirecao>(ok, QStringLiteral(" o ")), drOeste);
    QVERIFY(ok);
    QCOMPARE(StrParaEnum<TpcteTipoPropriedade>(ok, QStringLiteral("t")), tpTerceiro);
    QVERIFY(ok);
    // No service has code 5, so the fallback tsNormal comes back. The flag is still true from the
    // call before and must be cleared.
    QCOMPARE(StrParaEnum<TpcteTipoServico>(ok, QStringLiteral("5")), tsNormal);
    QVERIFY(!ok);
}

QTEST_GUILESS_MAIN(TstChaveCTe)
#include "tst_chavecte.moc"
