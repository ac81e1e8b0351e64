/*
 * Fills a CT-e and a CT-e OS with fixed values, turns a document into XML through TCTeXmlWriter,
 * and adds signature and authorisation fields without cryptography or network access. Both
 * builders start from InicializarCTe and share the private helpers for issuer, remarks and
 * technical contact. The later steps build on each other: generation gives the document its Id,
 * SimularAssinatura derives its fields from that Id, and SimularAutorizacao copies the Id and the
 * digest. State lives in the TCTe being worked on, and nothing is kept between calls.
 */
#include "tests/engine/ctefixtures.h"

namespace CTeFixtures {

namespace {

// Complement, district and country are the same for the addresses built here. The CEP is an
// integer, so a leading zero cannot be kept: 4567000 stands for 04567000, and whoever prints it
// has to pad to eight digits.
TEndereco Endereco(const QString& lgr, const QString& nro, int cMun, const QString& mun, const QString& uf, int cep)
{
    TEndereco e;
    e.xLgr = lgr;
    e.nro = nro;
    e.xCpl = QStringLiteral("SALA 2");
    e.xBairro = QStringLiteral("CENTRO");
    e.cMun = cMun;
    e.xMun = mun;
    e.CEP = cep;
    e.UF = uf;
    e.cPais = 1058;
    e.xPais = QStringLiteral("BRASIL");
    return e;
}

// City and state are arguments because they must agree with the cUF that the calling builder sets:
// 35 with SP, 41 with PR.
void Emitente(TCTe& c, int cMun, const QString& mun, const QString& uf)
{
    // CNPJ, IE and phone carry punctuation here, while other parties hold bare digits, so code
    // that reads these fields meets both forms.
    c.emit_.CNPJ = QStringLiteral("11.222.333/0001-81");
    c.emit_.IE = QStringLiteral("111.222.333.444");
    c.emit_.IEST = QString();
    c.emit_.xNome = QStringLiteral("TRANSPORTADORA EXEMPLO LTDA");
    c.emit_.xFant = QStringLiteral("EXEMPLO CARGAS");
    c.emit_.enderEmit.xLgr = QStringLiteral("AVENIDA PAULISTA");
    c.emit_.enderEmit.nro = QStringLiteral("1000");
    c.emit_.enderEmit.xCpl = QStringLiteral("ANDAR 5");
    c.emit_.enderEmit.xBairro = QStringLiteral("BELA VISTA");
    c.emit_.enderEmit.cMun = cMun;
    c.emit_.enderEmit.xMun = mun;
    c.emit_.enderEmit.CEP = 1310100;
    c.emit_.enderEmit.UF = uf;
    c.emit_.enderEmit.fone = QStringLiteral("(11) 3030-3030");
    c.emit_.CRT = crtRegimeNormal;
}

// An item is filled completely before the next New() on the same list, so the code does not rely
// on a reference staying valid while its list grows. The builders below keep to the same order.
void Complemento(TCTe& c)
{
    c.compl_.xCaracAd = QStringLiteral("ENTREGA RAPIDA");
    c.compl_.xCaracSer = QStringLiteral("SERVICO EXPRESSO");
    c.compl_.xEmi = QStringLiteral("OPERADOR 1");
    c.compl_.xObs = QStringLiteral("Observacao geral do documento");
    TObsCont& o1 = c.compl_.ObsCont.New();
    o1.xCampo = QStringLiteral("PEDIDO");
    o1.xTexto = QStringLiteral("123456");
    TObsCont& o2 = c.compl_.ObsCont.New();
    o2.xCampo = QStringLiteral("VEICULO");
    o2.xTexto = QStringLiteral("ABC1D23");
    TObsFisco& f = c.compl_.ObsFisco.New();
    f.xCampo = QStringLiteral("FISCO");
    f.xTexto = QStringLiteral("Informacao ao fisco");
}

void RespTecEAutorizados(TCTe& c)
{
    // A company and a person are authorised through the same CNPJCPF field, so both document
    // lengths occur.
    c.autXML.New().CNPJCPF = kCnpjRecebedor;
    c.autXML.New().CNPJCPF = kCpfAutXml;
    c.infRespTec.CNPJ = kCnpjRespTec;
    c.infRespTec.xContato = QStringLiteral("RESPONSAVEL TECNICO");
    c.infRespTec.email = QStringLiteral("suporte@exemplo.com.br");
    c.infRespTec.fone = QStringLiteral("1140040000");
}

} // namespace

// The builders and the writers must be given the same version and model, which is why both take
// their options from here.
OpcoesXmlCTe Opcoes(TVersaoCTe versao, TModeloCTe modelo)
{
    OpcoesXmlCTe op;
    op.VersaoDF = versao;
    op.ModeloDF = modelo;
    // The identifier says which CSRT is in use, so the two values change together.
    op.IdCSRT = 1;
    op.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    return op;
}

// Returned by value, so a test may alter its document without affecting another. The content is
// wider than any one layout uses, and the version passed in reaches only InicializarCTe.
TCTe CTeCompleto(TVersaoCTe versao)
{
    TCTe c;
    // Comes before the assignments so that nothing it sets can overwrite them.
    InicializarCTe(c, Opcoes(versao));
    TIde& i = c.ide;
    // Must agree with the places below: 35 is the IBGE code of SP and also begins the municipality
    // code 3550308.
    i.cUF = 35;
    // The numeric code is part of the access key. A fixed value keeps the key, and with it the Id
    // and the QR code, the same from run to run.
    i.cCT = 10203040;
    i.CFOP = 5353;
    i.natOp = QStringLiteral("PRESTACAO DE SERVICO DE TRANSPORTE");
    i.serie = 1;
    i.nCT = 1234;
    // No time zone is given, so Qt takes this as local time. Year and month enter the access key
    // as 2501.
    i.dhEmi = QDateTime(QDate(2025, 1, 10), QTime(14, 5, 0));
    i.tpImp = tiRetrato;
    i.procEmi = peAplicativoContribuinte;
    i.verProc = QStringLiteral("Obrantel 1.0");
    i.cMunEnv = 3550308;
    i.xMunEnv = QStringLiteral("SAO PAULO");
    i.UFEnv = QStringLiteral("SP");
    i.modal = mdRodoviario;
    i.tpServ = tsNormal;
    i.cMunIni = 3550308;
    i.xMunIni = QStringLiteral("SAO PAULO");
    i.UFIni = QStringLiteral("SP");
    i.cMunFim = 4106902;
    i.xMunFim = QStringLiteral("CURITIBA");
    i.UFFim = QStringLiteral("PR");
    i.retira = rtNao;
    i.xDetRetira = QStringLiteral("Retirada na filial");
    i.indIEToma = inContribuinte;
    // Both holders say "others", so the payer is the separate party described in toma4 and not the
    // sender, dispatcher, receiver or recipient.
    i.toma03.Toma = tmOutros;
    i.toma4.Toma = tmOutros;
    i.toma4.CNPJCPF = QStringLiteral("74.185.296/0001-07");
    i.toma4.IE = QStringLiteral("123456789");
    i.toma4.xNome = QStringLiteral("TOMADOR OUTROS LTDA");
    i.toma4.xFant = QStringLiteral("TOMADOR");
    i.toma4.fone = QStringLiteral("1133334444");
    i.toma4.enderToma = Endereco(QStringLiteral("RUA DO TOMADOR"), QStringLiteral("10"), 3509502,
                                 QStringLiteral("CAMPINAS"), QStringLiteral("SP"), 13010000);
    i.toma4.email = QStringLiteral("tomador@exemplo.com.br");

    Complemento(c);
    TFluxo& fl = c.compl_.fluxo;
    fl.xOrig = QStringLiteral("SAO");
    // The order of the calls is the order of the route: SAO, CPS, SOR, CWB.
    fl.pass.New().xPass = QStringLiteral("CPS");
    fl.pass.New().xPass = QStringLiteral("SOR");
    fl.xDest = QStringLiteral("CWB");
    fl.xRota = QStringLiteral("12");
    TEntrega& en = c.compl_.Entrega;
    // TipoData selects which date group applies, so it has to match the group filled next;
    // TipoHora does the same for the hours.
    en.TipoData = tdNoPeriodo;
    en.noPeriodo.dIni = QDate(2025, 1, 11);
    en.noPeriodo.dFim = QDate(2025, 1, 15);
    en.TipoHora = thNoIntervalo;
    en.noInter.hIni = QTime(8, 0, 0);
    en.noInter.hFim = QTime(18, 0, 0);
    c.compl_.origCalc = QStringLiteral("SAO PAULO");
    c.compl_.destCalc = QStringLiteral("CURITIBA");

    Emitente(c, 3550308, QStringLiteral("SAO PAULO"), QStringLiteral("SP"));

    c.rem.CNPJCPF = kCnpjRemetente;
    c.rem.IE = QStringLiteral("ISENTO");
    c.rem.xNome = QStringLiteral("REMETENTE INDUSTRIA SA");
    c.rem.xFant = QStringLiteral("REMETENTE");
    c.rem.fone = QStringLiteral("1122223333");
    c.rem.enderReme = Endereco(QStringLiteral("RUA DA FABRICA"), QStringLiteral("500"), 3550308,
                               QStringLiteral("SAO PAULO"), QStringLiteral("SP"), 4567000);
    c.rem.email = QStringLiteral("remetente@exemplo.com.br");

    c.exped.CNPJCPF = QStringLiteral("111.444.777-35");
    c.exped.IE = QString();
    c.exped.xNome = QStringLiteral("EXPEDIDOR PESSOA FISICA");
    c.exped.fone = QStringLiteral("11988887777");
    c.exped.enderExped = Endereco(QStringLiteral("RUA DO EXPEDIDOR"), QStringLiteral("S/N"), 3548708,
                                  QStringLiteral("SAO BERNARDO DO CAMPO"), QStringLiteral("SP"), 9710000);
    c.exped.email = QStringLiteral("expedidor@exemplo.com.br");

    // The one party here without phone and e-mail, which leaves a case for optional fields that
    // are absent.
    c.receb.CNPJCPF = kCnpjRecebedor;
    c.receb.IE = QStringLiteral("9012345678");
    c.receb.xNome = QStringLiteral("RECEBEDOR ARMAZENS LTDA");
    c.receb.enderReceb = Endereco(QStringLiteral("RODOVIA BR 116"), QStringLiteral("KM 100"), 4106902,
                                  QStringLiteral("CURITIBA"), QStringLiteral("PR"), 81000000);

    c.dest.CNPJCPF = kCnpjDestinatario;
    c.dest.IE = QStringLiteral("1234567890");
    c.dest.xNome = QStringLiteral("DESTINATARIO COMERCIO LTDA");
    c.dest.fone = QStringLiteral("4133334444");
    c.dest.ISUF = QStringLiteral("123456789");
    c.dest.enderDest = Endereco(QStringLiteral("RUA XV DE NOVEMBRO"), QStringLiteral("200"), 4106902,
                                QStringLiteral("CURITIBA"), QStringLiteral("PR"), 80020000);
    c.dest.email = QStringLiteral("destinatario@exemplo.com.br");

    c.vPrest.vTPrest = 1500;
    c.vPrest.vRec = 1500;
    // The components add up to the total: 1200 + 50.5 + 249.5 = 1500, equal to vTPrest and vRec.
    // Change one and the others must follow.
    c.vPrest.Comp.New() = {QStringLiteral("FRETE PESO"), 1200};
    // Fractional amounts are given as text, so they do not pass through a binary floating-point
    // literal on the way in.
    c.vPrest.Comp.New() = {QStringLiteral("PEDAGIO"), "50.5"};
    c.vPrest.Comp.New() = {QStringLiteral("GRIS"), "249.5"};

    // SituTrib selects the tax group, so cst00 goes with ICMS00. The tax is 1500 at 12%, which is
    // 180.
    c.imp.ICMS.SituTrib = cst00;
    c.imp.ICMS.ICMS00.vBC = 1500;
    c.imp.ICMS.ICMS00.pICMS = 12;
    c.imp.ICMS.ICMS00.vICMS = 180;
    c.imp.vTotTrib = 255;
    c.imp.infAdFisco = QStringLiteral("Valor aproximado dos tributos R$ 255,00");
    // The trip goes from SP to PR, so the destination's share is filled in. The poverty fund is
    // 1500 at 2%, or 30; the difference between rates is 18 - 12 = 6%, and 1500 at 6% is 90, due
    // wholly to the destination.
    c.imp.ICMSUFFim.vBCUFFim = 1500;
    c.imp.ICMSUFFim.pFCPUFFim = 2;
    c.imp.ICMSUFFim.pICMSUFFim = 18;
    c.imp.ICMSUFFim.pICMSInter = 12;
    c.imp.ICMSUFFim.vFCPUFFim = 30;
    c.imp.ICMSUFFim.vICMSUFFim = 90;
    c.imp.ICMSUFFim.vICMSUFIni = 0;

    TInfCTeNorm& n = c.infCTeNorm;
    n.infCarga.vCarga = "25000.5";
    n.infCarga.proPred = QStringLiteral("ELETRONICOS");
    n.infCarga.xOutCat = QStringLiteral("FRAGIL");
    // Three quantities in different units, with decimals and without. The braces fill the members
    // by position: unit, description, amount.
    n.infCarga.infQ.New() = {uKG, QStringLiteral("PESO BRUTO"), "1250.755"};
    n.infCarga.infQ.New() = {uM3, QStringLiteral("VOLUME"), "3.5"};
    n.infCarga.infQ.New() = {uUNIDADE, QStringLiteral("CAIXAS"), 40};
    n.infCarga.vCargaAverb = "25000.5";

    // The two invoices cover both places for a cargo unit: directly under the invoice here, and
    // inside a transport unit for the second one.
    TInfNFe& nfe1 = n.infDoc.infNFe.New();
    nfe1.chave = kChaveNFe1;
    nfe1.PIN = QStringLiteral("12345");
    nfe1.dPrev = QDate(2025, 1, 15);
    TInfUnidCarga& uc = nfe1.infUnidCarga.New();
    uc.tpUnidCarga = ucContainer;
    uc.idUnidCarga = QStringLiteral("ABCU1234567");
    uc.lacUnidCarga.New().nLacre = QStringLiteral("L-001");
    uc.qtdRat = "1.5";
    TInfNFe& nfe2 = n.infDoc.infNFe.New();
    nfe2.chave = kChaveNFe2;
    TInfUnidTransp& ut = nfe2.infUnidTransp.New();
    ut.tpUnidTransp = utRodoTracao;
    ut.idUnidTransp = QStringLiteral("ABC1D23");
    ut.lacUnidTransp.New().nLacre = QStringLiteral("L-002");
    TInfUnidCarga& uc2 = ut.infUnidCarga.New();
    uc2.tpUnidCarga = ucPallet;
    uc2.idUnidCarga = QStringLiteral("PALLET01");
    // Set on the transport unit after its nested cargo unit. `ut` is still valid, as its own list
    // has not grown since it was taken.
    ut.qtdRat = 2;

    TEmiDocAnt& ea = n.docAnt.emiDocAnt.New();
    ea.CNPJCPF = kCnpjDocAnt;
    ea.IE = QStringLiteral("123.456.789");
    ea.UF = QStringLiteral("SP");
    ea.xNome = QStringLiteral("TRANSPORTADORA ANTERIOR LTDA");
    // A new idDocAnt is opened for either paper document, so this issuer has two groups of one
    // document and not one group of two.
    TIdDocAntPap& p1 = ea.idDocAnt.New().idDocAntPap.New();
    p1.tpDoc = daATRE;
    p1.serie = QStringLiteral("1");
    p1.subser = QStringLiteral("1");
    p1.nDoc = QStringLiteral("555");
    p1.dEmi = QDate(2025, 1, 5);
    // The second paper document leaves the subseries unset, unlike the first.
    TIdDocAntPap& p2 = ea.idDocAnt.New().idDocAntPap.New();
    p2.tpDoc = daDTA;
    p2.serie = QStringLiteral("2");
    p2.nDoc = QStringLiteral("556");
    p2.dEmi = QDate(2025, 1, 6);
    TEmiDocAnt& eb = n.docAnt.emiDocAnt.New();
    eb.CNPJCPF = kCpfDocAnt;
    eb.xNome = QStringLiteral("TRANSPORTADOR AUTONOMO");
    // The second issuer refers to an electronic document by its key, so both kinds of earlier
    // document are present.
    eb.idDocAnt.New().idDocAntEle.New().chCTe = kChaveCTe1;

    n.rodo.RNTRC = QStringLiteral("12345678");
    TOcc& occ = n.rodo.occ.New();
    occ.serie = QStringLiteral("1");
    occ.nOcc = 10;
    occ.dEmi = QDate(2025, 1, 9);
    occ.emiOcc.CNPJ = kCnpjRespTec;
    occ.emiOcc.cInt = QStringLiteral("C1");
    occ.emiOcc.IE = QStringLiteral("123456789");
    occ.emiOcc.UF = QStringLiteral("SP");
    occ.emiOcc.fone = QStringLiteral("1155556666");
    // Layout 2.00 content the builder fills; layouts 3.00 and 4.00 leave it out.
    n.rodo.dPrev = QDate(2025, 1, 15);
    n.rodo.lota = ltSim;
    n.rodo.CIOT = QStringLiteral("123456789012");
    TVeic& v = n.rodo.veic.New();
    v.placa = QStringLiteral("ABC1D23");
    v.RENAVAM = QStringLiteral("123456789");
    v.tara = 8000;
    n.rodo.moto.New() = {QStringLiteral("MOTORISTA UM"), kCpfExpedidor};
    // Filled by position, and the first three values are text: swapping members in the struct
    // would still compile and put the values in the wrong fields.
    n.rodo.valePed.New() = {kCnpjRespTec, QStringLiteral("999"), kCnpjEmitente, "35.9"};
    TPeri& peri = n.peri.New();
    peri.nONU = QStringLiteral("1203");
    peri.xNomeAE = QStringLiteral("GASOLINA");
    peri.xClaRisco = QStringLiteral("3");
    peri.grEmb = QStringLiteral("II");
    // A text and not a number, because the unit is part of the value.
    peri.qTotProd = QStringLiteral("1000 L");
    TSeg& seg = n.seg.New();
    seg.respSeg = rsRemetente;

    TVeicNovos& vn = n.veicNovos.New();
    vn.chassi = QStringLiteral("9BWZZZ377VT004251");
    vn.cCor = QStringLiteral("1");
    vn.xCor = QStringLiteral("PRETO");
    vn.cMod = QStringLiteral("123456");
    vn.vUnit = 50000;
    vn.vFrete = 500;

    n.cobr.fat.nFat = QStringLiteral("1");
    // The invoice balances: 1500 less a discount of 0 is 1500, and the two instalments of 750 add
    // up to the same net value.
    n.cobr.fat.vOrig = 1500;
    n.cobr.fat.vDesc = 0;
    n.cobr.fat.vLiq = 1500;
    n.cobr.dup.New() = {QStringLiteral("001"), QDate(2025, 2, 10), 750};
    n.cobr.dup.New() = {QStringLiteral("002"), QDate(2025, 3, 10), 750};

    RespTecEAutorizados(c);
    return c;
}

// The counterpart of CTeCompleto for passenger transport: it fills infServico, infDocRef and
// rodoOS in place of cargo, invoices and rodo.
TCTe CTeOSCompleto(TVersaoCTe versao)
{
    TCTe c;
    // The model has to be passed here; Opcoes(versao) alone would take the default model. Whoever
    // writes this document needs options with the same model.
    InicializarCTe(c, Opcoes(versao, moCTeOS));
    TIde& i = c.ide;
    // 41 is the IBGE code of PR and begins 4106902, the municipality used for sending, for the
    // start of the trip and for the issuer.
    i.cUF = 41;
    i.cCT = 55667788;
    i.CFOP = 5357;
    i.natOp = QStringLiteral("TRANSPORTE DE PASSAGEIROS");
    i.serie = 1;
    i.nCT = 15;
    i.dhEmi = QDateTime(QDate(2025, 1, 10), QTime(9, 30, 0));
    i.tpImp = tiRetrato;
    i.procEmi = peAplicativoContribuinte;
    i.verProc = QStringLiteral("3.0");
    i.cMunEnv = 4106902;
    i.xMunEnv = QStringLiteral("CURITIBA");
    i.UFEnv = QStringLiteral("PR");
    i.modal = mdRodoviario;
    i.tpServ = tsTranspPessoas;
    i.indIEToma = inContribuinte;
    i.cMunIni = 4106902;
    i.xMunIni = QStringLiteral("CURITIBA");
    i.UFIni = QStringLiteral("PR");
    i.cMunFim = 4205407;
    i.xMunFim = QStringLiteral("FLORIANOPOLIS");
    i.UFFim = QStringLiteral("SC");
    i.infPercurso.New().UFPer = QStringLiteral("PR");
    i.infPercurso.New().UFPer = QStringLiteral("SC");

    Complemento(c);
    Emitente(c, 4106902, QStringLiteral("CURITIBA"), QStringLiteral("PR"));

    // The payer is held in the document's own toma group here, where CTeCompleto uses ide.toma4.
    c.toma.CNPJCPF = kCnpjDestinatario;
    c.toma.IE = QStringLiteral("1234567890");
    c.toma.xNome = QStringLiteral("EMPRESA CONTRATANTE LTDA");
    c.toma.xFant = QStringLiteral("CONTRATANTE");
    c.toma.fone = QStringLiteral("4133334444");
    c.toma.enderToma = Endereco(QStringLiteral("RUA DAS FLORES"), QStringLiteral("300"), 4106902,
                                QStringLiteral("CURITIBA"), QStringLiteral("PR"), 80010000);
    c.toma.email = QStringLiteral("contratante@exemplo.com.br");

    c.vPrest.vTPrest = 100;
    c.vPrest.vRec = 100;
    c.vPrest.Comp.New() = {QStringLiteral("PASSAGENS"), 100};

    c.imp.ICMS.SituTrib = cst00;
    // The base equals the service total, and 100 at 12% gives 12.
    c.imp.ICMS.ICMS00.vBC = 100;
    c.imp.ICMS.ICMS00.pICMS = 12;
    c.imp.ICMS.ICMS00.vICMS = 12;
    c.imp.vTotTrib = 17;
    // This text repeats vTotTrib and its share of the service value, 17 out of 100, so it must be
    // changed together with those amounts.
    c.imp.infAdFisco = QStringLiteral(
        "Lei da Transparencia: O valor aproximado de tributos incidentes sobre o preco deste servico e de R$ 17 (17,00%) Fonte: IBPT");
    c.imp.infTribFed.vINSS = 5;

    TInfCTeNorm& n = c.infCTeNorm;
    n.infServico.xDescServ = QStringLiteral("TRANSPORTE DE PESSOAS");
    n.infServico.qCarga = 42;
    // Two ways to refer to a document: this one by number, series, date and value, the next by its
    // key alone.
    TInfDocRef& r1 = n.infDocRef.New();
    r1.nDoc = QStringLiteral("123");
    r1.serie = QStringLiteral("1");
    r1.subserie = QStringLiteral("2");
    r1.dEmi = QDate(2025, 1, 8);
    r1.vDoc = 100;
    n.infDocRef.New().chBPe = kChaveNFe3;
    TSeg& s = n.seg.New();
    s.respSeg = rsTomadorServico;
    s.xSeg = QStringLiteral("SEGURADORA EXEMPLO");
    s.nApol = QStringLiteral("APOL123");
    n.rodoOS.TAF = QStringLiteral("123456789012");
    // The plate has a hyphen here and none in CTeCompleto, so both spellings occur.
    n.rodoOS.veic.placa = QStringLiteral("ABC-1D23");
    n.rodoOS.veic.RENAVAM = QStringLiteral("123456789");
    n.rodoOS.veic.prop.CNPJCPF = kCpfProprietario;
    n.rodoOS.veic.prop.TAF = QStringLiteral("210987654321");
    n.rodoOS.veic.prop.xNome = QStringLiteral("PROPRIETARIO DO ONIBUS");
    n.rodoOS.veic.prop.IE = QStringLiteral("ISENTO");
    n.rodoOS.veic.prop.UF = QStringLiteral("PR");
    n.rodoOS.veic.prop.tpProp = tpOutros;
    n.rodoOS.veic.UF = QStringLiteral("PR");
    // The travel date and time below belong to an occasional charter, so the two are set together.
    n.rodoOS.infFretamento.tpFretamento = tfEventual;
    n.rodoOS.infFretamento.dhViagem = QDateTime(QDate(2025, 1, 12), QTime(6, 0, 0));
    n.cobr.fat.nFat = QStringLiteral("OS-15");
    // No discount and no instalments are set, so original and net value are equal.
    n.cobr.fat.vOrig = 100;
    n.cobr.fat.vLiq = 100;

    RespTecEAutorizados(c);
    return c;
}

// Needs an Id that generation has already set. With an empty Id the URI would be a lone "#" and
// the QR address would carry no key.
void SimularAssinatura(TCTe& cte)
{
    // Drops the three letters "CTe" in front of the access key.
    const QString chave = cte.infCTe.Id.mid(3);
    cte.signature.URI = QLatin1Char('#') + cte.infCTe.Id;
    // Constant bytes keep the XML identical between runs. Base64 turns the 20, 256 and 600 bytes
    // into 28, 344 and 800 characters.
    cte.signature.DigestValue = QString::fromLatin1(QByteArray(20, '\x5a').toBase64());
    cte.signature.SignatureValue = QString::fromLatin1(QByteArray(256, '\x33').toBase64());
    cte.signature.X509Certificate = QString::fromLatin1(QByteArray(600, '\x44').toBase64());
    // tpAmb=2 is the homologation environment, the same one that SimularAutorizacao records in the
    // protocol.
    cte.infCTeSupl.qrCodCTe = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=") + chave
                              + QStringLiteral("&tpAmb=2");
}

// Call it after GerarAssinado: key and digest are copied from the document as it stands, and
// without a signature the digest in the protocol would be empty.
void SimularAutorizacao(TCTe& cte)
{
    cte.procCTe.tpAmb = taHomologacao;
    cte.procCTe.verAplic = QStringLiteral("SVRS-CTe-2025");
    cte.procCTe.chCTe = cte.infCTe.Id.mid(3);
    // The offset is given in seconds, -3 * 3600 = -10800, so this instant does not depend on the
    // machine's time zone.
    cte.procCTe.dhRecbto = QDateTime(QDate(2025, 1, 10), QTime(14, 6, 30), Qt::OffsetFromUTC, -3 * 3600);
    cte.procCTe.nProt = QStringLiteral("135250000012345");
    cte.procCTe.digVal = cte.signature.DigestValue;
    // Status 100 is the code for an authorised document and has to agree with the reason text
    // below.
    cte.procCTe.cStat = 100;
    cte.procCTe.xMotivo = QStringLiteral("Autorizado o uso do CT-e");
}

// Gives XML with the QR code but without a signature, ready for real signing. A number above zero
// replaces 1234; zero or less keeps it. The replacement happens before the first pass because the
// number is part of the key.
QString XmlParaAssinar(TVersaoCTe versao, int numero)
{
    TCTe cte = CTeCompleto(versao);
    if (numero > 0)
        cte.ide.nCT = numero;
    // The first pass computes the key the QR code needs.
    TCTeXmlWriter(cte, Opcoes(versao)).GerarXml();
    // Called for the QR address it writes. The signature fields it also fills are not wanted in
    // this XML.
    SimularAssinatura(cte);
    // Clears the signature alone; infCTeSupl keeps the QR address for the second pass.
    cte.signature = TSignature();
    TCTeXmlWriter w(cte, Opcoes(versao));
    w.GerarXml();
    return w.Xml();
}

// Leaves the signature fields and the Id in the caller's document, where SimularAutorizacao finds
// them.
QString GerarAssinado(TCTe& cte, const OpcoesXmlCTe& opcoes, QStringList* alertas)
{
    TCTeXmlWriter w(cte, opcoes);
    w.GerarXml();
    SimularAssinatura(cte);
    // The first pass sets the Id, the step between adds what depends on it, and this pass writes
    // the XML with both. The same writer sees the change because it works on the caller's
    // document.
    w.GerarXml();
    // The alerts are optional: a null pointer skips them, otherwise the list is read after the
    // second pass.
    if (alertas)
        *alertas = w.ListaDeAlertas();
    return w.Xml();
}

} // namespace CTeFixtures
