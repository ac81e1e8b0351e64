/*
 * Builds MDF-e manifests in memory for the tests and takes them through three states: filled,
 * signed and authorised. MDFeCompleto returns the unsigned manifest; GerarAssinado runs the
 * writer, fills in signature values and runs it again. SimularAssinatura and then
 * SimularAutorizacao work on the same TMDFe, reading what the step before left there: first
 * infMDFe.Id, then the digest. No certificate or network is involved, so the signature has
 * realistic sizes but does not verify.
 */
#include "tests/engine_mdfe/mdfefixtures.h"
#include "tests/support/pastasteste.h"

#include <QByteArray>
#include <QDir>

namespace MDFeFixtures {

OpcoesXmlMDFe Opcoes()
{
    OpcoesXmlMDFe op;
    op.IdCSRT = 1;
    op.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    return op;
}

// Returns a new object, so a test can alter its copy freely. infMDFe.Id, the signature and the
// protocol are left unset. State, emission month, issuer, series, number, emission type and
// numeric code all go into kChaveCompleto, so changing one of them here means recomputing that
// constant and its check digit.
TMDFe MDFeCompleto()
{
    TMDFe m;
    TIdeMDFe& i = m.ide;
    i.cUF = 35;
    i.tpAmb = taHomologacao;
    i.tpEmit = teTranspCargaPropria;
    i.tpTransp = ttTAC;
    i.serie = 1;
    i.nMDF = 25;
    i.cMDF = 10203040;
    i.modal = mmRodoviario;
    // The offset is fixed at -3 * 3600 = -10800 seconds, so the time reads 14:05 -03:00 whatever
    // the time zone of the machine.
    i.dhEmi = QDateTime(QDate(2025, 1, 10), QTime(14, 5, 0), Qt::OffsetFromUTC, -3 * 3600);
    i.tpEmis = teNormal;
    i.procEmi = peAplicativoContribuinte;
    i.verProc = QStringLiteral("Obrantel 1.0");
    i.UFIni = QStringLiteral("SP");
    i.UFFim = QStringLiteral("PR");
    i.infMunCarrega.New() = {3550308, QStringLiteral("SAO PAULO")};
    i.infMunCarrega.New() = {3509502, QStringLiteral("CAMPINAS")};
    i.infPercurso.New().UFPer = QStringLiteral("SP");
    i.dhIniViagem = QDateTime(QDate(2025, 1, 10), QTime(15, 0, 0), Qt::OffsetFromUTC, -3 * 3600);

    TEmitMDFe& e = m.emit_;
    e.CNPJCPF = kCnpjEmitente;
    e.IE = QStringLiteral("123456789012");
    e.xNome = QStringLiteral("TRANSPORTADORA EXEMPLO LTDA");
    e.xFant = QStringLiteral("EXEMPLO");
    e.enderEmit.xLgr = QStringLiteral("RUA DAS CARGAS");
    e.enderEmit.nro = QStringLiteral("100");
    e.enderEmit.xBairro = QStringLiteral("CENTRO");
    e.enderEmit.cMun = 3550308;
    e.enderEmit.xMun = QStringLiteral("SAO PAULO");
    e.enderEmit.CEP = 1001000;
    e.enderEmit.UF = QStringLiteral("SP");
    e.enderEmit.fone = QStringLiteral("1133334444");

    TRodoMDFe& r = m.infModal.rodo;
    r.RNTRC = QStringLiteral("12345678");
    r.infANTT.RNTRC = r.RNTRC;
    r.infANTT.infCIOT.New() = {QStringLiteral("123456789012"), kCnpjContratante};
    TDispValePed& d = r.infANTT.valePed.disp.New();
    d.CNPJForn = kCnpjFornecedora;
    d.CNPJPg = kCnpjContratante;
    d.nCompra = QStringLiteral("998877");
    d.vValePed = "45.5";
    d.tpValePed = tvTAG;
    r.infANTT.valePed.categCombVeic = QStringLiteral("02");
    r.infANTT.infContratante.New().CNPJCPF = kCnpjContratante;
    // aPrazo points into infPag and is not used after the next New() on it, an order to keep
    // unless the collection is known to leave its elements in place.
    TInfPag& aPrazo = r.infANTT.infPag.New();
    aPrazo.xNome = QStringLiteral("CONTRATANTE EXEMPLO SA");
    aPrazo.CNPJCPF = kCnpjContratante;
    aPrazo.Comp.New() = {cpFrete, 1500, QStringLiteral("FRETE PESO")};
    aPrazo.Comp.New() = {cpValePedagio, "45.5", {}};
    // The contract equals its components, 1500 + 45.5 = 1545.5, and its two instalments, 2 x
    // 772.75 = 1545.5; change them together.
    aPrazo.vContrato = "1545.5";
    aPrazo.indPag = ipPrazo;
    aPrazo.infPrazo.New() = {1, QDate(2025, 2, 10), "772.75"};
    aPrazo.infPrazo.New() = {2, QDate(2025, 3, 10), "772.75"};
    aPrazo.infBanc.codBanco = QStringLiteral("001");
    aPrazo.infBanc.codAgencia = QStringLiteral("1234");
    // The second payment takes the other shape: a CPF instead of a CNPJ, cash without instalments,
    // and a PIX key instead of bank and branch.
    TInfPag& aVista = r.infANTT.infPag.New();
    aVista.CNPJCPF = kCpfProprietario;
    aVista.Comp.New() = {cpOutros, 200, QStringLiteral("DESCARGA")};
    aVista.vContrato = 200;
    aVista.indPag = ipVista;
    aVista.infBanc.PIX = QStringLiteral("pix@exemplo.com.br");

    TVeicTracao& t = r.veicTracao;
    t.cInt = QStringLiteral("7");
    t.placa = QStringLiteral("ABC1D23");
    t.RENAVAM = QStringLiteral("12345678901");
    t.tara = 8000;
    t.capKG = 23000;
    t.capM3 = 90;
    t.prop.CNPJCPF = kCpfProprietario;
    t.prop.RNTRC = QStringLiteral("00012345");
    t.prop.xNome = QStringLiteral("PROPRIETARIO AUTONOMO");
    t.prop.IE = QStringLiteral("ISENTO");
    t.prop.UF = QStringLiteral("SP");
    t.prop.tpProp = tpTACIndependente;
    t.condutor.New() = {QStringLiteral("JOAO MOTORISTA"), kCpfCondutor};
    t.tpRod = trCavaloMecanico;
    t.tpCar = crFechada;
    t.UF = QStringLiteral("SP");
    TVeicReboque& b = r.veicReboque.New();
    b.cInt = QStringLiteral("3");
    b.placa = QStringLiteral("XYZ9A87");
    b.RENAVAM = QStringLiteral("987654321");
    b.tara = 6000;
    b.capKG = 30000;
    b.capM3 = 100;
    b.prop.CNPJCPF = kCnpjContratante;
    b.prop.RNTRC = QStringLiteral("87654321");
    b.prop.xNome = QStringLiteral("LOCADORA DE REBOQUES SA");
    b.prop.IE = QStringLiteral("987654321");
    b.prop.UF = QStringLiteral("PR");
    b.prop.tpProp = tpOutros;
    b.tpCar = crAberta;
    b.UF = QStringLiteral("PR");

    TInfMunDescarga& curitiba = m.infDoc.infMunDescarga.New();
    curitiba.cMunDescarga = 4106902;
    curitiba.xMunDescarga = QStringLiteral("CURITIBA");
    curitiba.infNFe.New().chNFe = kChaveNFe1;
    curitiba.infNFe.New().chNFe = kChaveNFe2;
    TInfMunDescarga& londrina = m.infDoc.infMunDescarga.New();
    londrina.cMunDescarga = 4113700;
    londrina.xMunDescarga = QStringLiteral("LONDRINA");
    londrina.infCTe.New().chCTe = kChaveCTe1;

    TSegMDFe& s = m.seg.New();
    s.infResp = {rmEmitente, kCnpjEmitente};
    s.infSeg = {QStringLiteral("SEGURADORA EXEMPLO"), kCnpjSeguradora};
    s.nApol = QStringLiteral("APOL-2025-1");
    s.aver.New().nAver = QStringLiteral("AVERB0001");

    TProdPred& p = m.prodPred;
    p.tpCarga = caCargaGeral;
    p.xProd = QStringLiteral("PECAS AUTOMOTIVAS");
    p.cEAN = QStringLiteral("7891234567895");
    p.NCM = QStringLiteral("87089990");
    p.infLocalCarrega.CEP = 1001000;
    p.infLocalDescarrega.CEP = 80010000;

    // These counts follow infDoc: one CT-e under Londrina and two NF-e under Curitiba.
    m.tot.qCTe = 1;
    m.tot.qNFe = 2;
    m.tot.vCarga = "25000.5";
    m.tot.cUnid = uKG;
    m.tot.qCarga = "12500.125";

    m.lacres.New().nLacre = QStringLiteral("LACRE-001");
    m.autXML.New().CNPJCPF = kCnpjContratante;
    m.infAdic.infCpl = QStringLiteral("Carga com seguro - entrega em horario comercial");

    m.infRespTec.CNPJ = kCnpjRespTec;
    m.infRespTec.xContato = QStringLiteral("RESPONSAVEL TECNICO");
    m.infRespTec.email = QStringLiteral("suporte@exemplo.com.br");
    m.infRespTec.fone = QStringLiteral("1140040000");
    return m;
}

// Needs infMDFe.Id filled; with an empty Id the reference would be a bare # and the QR code would
// carry no key.
void SimularAssinatura(TMDFe& mdfe)
{
    mdfe.signature.URI = QLatin1Char('#') + mdfe.infMDFe.Id;
    // Constant bytes give repeatable text of real lengths: 20 bytes, the size of a SHA-1 digest,
    // become 28 Base64 characters, and the 256 bytes below, the size of an RSA-2048 signature,
    // become 344.
    mdfe.signature.DigestValue = QString::fromLatin1(QByteArray(20, '\x5a').toBase64());
    mdfe.signature.SignatureValue = QString::fromLatin1(QByteArray(256, '\x33').toBase64());
    mdfe.signature.X509Certificate = QString::fromLatin1(QByteArray(600, '\x44').toBase64());
    mdfe.infMDFeSupl.qrCodMDFe = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=")
                                 + mdfe.infMDFe.Id.mid(4) + QStringLiteral("&tpAmb=2");
}

// Call it after SimularAssinatura, because digVal is copied from the signature's digest and would
// otherwise be empty.
void SimularAutorizacao(TMDFe& mdfe)
{
    TProcMDFe& p = mdfe.procMDFe;
    p.tpAmb = taHomologacao;
    p.verAplic = QStringLiteral("SVRS-MDFe-2025");
    // mid(4) drops the four-character MDFe prefix of the Id and leaves the 44-digit key.
    p.chMDFe = mdfe.infMDFe.Id.mid(4);
    p.dhRecbto = QDateTime(QDate(2025, 1, 10), QTime(14, 6, 30), Qt::OffsetFromUTC, -3 * 3600);
    p.nProt = QStringLiteral("935250000012345");
    p.digVal = mdfe.signature.DigestValue;
    p.cStat = 100;
    p.xMotivo = QStringLiteral("Autorizado o uso do MDF-e");
}

QString GerarAssinado(TMDFe& mdfe, const OpcoesXmlMDFe& opcoes, QStringList* alertas)
{
    TMDFeXmlWriter w(mdfe, opcoes);
    w.GerarXml();
    SimularAssinatura(mdfe);
    // The first pass leaves the Id in mdfe, which the signature needs; this second pass writes the
    // signature and QR code just added. The alerts and the XML returned are taken after it.
    w.GerarXml();
    if (alertas)
        *alertas = w.ListaDeAlertas();
    return w.Xml();
}

// Only joins the path; whether the file exists is not checked here.
QString Esquema(const QString& arquivo)
{
    return QDir(PastasTeste::Schemas()).filePath(QStringLiteral("SchemasMDFe/") + arquivo);
}

} // namespace MDFeFixtures
