// The services about an issued CT-e, with the authority's answers played
// through OnTransmit: an event completed from the loaded document, signed,
// validated, sent and filed; the situation query of a cancelled document;
// the voiding of numbers.

#include "tests/support/bancoteste.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/engineerror.h"
#include "common/func.h"
#include "engine/cte/eventocte.h"

#include <QTemporaryDir>
#include <QtTest>

// Runs the CT-e engine without a network: a lambda set as OnTransmit receives the finished request
// and writes back the answer and status. initTestCase first creates the certificates and the
// service table, which the tests share. A test then builds its own engine and calls preparar,
// which leaves one signed document at index 0 for the event and query calls to work on. The checks
// follow a call from the request it built, through the fields read from the answer, to the file
// written in the temporary folder.
class TstEvento : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once by initTestCase and read by preparar, so an engine can be prepared only after
    // that slot has passed. The same holds for the table path below.
    CertificadosTeste m_c;
    QString m_tabela;

    // Configures the engine first and loads the document last, because Assinar needs the
    // certificate, schema folder and service table already set. A test that needs other settings
    // changes them after this call, as inutilizacao does with saving.
    void preparar(TCTeEngine& motor)
    {
        auto& conf = motor.Configuracoes();
        conf.Geral().setSSLLib(libWinCrypt);
        conf.Geral().setVersaoDF(ve300);
        conf.Geral().setSalvar(false);
        conf.Arquivos().setIniServicos(m_tabela);
        conf.Arquivos().setPathSchemas(PastasTeste::Schemas() + QStringLiteral("/SchemasCTe"));
        conf.Arquivos().setPathSalvar(m_dir.filePath(QStringLiteral("docs")));
        // General saving is off while event saving, on the next line, is on. The cancellation test
        // can therefore find its processed event on disk although ordinary files are not kept.
        conf.Arquivos().setSalvar(false);
        conf.Arquivos().setSalvarEvento(true);
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.Certificados().setArquivoPFX(m_c.a1);
        conf.Certificados().setSenha(m_c.senha);
        // The authorised document the event is about.
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeCompleto(ve300);
        // Signing fills signature.DigestValue, which situacaoDeDocumentoCancelado later sends back
        // as the authority's digest. The protocol is written afterwards by hand, standing in for a
        // real send.
        item.Assinar();
        // This number has to reach the event by itself: cancelamentoAceito leaves detEvento.nProt
        // unset and expects to find this value there after sending.
        item.CTe().procCTe.nProt = QStringLiteral("135240000012345");
        item.CTe().procCTe.cStat = 100;
    }

