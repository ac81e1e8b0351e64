// The certificate picker window and the provider operation that uses it.

#include "tests/assinatura/certificadosteste.h"
#include "dataui/frmselecionacertificado.h"

#include "engine/common/dfessl.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

// Tests the choice at two levels: first the window alone, with made-up certificate data, then
// TDFeSSL with generated certificates and a selector function in place of the window.
class TstSelecionaCertificado : public QObject
{
    Q_OBJECT

    static TDadosCertificado dados(const QString& nome, const QString& serie)
    {
        TDadosCertificado d;
        d.RazaoSocial = nome;
        d.NumeroSerie = serie;
        d.DataVenc = QDateTime::currentDateTime().addYears(1);
        return d;
    }

    // Answers the next modal window with the row `linha` and OK, or Cancel.
    static void responder(int linha, bool confirmar)
    {
        // The values are captured by copy because responder() returns before the timer fires.
        QTimer::singleShot(0, [=] {
            auto* janela = qobject_cast<TfrmSelecionaCertificado*>(QApplication::activeModalWidget());
            QVERIFY(janela);
            QCOMPARE(janela->windowTitle(), QStringLiteral("Selecione um Certificado"));
            // The row is selected even when the answer is Cancel, so the empty result proves that
            // a selection alone is not enough.
            janela->Lista()->setCurrentItem(janela->Lista()->topLevelItem(linha));
            if (confirmar)
                janela->accept();
            else
                janela->reject();
        });
    }

private slots:
    void escolheOuCancela()
    {
        const QList<TDadosCertificado> lista{dados(QStringLiteral("EMPRESA A"), QStringLiteral("0A01")),
                                             dados(QStringLiteral("EMPRESA B"), QStringLiteral("0B02"))};
        // Must be queued before the modal call, which blocks until answered. Rows count from 0, so
        // row 1 is EMPRESA B with serial 0B02.
        responder(1, true);
        QCOMPARE(SelecionarCertificadoNaJanela(lista), QStringLiteral("0B02"));
        responder(1, false);
        QCOMPARE(SelecionarCertificadoNaJanela(lista), QString());
    }

    void provedorCarregaOEscolhido()
    {
        QTemporaryDir dir;
        const CertificadosTeste c = GerarCertificadosTeste(dir.path());
        QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
        TDFeSSL ssl;
        ssl.setSSLCryptLib(cryWinCrypt);
        ssl.setSenha(c.senha);
        ssl.setPastaCertificados(c.pasta);
        QStringList oferecidos;
        // The selector is set on the class, not on this object, and this one refers to a local
        // list. It must therefore be replaced before the function ends.
        TDFeSSL::DefinirSeletorCertificados([&](const QList<TDadosCertificado>& lista) {
            for (const auto& d : lista)
                oferecidos << d.NumeroSerie;
            return QStringLiteral("0D0D01");
        });
        // The serial returned by the selector has to come back to the caller, become the
        // configured serial and lead to that certificate being loaded.
        QCOMPARE(ssl.SelecionarCertificado(), QStringLiteral("0D0D01"));
        QVERIFY(oferecidos.contains(QStringLiteral("1A2B3C")));
        QCOMPARE(ssl.NumeroSerie(), QStringLiteral("0D0D01"));
        QVERIFY(ssl.CertificadoCarregado());
        QCOMPARE(ssl.CertNumeroSerie(), QStringLiteral("0D0D01"));

        // Cancelled: nothing loaded, the setting stays.
        TDFeSSL::DefinirSeletorCertificados([](const QList<TDadosCertificado>&) { return QString(); });
        QCOMPARE(ssl.SelecionarCertificado(), QString());
        // The certificate loaded by the first selection must be gone as well.
        QVERIFY(!ssl.CertificadoCarregado());
        QCOMPARE(ssl.NumeroSerie(), QStringLiteral("0D0D01"));
        // Removes the test selector, so that later code in the process does not inherit it.
        TDFeSSL::DefinirSeletorCertificados({});
    }
};

QTEST_MAIN(TstSelecionaCertificado)
#include "tst_selecionacertificado.moc"
