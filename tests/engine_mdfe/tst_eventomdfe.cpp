// MDF-e events: the request of every type, signed and checked against the
// published schemas; the readers of the answers; the event service with the
// authority's answer played through OnTransmit.

#include "tests/assinatura/certificadosteste.h"
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/common/engineerror.h"
#include "engine/mdfe/eventomdfe.h"
#include "common/func.h"
#include "engine/mdfe/mdfeenvevento.h"
#include "engine/mdfe/retornoeventomdfe.h"
#include "engine/common/validacaoschema.h"

#include <QFile>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kSchemas = PastasTeste::Schemas() + QStringLiteral("/SchemasMDFe");
const QString kProtocolo = QStringLiteral("935250000012345");
// kChaveCompleto is defined earlier in this translation unit, through the header, so it already
// has its value when this constant copies it at static initialisation.
const QString kChave = MDFeFixtures::kChaveCompleto;

// The authority's answer to one event: registered (135) or refused.
QString RetEvento(int cStat, const QString& xMotivo, const QString& chave = kChave)
{
    // Only status, reason and key vary: the type stays 110112, the sequence 1 and the protocol
    // 935250000099999, whatever event was sent. The three-argument arg() substitutes in one pass,
    // so a percent sign inside xMotivo is not taken as a placeholder.
    return QStringLiteral("<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                          "<infEvento Id=\"ID935250000099999\"><tpAmb>2</tpAmb><verAplic>RS20261214</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>%2</xMotivo><chMDFe>%3</chMDFe>"
                          "<tpEvento>110112</tpEvento><xEvento>Encerramento</xEvento><nSeqEvento>1</nSeqEvento>"
                          "<dhRegEvento>2026-12-14T10:00:00-03:00</dhRegEvento><nProt>935250000099999</nProt>"
                          "</infEvento></retEventoMDFe>")
        .arg(QString::number(cStat), xMotivo, chave);
}

// Wraps an answer in the SOAP 1.2 reply of the event service. The payload is inserted unescaped
// and brings its own default namespace, which overrides the one of mdfeRecepcaoEventoResult.
QString Envelope(const QString& resultado)
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                          "<mdfeRecepcaoEventoResult "
                          "xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento\">%1"
                          "</mdfeRecepcaoEventoResult></soap:Body></soap:Envelope>")
        .arg(resultado);
}

// Base event of the tests, complete as a closing; other types start from it and overwrite what
// differs. Without porTerceiro the CNPJ stays empty, and the requests are then expected to carry
// the issuer's CNPJ, digits 7 to 20 of kChave. With it, a CNPJ other than the issuer's is given.
TInfEventoMDFe Encerramento(bool porTerceiro)
{
    TInfEventoMDFe e;
    e.chMDFe = kChave;
    e.tpEvento = TTipoEventoMDFe::teEncerramento;
    e.nSeqEvento = 1;
    e.dhEvento = QDateTime(QDate(2026, 12, 14), QTime(9, 30), QTimeZone(-3 * 3600));
    e.detEvento.nProt = kProtocolo;
    e.detEvento.dtEnc = QDate(2026, 12, 14);
    e.detEvento.cUF = 35;
    e.detEvento.cMun = 3550308;
    e.detEvento.indEncPorTerceiro = porTerceiro;
    if (porTerceiro)
        e.CNPJ = QStringLiteral("12345678000195");
    return e;
}

} // namespace

// Qt Test runs the private slots in declaration order, after initTestCase; preparar stands outside
// them and is therefore a helper, not a test. Certificates and service table are created once and
// shared, while tests that need an engine build their own. m_dir deletes the files when the object
// is destroyed.
class TstEventoMDFe : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CertificadosTeste m_c;
    QString m_tabela;

    // Needs m_tabela and m_c, which initTestCase fills. The two general save switches are off and
    // setSalvarEvento is on, so servicoRegistraEArquiva can expect a file for the event. The
    // environment is not set here: the table has only _H sections, so finding an address depends
    // on the engine's default.
    void preparar(TMDFeEngine& motor)
    {
        auto& conf = motor.Configuracoes();
        conf.Geral().setSSLLib(libWinCrypt);
        conf.Geral().setSalvar(false);
        conf.Arquivos().setIniServicos(m_tabela);
        conf.Arquivos().setPathSchemas(kSchemas);
        conf.Arquivos().setPathSalvar(m_dir.filePath(QStringLiteral("docs")));
        conf.Arquivos().setSalvar(false);
        conf.Arquivos().setSalvarEvento(true);
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.Certificados().setArquivoPFX(m_c.a1);
        conf.Certificados().setSenha(m_c.senha);
    }