private slots:
    // QtTest runs this slot before the tests and skips them all if it fails, so they can rely on
    // the folder, the certificates and the table being there.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        m_tabela = m_dir.filePath(QStringLiteral("CTeServicos.ini"));
        QFile f(m_tabela);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The section name carries the SP that preparar sets as UF, and the 3.00 in the keys
        // matches ve300. QFile flushes and closes when f leaves scope, so the table is complete on
        // disk before a test reads it.
        f.write("[CTe_SP_H]\nRecepcaoEvento_3.00=https://sp.exemplo/evento\nURL-QRCode=https://sp.exemplo/qrcode\n"
                "CTeConsultaProtocolo_3.00=https://sp.exemplo/consulta\n"
                "CTeInutilizacao_3.00=https://sp.exemplo/inutilizacao\n");
    }

    // Sets only the type, time and justification of the event; the key, protocol, sequence and Id
    // are left for EnviarEvento to fill in. The evento reference points into the engine's own
    // list, which is why those values can be read from it after the call.
    void cancelamentoAceito()
    {
        TCTeEngine motor;
        preparar(motor);
        const QString chave = motor.Conhecimentos().Items(0).NumID();
        TInfEvento& evento = motor.EventoCTe().Evento.New().InfEvento;
        evento.tpEvento = teCancelamento;
        evento.dhEvento = QDateTime::currentDateTime();
        evento.detEvento.xJust = QStringLiteral("Emitido com dados errados do tomador");

        QString envelope;
        // The first four parameters describe the request and the last three are outputs: answer
        // text, HTTP status and internal error code. A failed QCOMPARE in here returns from the
        // lambda alone, before the answer is written, and the test function itself goes on.
        motor.OnTransmit = [&](const QString& e, const QString& url, const QString& acao, const QString&, QString& r,
                               int& http, int& interno) {
            envelope = e;
            QCOMPARE(url, QStringLiteral("https://sp.exemplo/evento"));
            QCOMPARE(acao,
                     QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoEvento/cteRecepcaoEvento"));
            http = 200;
            interno = 0;
            r = QStringLiteral(
                    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                    "<cteRecepcaoEventoResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoEvento\">"
                    "<retEventoCTe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento>"
                    "<tpAmb>2</tpAmb><verAplic>SP-1</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
                    "<xMotivo>Evento registrado e vinculado ao CT-e</xMotivo><chCTe>%1</chCTe>"
                    "<tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento>"
                    "<dhRegEvento>2026-12-14T10:00:00-03:00</dhRegEvento><nProt>135240000099999</nProt>"
                    "</infEvento></retEventoCTe></cteRecepcaoEventoResult></soap:Body></soap:Envelope>")
                    .arg(chave);
        };
        QVERIFY(motor.EnviarEvento(1));

        // Completed from the document, sequence 1, Id copied back.
        QCOMPARE(evento.chCTe, chave);
        QCOMPARE(evento.detEvento.nProt, QStringLiteral("135240000012345"));
        QCOMPARE(evento.nSeqEvento, 1);
        // The Id is the letters ID, the event type 110111, the document's key and the sequence in
        // two digits, so sequence 1 ends it with 01.
        QCOMPARE(evento.Id, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
        // The event envelope: declaration, no header, the signed request.
        QVERIFY(envelope.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope")));
        QVERIFY(!envelope.contains(QLatin1String("Header")));
        QVERIFY(envelope.contains(QLatin1String("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));

        // The same 135 is checked in two places: in the service's last answer and in the result
        // stored beside the event, which is the one that also holds the protocol, the XML and the
        // file name.
        const auto& servico = motor.WebServices().EnvEvento().UltimaResposta();
        QCOMPARE(servico.cStat, 135);
        const TRetInfEvento& resposta = motor.EventoCTe().Evento.Items(0).RetInfEvento;
        QCOMPARE(resposta.nProt, QStringLiteral("135240000099999"));
        QCOMPARE(resposta.cStat, 135);
        // The processed event is valid and filed under the event's Id.
        QVERIFY(resposta.NomeArquivo.endsWith(Func::SomenteDigitos(evento.Id) + QStringLiteral("-procEventoCTe.xml")));
        QCOMPARE(lerArquivo(resposta.NomeArquivo), resposta.XML);
        QVERIFY(resposta.XML.contains(QLatin1String("<procEventoCTe versao=\"3.00\"")));
    }

    // A refusal reaches the caller as an EngineError whose message is the authority's xMotivo
    // unchanged. The parsed answer outlives the exception, so the status 220 can still be read
    // from the service afterwards.
    void eventoRecusado()
    {
        TCTeEngine motor;
        preparar(motor);
        TInfEvento& evento = motor.EventoCTe().Evento.New().InfEvento;
        evento.tpEvento = teCancelamento;
        evento.dhEvento = QDateTime::currentDateTime();
        evento.detEvento.xJust = QStringLiteral("Emitido com dados errados do tomador");
        motor.OnTransmit = [](const QString&, const QString&, const QString&, const QString&, QString& r, int& http,
                              int& interno) {
            http = 200;
            interno = 0;
            // The result element sits in a bare r element with no SOAP envelope, so this test also
            // depends on the engine finding the result by its own name, whatever surrounds it.
            r = QStringLiteral("<r><cteRecepcaoEventoResult><retEventoCTe versao=\"3.00\" "
                               "xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><tpAmb>2</tpAmb>"
                               "<verAplic>SP-1</verAplic><cOrgao>35</cOrgao><cStat>220</cStat>"
                               "<xMotivo>Rejeicao: CT-e autorizado ha mais de 7 dias</xMotivo></infEvento>"
                               "</retEventoCTe></cteRecepcaoEventoResult></r>");
        };
        try {
            motor.EnviarEvento(1);
            QFAIL("aceitou um evento recusado");
        } catch (const EngineError& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Rejeicao: CT-e autorizado ha mais de 7 dias"));
        }
        QCOMPARE(motor.WebServices().EnvEvento().UltimaResposta().cStat, 220);
    }

    // The answer holds three statuses: 101 for the query, 100 in the authorisation protocol and
    // 135 in the cancellation event. The checks below fix which one ends up where: the service
    // reports the cancellation, while the loaded document goes on holding 100.
    void situacaoDeDocumentoCancelado()
    {
        TCTeEngine motor;
        preparar(motor);
        Conhecimento& item = motor.Conhecimentos().Items(0);
        const QString chave = item.NumID();
        // The authority writes the digest in its own letter case.
        const QString digest = item.CTe().signature.DigestValue.toLower();
        QString envelope;
        motor.OnTransmit = [&](const QString& e, const QString&, const QString&, const QString&, QString& r, int& http,
                               int& interno) {
            envelope = e;
            http = 200;
            interno = 0;
            r = QStringLiteral(
                    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                    "<cteConsultaCTResult><retConsSitCTe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                    "<tpAmb>2</tpAmb><verAplic>SP-1</verAplic><cStat>101</cStat><xMotivo>Cancelamento de CT-e "
                    "homologado</xMotivo><cUF>35</cUF><protCTe versao=\"3.00\"><infProt><tpAmb>2</tpAmb>"
                    "<verAplic>SP-1</verAplic><chCTe>%1</chCTe><dhRecbto>2026-12-14T10:00:00-03:00</dhRecbto>"
                    "<nProt>135240000012345</nProt><digVal>%2</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do "
                    "CT-e</xMotivo></infProt></protCTe><procEventoCTe versao=\"3.00\"><eventoCTe versao=\"3.00\">"
                    "<infEvento Id=\"ID110111%101\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
                    "<chCTe>%1</chCTe><dhEvento>2026-12-14T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                    "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\"><evCancCTe><descEvento>Cancelamento"
                    "</descEvento><nProt>135240000012345</nProt><xJust>Emitido com dados errados</xJust></evCancCTe>"
                    "</detEvento></infEvento></eventoCTe><retEventoCTe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
                    "<verAplic>SP-1</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e "
                    "vinculado ao CT-e</xMotivo><chCTe>%1</chCTe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                    "<dhRegEvento>2026-12-14T11:00:05-03:00</dhRegEvento><nProt>135240000099999</nProt></infEvento>"
                    "</retEventoCTe></procEventoCTe></retConsSitCTe></cteConsultaCTResult></soap:Body></soap:Envelope>")
                    .arg(chave, digest);
        };
        // Returns true although digVal is the signed digest turned to lower case, so the
        // comparison with the loaded document must not depend on letter case.
        QVERIFY(motor.Consultar());
        const auto& consulta = motor.WebServices().Consulta().UltimaResposta();
        QVERIFY(envelope.contains(QStringLiteral("<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" "
                                                 "versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>")
                                  + chave));
        QCOMPARE(consulta.cStat, 101);
        // The cancellation's protocol and time, the document keeps its authorisation.
        QCOMPARE(consulta.Protocolo, QStringLiteral("135240000099999"));
        // Of the four times in the answer, the one taken is dhRegEvento, 11:00:05, and not the
        // event's own 11:00:00 or the authorisation's 10:00:00.
        QCOMPARE(consulta.dhRecbto, QDateTime::fromString(QStringLiteral("2026-12-14T11:00:05-03:00"), Qt::ISODate));
        QCOMPARE(item.CTe().procCTe.cStat, 100);
        QVERIFY(item.XMLOriginal().contains(QLatin1String("<cteProc versao=\"3.00\"")));
        // RetCTeDFe gathers the document and its events under one CTeDFe root, and the document
        // has to come first in it.
        QVERIFY(consulta.RetCTeDFe.startsWith(QLatin1String("<CTeDFe><procCTe versao=\"3.00\"><CTe xmlns=")));
    }

    // QtTest takes the rows for inutilizacao from this function because of the _data suffix, and
    // runs the test once for each row.
    void inutilizacao_data()
    {
        QTest::addColumn<int>("cStat");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("homologada") << 102 << true;
        // A range already voided: the processed file is still written.
        QTest::newRow("682") << 682 << false;
    }

    void inutilizacao()
    {
        QFETCH(int, cStat);
        QFETCH(bool, aceita);
        TCTeEngine motor;
        preparar(motor);
        // The test reads the processed file back from disk, so it turns on the saving that
        // preparar switched off.
        motor.Configuracoes().Arquivos().setSalvar(true);
        QString dados;
        motor.OnTransmit = [&](const QString& e, const QString&, const QString&, const QString&, QString& r, int& http,
                               int& interno) {
            dados = e;
            http = 200;
            interno = 0;
            // The status fills both markers, so row 682 also gets the text Motivo 682, which is
            // the error message expected below.
            r = QStringLiteral("<r><cteInutilizacaoCTResult><retInutCTe versao=\"3.00\" "
                               "xmlns=\"http://www.portalfiscal.inf.br/cte\"><infInut><tpAmb>2</tpAmb>"
                               "<verAplic>SP-1</verAplic><cStat>%1</cStat><xMotivo>Motivo %1</xMotivo><cUF>35</cUF>"
                               "<ano>26</ano><CNPJ>11222333000181</CNPJ><mod>57</mod><serie>1</serie>"
                               "<nCTIni>10</nCTIni><nCTFin>12</nCTFin><dhRecbto>2026-12-14T10:00:00-03:00</dhRecbto>"
                               "<nProt>135260000000777</nProt></infInut></retInutCTe></cteInutilizacaoCTResult></r>")
                    .arg(cStat);
        };
        QString erro;
        try {
            // The values are the CNPJ, model 57, series 1, year 26, the first and last numbers, 10
            // and 12, and the justification. The CNPJ is given with punctuation on purpose, since
            // the request has to carry digits only.
            QVERIFY(motor.WebServices().Inutiliza({QStringLiteral("11.222.333/0001-81"), 57, 1, 26, 10, 12,
                                                   QStringLiteral("Numeracao pulada pelo sistema")}));
        } catch (const EngineError& e) {
            erro = e.mensagem();
        }
        QCOMPARE(erro, aceita ? QString() : QStringLiteral("Motivo 682"));
        // From here on both rows meet the same checks: a refusal with 682 throws, yet the
        // protocol, the file name and the processed XML have been stored by then.
        const auto& servico = motor.WebServices().Inutilizacao().UltimaResposta();
        // The Id joins 35 for SP, the 14 digits of the CNPJ, model 57, series 001 and the two
        // numbers padded to nine digits, 000000010 and 000000012. The year is not part of it.
        QVERIFY(dados.contains(QLatin1String("<infInut Id=\"ID351122233300018157001000000010000000012\">")));
        QVERIFY(dados.contains(QLatin1String("<Signature xmlns=")));
        QCOMPARE(servico.Protocolo, QStringLiteral("135260000000777"));
        QVERIFY(servico.NomeArquivo.endsWith(QLatin1String("351122233300018157001000000010000000012-procInutCTe.xml")));
        QCOMPARE(lerArquivo(servico.NomeArquivo), servico.XML_procInutCTe);
        QVERIFY(servico.XML_procInutCTe.contains(QLatin1String("<ProcInutCTe versao=\"3.00\" "
                                                               "xmlns=\"http://www.portalfiscal.inf.br/cte\"><inutCTe")));
    }

    // No OnTransmit is set here, because the three calls must fail on their arguments before
    // anything is sent. They share one engine, so a refused call must not affect the next.
    void inutilizacaoRecusadaAntesDeEnviar()
    {
        TCTeEngine motor;
        preparar(motor);
        // Returns the error text, or an empty string when nothing was thrown. An accepted request
        // therefore fails the comparison with the expected message.
        const auto mensagem = [&](const QString& cnpj, const QString& justificativa) {
            try {
                motor.WebServices().Inutiliza({cnpj, 57, 1, 26, 10, 12, justificativa});
            } catch (const EngineError& e) {
                return e.mensagem();
            }
            return QString();
        };
        // The check digits should be 81, so 00 makes the number invalid. The message quotes it
        // without punctuation, which shows that the digits are extracted before the check.
        QCOMPARE(mensagem(QStringLiteral("11.222.333/0001-00"), QStringLiteral("Numeracao pulada pelo sistema")),
                 QStringLiteral("CNPJ: 11222333000100, inválido."));
        QCOMPARE(mensagem(QStringLiteral("11222333000181"), QStringLiteral("  curta ")),
                 QStringLiteral("A Justificativa para Inutilização de numeração do Conhecimento Eletronico deve ter "
                                "no minimo 15 caracteres"));
        // A missing justification has its own message and must not fall under the minimum of 15
        // characters tested above.
        QCOMPARE(mensagem(QStringLiteral("11222333000181"), QString()),
                 QStringLiteral("Informar uma Justificativa para Inutilização de numeração do Conhecimento "
                                "Eletronico"));
    }

    // The word curta has five letters, too few for the event's validation. The flag shows that the
    // refusal came before the send: had the request gone out first, the callback would have set
    // it.
    void justificativaCurtaNaoSai()
    {
        TCTeEngine motor;
        preparar(motor);
        TInfEvento& evento = motor.EventoCTe().Evento.New().InfEvento;
        evento.tpEvento = teCancelamento;
        evento.dhEvento = QDateTime::currentDateTime();
        evento.detEvento.xJust = QStringLiteral("curta");
        bool transmitiu = false;
        motor.OnTransmit = [&](const QString&, const QString&, const QString&, const QString&, QString&, int&, int&) {
            transmitiu = true;
        };
        try {
            motor.EnviarEvento(1);
            QFAIL("enviou um evento inválido");
        } catch (const EngineError& e) {
            // Only the fixed beginning is compared, so the detail after the colon can change
            // without breaking the test.
            QVERIFY2(e.mensagem().startsWith(QStringLiteral("Falha na validação dos dados do Evento: ")),
                     qPrintable(e.mensagem()));
        }
        QVERIFY(!transmitiu);
    }
};

// Supplies a main function with a QCoreApplication and no GUI. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstEvento)
#include "tst_evento.moc"