private slots:
    // A failed check here makes Qt Test skip the test functions. The directory is checked first
    // because certificates and table are written into it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = GerarCertificadosTeste(m_dir.path());
        QVERIFY2(m_c.erro.isEmpty(), qPrintable(m_c.erro));
        m_tabela = m_dir.filePath(QStringLiteral("MDFeServicos.ini"));
        QFile f(m_tabela);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The SP section has no address, only Usar naming the SVRS section, so UF SP leads to the
        // address servicoRegistraEArquiva expects. The file is flushed and closed when f goes out
        // of scope, before a test reads it.
        f.write("[MDFe_SP_H]\nUsar=MDFe_SVRS_H\n[MDFe_SVRS_H]\n"
                "MDFeRecepcaoEvento_3.00=https://svrs.exemplo/mdfe/evento\n");
    }

    // Each type, signed, passes the envelope and detail schemas.
    void pedidoAssinadoValido_data()
    {
        // caso selects the branch in the test function, detalhe is the start of the type's detail
        // element and autor is the tag expected for the sender. Rows 1 and 2 share the closing and
        // differ only in the third-party data.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("detalhe");
        QTest::addColumn<QString>("autor");
        QTest::newRow("cancelamento") << 0 << "<evCancMDFe><descEvento>Cancelamento</descEvento>"
                                      << "<CNPJ>11222333000181</CNPJ>";
        QTest::newRow("encerramento pelo emitente") << 1 << "<evEncMDFe><descEvento>Encerramento</descEvento>"
                                                    << "<CNPJ>11222333000181</CNPJ>";
        QTest::newRow("encerramento por terceiro") << 2 << "<evEncMDFe><descEvento>Encerramento</descEvento>"
                                                   << "<CNPJ>12345678000195</CNPJ>";
        QTest::newRow("inclusão de condutor")
            << 3 << "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento>" << "<CPF>11144477735</CPF>";
        QTest::newRow("inclusão de DF-e") << 4 << "<evIncDFeMDFe><descEvento>Inclusao DF-e</descEvento>"
                                          << "<CNPJ>11222333000181</CNPJ>";
        QTest::newRow("pagamento da operação")
            << 5 << "<evPagtoOperMDFe><descEvento>Pagamento Operacao MDF-e</descEvento>"
            << "<CNPJ>11222333000181</CNPJ>";
        QTest::newRow("confirmação do serviço")
            << 6 << "<evConfirmaServMDFe><descEvento>Confirmacao Servico Transporte</descEvento>"
            << "<CNPJ>11222333000181</CNPJ>";
        QTest::newRow("alteração do pagamento")
            << 7 << "<evAlteracaoPagtoServMDFe><descEvento>Alteracao Pagamento Servico MDFe</descEvento>"
            << "<CNPJ>11222333000181</CNPJ>";
    }

    void pedidoAssinadoValido()
    {
        QFETCH(int, caso);
        QFETCH(QString, detalhe);
        QFETCH(QString, autor);
        TMDFeEngine motor;
        preparar(motor);

        TEventoMDFe eventos;
        TInfEventoMDFe& e = eventos.Evento.New().InfEvento;
        e = Encerramento(caso == 2);
        // Cases 1 and 2 reach default and keep the closing event as built. The others change the
        // type and, where needed, add fields; key, date, sequence and protocol stay the same.
        switch (caso) {
        case 0:
            e.tpEvento = TTipoEventoMDFe::teCancelamento;
            e.detEvento.xJust = QStringLiteral("Manifesto emitido com o veiculo errado");
            break;
        case 3:
            e.tpEvento = TTipoEventoMDFe::teInclusaoCondutor;
            // The CNPJ field takes either document: this 11-digit value is expected in the request
            // as a CPF element, as the row's autor says.
            e.CNPJ = MDFeFixtures::kCpfCondutor;
            e.detEvento.condutor.xNome = QStringLiteral("José da Silva");
            e.detEvento.condutor.CPF = MDFeFixtures::kCpfCondutor;
            break;
        // The braces give doc a scope of its own; without them the later case labels would jump
        // over its initialisation, which C++ rejects.
        case 4: {
            e.tpEvento = TTipoEventoMDFe::teInclusaoDFe;
            e.detEvento.cMunCarrega = 3550308;
            e.detEvento.xMunCarrega = QStringLiteral("São Paulo");
            TInfDocEventoMDFe& doc = e.detEvento.infDoc.New();
            doc.cMunDescarga = 4106902;
            doc.xMunDescarga = QStringLiteral("Curitiba");
            doc.chNFe = MDFeFixtures::kChaveNFe1;
            break;
        }
        case 5:
            e.tpEvento = TTipoEventoMDFe::tePagamentoOperacao;
            e.detEvento.infViagens = {1, 1};
            // Taken from the full manifest so that both payment shapes, in instalments and in
            // cash, go through the event schema.
            e.detEvento.infPag = MDFeFixtures::MDFeCompleto().infModal.rodo.infANTT.infPag;
            break;
        case 6:
            e.tpEvento = TTipoEventoMDFe::teConfirmaServMDFe;
            break;
        case 7:
            e.tpEvento = TTipoEventoMDFe::teAlteracaoPagtoServMDFe;
            e.detEvento.infPag = MDFeFixtures::MDFeCompleto().infModal.rodo.infANTT.infPag;
            break;
        default:
            break;
        }
        QVERIFY2(eventos.GerarXML(), qPrintable(eventos.ListaDeAlertas().join(u'\n')));
        const QString xml = eventos.Xml();
        QVERIFY2(xml.contains(detalhe), qPrintable(xml));
        // The Id joins ID, the six-digit type, the 44-digit key and the two-digit sequence: a
        // closing gives ID110112, the key and 01. Searching for one long string also fixes the
        // order of the elements up to dhEvento.
        QVERIFY(xml.contains(QStringLiteral("<infEvento Id=\"ID") + EnumParaStr(e.tpEvento) + kChave
                             + QStringLiteral("01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>") + autor
                             + QStringLiteral("<chMDFe>") + kChave
                             + QStringLiteral("</chMDFe><dhEvento>2026-12-14T09:30:00-03:00</dhEvento>")));
        // Only a third party closing the manifest says so.
        QCOMPARE(xml.contains(QLatin1String("<indEncPorTerceiro>1</indEncPorTerceiro>")), caso == 2);

        // The declaration is added before signing, so the text validated below is exactly what
        // Assinar returned.
        const QString assinado = motor.SSL().Assinar(TDFeEngine::ComDeclaracaoUtf8(xml), QStringLiteral("eventoMDFe"),
                                                     QStringLiteral("infEvento"));
        QString erro;
        QVERIFY2(ValidacaoSchema::ValidarPorRaiz(assinado, kSchemas, erro), qPrintable(erro));
    }

    void idSequenciaEChaveInvalida()
    {
        TEventoMDFe eventos;
        TInfEventoMDFe& e = eventos.Evento.New().InfEvento;
        e = Encerramento(false);
        e.nSeqEvento = 7;
        QVERIFY(eventos.GerarXML());
        // Sequence 7 is padded to 07 in the Id but stays 7 in its element. GerarXML writes the Id
        // back into the item, which is why it can be read through e.
        QCOMPARE(e.Id, QStringLiteral("ID110112") + kChave + QStringLiteral("07"));
        QVERIFY(eventos.Xml().contains(QLatin1String("<nSeqEvento>7</nSeqEvento>")));

        // A wrong check digit.
        e.chMDFe = kChave.left(43) + (kChave.endsWith(u'0') ? u'1' : u'0');
        // kChave ends in 9, so the replacement digit is 0 and only the check digit is wrong.
        // Generation then returns false and the reason is found in ListaDeAlertas, not in an
        // exception.
        QVERIFY(!eventos.GerarXML());
        QVERIFY2(eventos.ListaDeAlertas().join(u'\n').contains(QStringLiteral("Chave de MDF-e inválida")),
                 qPrintable(eventos.ListaDeAlertas().join(u'\n')));
    }

    // Reads a lone retEventoMDFe, without the SOAP envelope. Status and application version stand
    // inside its infEvento, yet they are expected on r itself, with the event as the single item
    // of retEvento.
    void leituraDoRetorno()
    {
        TRetEventoMDFe r;
        QString erro;
        QVERIFY(r.LerXml(RetEvento(135, QStringLiteral("Evento registrado e vinculado a MDF-e")), erro));
        QCOMPARE(r.versao, QStringLiteral("3.00"));
        QCOMPARE(r.cStat, 135);
        QCOMPARE(r.verAplic, QStringLiteral("RS20261214"));
        QCOMPARE(r.retEvento.Count(), 1);
        const TRetInfEventoMDFe& item = r.retEvento.Items(0);
        QCOMPARE(item.chMDFe, kChave);
        QCOMPARE(item.tpEvento, TTipoEventoMDFe::teEncerramento);
        QCOMPARE(item.nProt, QStringLiteral("935250000099999"));
        QCOMPARE(item.dhRegEvento, QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone(-3 * 3600)));
        // The text breaks off inside an element and is not well-formed XML: LerXml returns false
        // and puts the reason in erro.
        QVERIFY(!r.LerXml(QStringLiteral("<retEventoMDFe><cStat>"), erro));
        QVERIFY(erro.startsWith(QStringLiteral("Resposta inválida")));
    }

    // The events a situation answer carries, with their details and answers.
    void leituraDosEventosDaSituacao()
    {
        // Template of one processed event: %1 is the key, %2 the sequence, %3 the type, %4 the
        // detail and %5 the answer. The Id starts with 110112 even for the 110114 event, so the
        // type checked below has to come from tpEvento.
        const QString evento = QStringLiteral(
            "<procEventoMDFe versao=\"3.00\"><eventoMDFe versao=\"3.00\"><infEvento Id=\"ID110112%1%2\">"
            "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CPF>11144477735</CPF><chMDFe>%1</chMDFe>"
            "<dhEvento>2026-12-14T09:30:00-03:00</dhEvento><tpEvento>%3</tpEvento><nSeqEvento>%2</nSeqEvento>"
            "<detEvento versaoEvento=\"3.00\">%4</detEvento></infEvento>"
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#x\">"
            "<DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
            "</Signature></eventoMDFe>%5</procEventoMDFe>");
        // Each detail is completed by its own arg() call first, then the five-argument arg() fills
        // the template in one pass. The situation's own cStat is 132, so the 135 checked later can
        // only come from an event's answer.
        const QString situacao =
            QStringLiteral("<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                           "<tpAmb>2</tpAmb><cStat>132</cStat><xMotivo>Encerrado</xMotivo>")
            + evento.arg(kChave, QStringLiteral("1"), QStringLiteral("110114"),
                         QStringLiteral("<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento>"
                                        "<nProt>%1</nProt><condutor><xNome>Ana</xNome><CPF>11144477735</CPF>"
                                        "</condutor></evIncCondutorMDFe>")
                             .arg(kProtocolo),
                         RetEvento(135, QStringLiteral("Registrado")))
            + evento.arg(kChave, QStringLiteral("2"), QStringLiteral("110112"),
                         QStringLiteral("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>%1</nProt>"
                                        "<dtEnc>2026-12-14</dtEnc><cUF>35</cUF><cMun>3550308</cMun>"
                                        "<indEncPorTerceiro>1</indEncPorTerceiro></evEncMDFe>")
                             .arg(kProtocolo),
                         RetEvento(135, QStringLiteral("Registrado")))
            + QStringLiteral("</retConsSitMDFe>");

        TColecao<TProcEventoMDFe> lista;
        QString erro;
        QVERIFY2(TProcEventoMDFe::LerTodos(situacao, lista, erro), qPrintable(erro));
        QCOMPARE(lista.Count(), 2);
        const TInfEventoMDFe& condutor = lista[0].evento.InfEvento;
        QCOMPARE(condutor.tpEvento, TTipoEventoMDFe::teInclusaoCondutor);
        // The reader puts the sender's CPF into the same CNPJ field the writer takes it from.
        QCOMPARE(condutor.CNPJ, QStringLiteral("11144477735"));
        QCOMPARE(condutor.detEvento.condutor.xNome, QStringLiteral("Ana"));
        QCOMPARE(lista[0].evento.signature.DigestValue, QStringLiteral("ZGlnZXN0"));
        const TInfEventoMDFe& enc = lista[1].evento.InfEvento;
        QCOMPARE(enc.tpEvento, TTipoEventoMDFe::teEncerramento);
        QCOMPARE(enc.nSeqEvento, 2);
        QCOMPARE(enc.detEvento.nProt, kProtocolo);
        QCOMPARE(enc.detEvento.dtEnc, QDate(2026, 12, 14));
        QCOMPARE(enc.detEvento.cMun, 3550308);
        QVERIFY(enc.detEvento.indEncPorTerceiro);
        QCOMPARE(lista[1].retEventoMDFe.cStat, 135);
        QCOMPARE(lista[1].retEventoMDFe.retEvento.Items(0).nProt, QStringLiteral("935250000099999"));
    }

    // Runs the whole path: generate, sign, transmit through OnTransmit, read the answer and file
    // the processed event. The service works on the caller's eventos, so the results are looked up
    // there as well as in resposta.
    void servicoRegistraEArquiva()
    {
        TMDFeEngine motor;
        preparar(motor);
        QStringList log;
        motor.OnGerarLog = [&](const QString& m, bool&) { log << m; };
        TEventoMDFe eventos;
        eventos.Evento.New().InfEvento = Encerramento(false);
        TMDFeEnvEvento servico(motor, eventos);

        QString envelope;
        // The hook plays the network: e is the envelope sent, while r, http and interno carry the
        // outcome back. A failed QCOMPARE returns only from the lambda and leaves those three
        // unassigned, and the test goes on to check resposta.
        motor.OnTransmit = [&](const QString& e, const QString& url, const QString& acao, const QString&, QString& r,
                               int& http, int& interno) {
            envelope = e;
            QCOMPARE(url, QStringLiteral("https://svrs.exemplo/mdfe/evento"));
            QCOMPARE(acao, QStringLiteral(
                               "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento/mdfeRecepcaoEvento"));
            http = 200;
            interno = 0;
            r = Envelope(RetEvento(135, QStringLiteral("Evento registrado e vinculado a MDF-e")));
        };
        // The number passed here is expected back as idLote.
        const RespostaEventoMDFe resposta = servico.Executar({1});
        QVERIFY(resposta.ok);

        // The normal header travels with the signed request.
        QVERIFY2(envelope.contains(QLatin1String("<mdfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/"
                                                 "MDFeRecepcaoEvento\"><cUF>35</cUF><versaoDados>3.00</versaoDados>"
                                                 "</mdfeCabecMsg>")),
                 qPrintable(envelope));
        QVERIFY(envelope.contains(QLatin1String("<mdfeDadosMsg")));
        QVERIFY(envelope.contains(QLatin1String("<SignatureValue>")));

        const TItemEventoMDFe& item = eventos.Evento.Items(0);
        QCOMPARE(item.InfEvento.Id, QStringLiteral("ID110112") + kChave + QStringLiteral("01"));
        QCOMPARE(resposta.cStat, 135);
        QCOMPARE(item.RetInfEvento.cStat, 135);
        QCOMPARE(item.RetInfEvento.nProt, QStringLiteral("935250000099999"));
        QCOMPARE(eventos.idLote, 1);

        // The processed event is valid and filed under the event's Id.
        QString erro;
        QVERIFY2(ValidacaoSchema::Validar(item.RetInfEvento.XML, kSchemas + QStringLiteral("/procEventoMDFe_v3.00.xsd"),
                                          erro),
                 qPrintable(erro + u'\n' + item.RetInfEvento.XML));
        // SomenteDigitos drops the letters ID, so the name has 6 type digits, 44 key digits and 2
        // sequence digits, 52 in all, before the suffix.
        QVERIFY(item.RetInfEvento.NomeArquivo.endsWith(QLatin1Char('/') + Func::SomenteDigitos(item.InfEvento.Id)
                                                       + QStringLiteral("-procEventoMDFe.xml")));
        QFile arquivo(item.RetInfEvento.NomeArquivo);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(arquivo.readAll()), item.RetInfEvento.XML);
        QCOMPARE(resposta.EventoRetorno.retEvento.Items(0).NomeArquivo, item.RetInfEvento.NomeArquivo);

        // value(0) returns an empty string when no message matches, so the check below fails
        // instead of reading past the list. The comparison stops at Recebimento, leaving the time
        // after it unchecked.
        const QString resumo = log.filter(QStringLiteral("Versão Layout:")).value(0);
        QVERIFY2(resumo.startsWith(QStringLiteral("Versão Layout: 3.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: "
                                                 "RS20261214 \r\nStatus Código: 135 \r\nStatus Descrição: Evento "
                                                 "registrado e vinculado a MDF-e \r\nRecebimento: ")),
                 qPrintable(resumo));
    }

    // A refusal by the authority is an ordinary result, not an exception: HTTP succeeds with 200,
    // ok is false, and status and reason come back in resposta. XML and NomeArquivo stay empty
    // because the event was not registered.
    void servicoRecusadoNaoArquiva()
    {
        TMDFeEngine motor;
        preparar(motor);
        TEventoMDFe eventos;
        eventos.Evento.New().InfEvento = Encerramento(false);
        TMDFeEnvEvento servico(motor, eventos);
        motor.OnTransmit = [](const QString&, const QString&, const QString&, const QString&, QString& r, int& http,
                              int& interno) {
            http = 200;
            interno = 0;
            r = Envelope(RetEvento(631, QStringLiteral("Rejeicao: Duplicidade de evento")));
        };
        const RespostaEventoMDFe resposta = servico.Executar({});
        QVERIFY(!resposta.ok);
        QCOMPARE(resposta.cStat, 631);
        QCOMPARE(resposta.Msg, QStringLiteral("Rejeicao: Duplicidade de evento"));
        QVERIFY(eventos.Evento.Items(0).RetInfEvento.XML.isEmpty());
        QVERIFY(eventos.Evento.Items(0).RetInfEvento.NomeArquivo.isEmpty());
    }

    // A request the schemas refuse never leaves.
    void pedidoInvalidoNaoSai()
    {
        TMDFeEngine motor;
        preparar(motor);
        TEventoMDFe eventos;
        TInfEventoMDFe& e = eventos.Evento.New().InfEvento;
        e = Encerramento(false);
        e.tpEvento = TTipoEventoMDFe::teCancelamento;
        // Five characters are too few for xJust in the cancellation schema; the rest matches the
        // valid cancellation of pedidoAssinadoValido.
        e.detEvento.xJust = QStringLiteral("curta");
        TMDFeEnvEvento servico(motor, eventos);
        bool enviado = false;
        motor.OnTransmit = [&](const QString&, const QString&, const QString&, const QString&, QString&, int&, int&) {
            enviado = true;
        };
        // Unlike a refusal, a validation failure throws EngineError. If Executar returned
        // normally, QFAIL would end the test; the flag checked after the block shows that the
        // transmit hook was not reached.
        try {
            servico.Executar({});
            QFAIL("enviou um evento inválido");
        } catch (const EngineError& erro) {
            QVERIFY2(erro.mensagem().startsWith(QStringLiteral("Falha na validação dos dados do Evento: ")),
                     qPrintable(erro.mensagem()));
        }
        QVERIFY(!enviado);
    }
};

// QTEST_GUILESS_MAIN starts a QCoreApplication, so no display is needed. The moc include has to
// stay in this source because the class with Q_OBJECT is declared here.
QTEST_GUILESS_MAIN(TstEventoMDFe)
#include "tst_eventomdfe.moc"
