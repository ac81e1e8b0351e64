/*
 * Turns a CT-e, its events or a numbering-voiding answer into a printed or PDF report, by filling
 * named datasets and merging them with a report template. The constructor creates the datasets
 * once from a table of field specifications. A PrepareReport method then loads the template,
 * clears the prepared report, fills rows and calls Acrescentar, which lays out the pages.
 * CarregarDocumento also sets the modal, QR code, full-load flag and event type that Acrescentar
 * reads, so the data must be loaded before the template is added. The Imprimir methods print or
 * save whatever the matching PrepareReport method left in m_preparado.
 */
#include "engine/print/dacteprinter.h"

#include "engine/common/chavedfe.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/engineerror.h"
#include "engine/print/errorelatorio.h"
#include "engine/cte/eventocte.h"
#include "engine/print/formatacao.h"
#include "common/arquivoduravel.h"
#include "common/func.h"
#include "engine/cte/inutcte.h"
#include "engine/common/tabelaservicos.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace {

// Fields as "name:size"; the size N is a number, I an integer, D a date-time,
// B bytes, digits a text of that width.
const std::pair<const char*, const char*> kConjuntos[] = {
    {"Identificacao",
     "Versao:4 Id:44 Chave:60 CUF:2 CCT:9 CFOP:4 NatOp:60 forPag:50 Mod_:2 Serie:3 NCT:11 dhEmi:D TpImp:1 "
     "TpEmis:50 CDV:1 TpAmb:1 TpCT:50 ProcEmi:1 VerProc:20 cMunEmi:7 xMunEmi:60 UFEmi:2 modal:2 tpServ:50 "
     "indGlobalizado:3 ObsGlobalizado:256 cMunIni:7 xMunIni:60 UFIni:2 cMunFim:7 xMunFim:60 UFFim:2 retira:1 "
     "xDetRetira:160 toma:50 refCTE:44 URL:1000 DescModal:20"},
    {"Emitente",
     "CNPJ:18 XNome:60 XFant:60 XLgr:60 Nro:60 XCpl:60 XBairro:60 CMun:7 XMun:60 UF:2 CEP:9 CPais:4 XPais:60 "
     "Fone:15 IE:20 IM:15 IEST:20 CRT:1"},
    {"Destinatario",
     "CNPJCPF:18 XNome:60 XLgr:60 Nro:60 XCpl:60 XBairro:60 CMun:7 XMun:60 UF:2 CEP:9 CPais:4 XPais:60 Fone:15 "
     "IE:20 ISUF:9"},
    {"DadosNotasFiscais", "tpDoc:5 CNPJCPF:18 Serie:3 ChaveAcesso:44 NotaFiscal:9 TextoImpressao:100"},
    {"Parametros",
     "ResumoCanhoto:200 Mensagem0:60 Versao:5 Imagem:256 Sistema:150 Usuario:60 Site:60 Email:60 Desconto:60 "
     "ChaveAcesso_Descricao:90 Contingencia_ID:36 Contingencia_Descricao:60 Contingencia_Valor:60 PrintCanhoto:1 "
     "LinhasPorPagina:I LogoCarregado:B"},
    {"InformacoesAdicionais",
     "OBS:2000 infAdFisco:2000 ObsCont:1800 Fluxo_xOrig:15 Fluxo_xDest:15 Fluxo_xRota:15 Entrega_tpPer:50 "
     "Entrega_dProg:10 Entrega_dIni:10 Entrega_dFim:10"},
    {"Volumes", "Produto:100 CaracteristicaCarga:100 ValorServico:N DescTipo:60 UnMedida:6 QMedida:N MCub:N QVol:N"},
    {"Tomador",
     "CNPJ:18 IE:20 XNome:60 XFant:60 Fone:15 XLgr:255 Nro:60 XCpl:60 XBairro:60 CMun:7 XMun:60 UF:2 CEP:9 "
     "CPais:4 XPais:60 Email:60"},
    {"Expedidor", "@Emitente"},
    {"Recebedor", "@Emitente"},
    {"Remetente", "@Emitente"},
    {"CalculoImposto", "TXTSITTRIB:60 VBC:N PICMS:N VICMS:N pRedBC:N VICMSST:N VCREDITO:N vIndSN:I"},
    {"ComponentesPrestacao", "Nome:60 Valor:N TotalServico:N TotalReceber:N"},
    {"Seguro", "RESPONSAVEL:60 NOMESEGURADORA:60 NUMEROAPOLICE:60 NUMEROAVERBACAO:60"},
    {"ModalRodoviario",
     "RNTRC:60 DATAPREVISTA:60 LOTACAO:60 CIOT:12 LACRES:255 TAF:12 NroRegEstadual:25 tpFretamento:20 dhViagem:D"},
    {"Veiculos", "tpVeic:10 placa:7 UF:2 RNTRC:8 RENAVAM:11 TAF:12 NroRegEstadual:25 CPF/CNPJ:18"},
    {"ValePedagio", "CNPJPg:18 CNPJForn:18 nCompra:14 vValePed:N"},
    {"Motorista", "xNome:60 CPF:11"},
    {"ModalAquaviario",
     "vPrest:N vAFRMM:N nBooking:10 nCtrl:10 xNavio:60 nViag:I direc:8 prtEmb:60 prtTrans:60 prtDest:60 tpNav:10 "
     "irin:10 xBalsa:190"},
    {"ModalAereo",
     "nMinu:I nOCA:11 dPrevAereo:D xLAgEmi:20 IdT:14 CL:1 cTar:4 vTar:N xDime:14 cInfManu:30 cIMP:3 xOrig:15 "
     "xDest:15 xRota:15"},
    {"MultiModal", "COTM:20 indNegociavel:1 Negociavel:3 xSeg:30 nApol:20 nAver:40"},
    {"ModalFerroviario", "tpTraf:20 respFat:20 ferrEmi:20 vFrete:N chCTeFerroOrigem:44 fluxo:10"},
    {"ModalDutoviario", "vTar:N dIni:10 dFim:10"},
    {"DocAnterior", "CNPJCPF:18 xNome:60 UF:2 IE:20 Tipo:33 Serie:3 nDoc:20 dEmi:10 Chave:44"},
    {"AnuladoComple", "Chave:44"},
    {"Eventos",
     "DescricaoTipoEvento:150 Modelo:2 Serie:3 Numero:9 MesAno:5 Barras:44 ChaveAcesso:60 cOrgao:I tpAmb:100 "
     "dhEvento:D TipoEvento:6 DescEvento:100 nSeqEvento:I versaoEvento:10 cStat:I xMotivo:100 nProt:20 "
     "dhRegEvento:D xJust:B xCondUso:B grupoAlterado:B campoAlterado:B valorAlterado:B nroItemAlterado:I "
     "dhEntrega:D nDoc:20 xNome:60 latitude:N longitude:N nProtCE:15"},
    {"ProdutosPerigosos", "nONU:4 xNomeAE:150 xClaRisco:40 grEmb:6 qTotProd:20 qVolTipo:60 pontoFulgor:6"},
    {"VeiculosNovos", "Chassi:17 cCor:4 xCor:40 cMod:6 vUnit:N vFrete:N"},
    {"Inutilizacao",
     "ID:44 CNPJ:20 nProt:20 Modelo:I Serie:I Ano:I nCTIni:I nCTFin:I xJust:50 versao:20 TpAmb:32 verAplic:20 "
     "cStat:I xMotivo:50 cUF:2 dhRecbto:D"},
    {"InfServico", "xDescServ:30 qCarga:N"},
    {"InfTribFed", "vPIS:N vCOFINS:N vIR:N vINSS:N vCSLL:N"},
    {"Percurso", "UFsPer:110"},
};

// Parses one specification of the table above: fields are split at blanks and each one at its
// colon, so neither character can be part of a field name. "Valor:N" becomes a number field and
// "Nome:60" a text kept to 60 characters.
QList<DefinicaoCampo> Campos(const char* especificacao)
{
    QList<DefinicaoCampo> campos;
    const QStringList itens = QString::fromLatin1(especificacao).split(u' ', Qt::SkipEmptyParts);
    for (const QString& item : itens) {
        const QString nome = item.section(u':', 0, 0);
        const QString tamanho = item.section(u':', 1);
        // The one-letter codes are compared first and anything else is read as a width. A width
        // that is not a number, or is left out, makes toInt() return 0, which ConjuntoDados takes
        // as a text without limit.
        if (tamanho == QStringLiteral("N"))
            campos.append({nome, TipoCampo::Numero, 0});
        else if (tamanho == QStringLiteral("I"))
            campos.append({nome, TipoCampo::Inteiro, 0});
        else if (tamanho == QStringLiteral("D"))
            campos.append({nome, TipoCampo::DataHora, 0});
        else if (tamanho == QStringLiteral("B"))
            campos.append({nome, TipoCampo::Bytes, 0});
        else
            campos.append({nome, TipoCampo::Texto, tamanho.toInt()});
    }
    return campos;
}

// A specification starting with '@' borrows the field list of the dataset it names, which keeps
// Expedidor, Recebedor and Remetente in step with Emitente: a field added to Emitente appears in
// all four.
void CriarConjuntos(DadosRelatorio& dados)
{
    for (const auto& [nome, especificacao] : kConjuntos) {
        const char* campos = especificacao[0] == '@' ? nullptr : especificacao;
        // The search matters just for borrowed lists and stops assigning at the first match. The
        // name after '@' must be an entry that spells out its own fields: one that is itself
        // borrowed would hand its "@..." text to Campos as a field name.
        for (const auto& [outro, outraEspecificacao] : kConjuntos)
            if (!campos && qstrcmp(outro, especificacao + 1) == 0)
                campos = outraEspecificacao;
        dados.Criar(QString::fromLatin1(nome), Campos(campos));
    }
}

// The labels and dataset names are narrow literals with accented letters, so they must be decoded
// as UTF-8; fromLatin1 would garble "Não" or "Tração".
QString L(const char* texto)
{
    return QString::fromUtf8(texto);
}

// "3524 1211 ..." : digits in groups of four.
QString EmGrupos(const QString& chave)
{
    // Non-digits go first, so a key that is already grouped or prefixed gives the same result. A
    // 44-digit key becomes 11 groups and 10 blanks, 54 characters, which fits the 60 of the Chave
    // field. A length that is not a multiple of four leaves a shorter last group.
    const QString digitos = Func::SomenteDigitos(chave);
    QStringList grupos;
    for (qsizetype i = 0; i < digitos.size(); i += 4)
        grupos << digitos.mid(i, 4);
    return grupos.join(u' ');
}

// An invalid date prints as empty text, so callers can pass optional dates without testing them.
QString DataCurta(const QDate& data)
{
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Protocol number + blank + receipt date-time (no time when it is midnight).
QString ProtocoloComData(const TProcCTe& proc)
{
    // Without a receipt date the number stands alone, with no trailing blank.
    if (!proc.dhRecbto.isValid())
        return proc.nProt;
    // The pattern is meant for Formatacao::DataHora, with mm for the month and nn for the minutes;
    // QDate::toString in DataCurta needs MM instead. A receipt stamped exactly at midnight also
    // loses its time.
    const QString formato = proc.dhRecbto.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                                 : QStringLiteral("dd/mm/yyyy hh:nn:ss");
    return proc.nProt + u' ' + Formatacao::DataHora(proc.dhRecbto, formato);
}

// The postal code is held as an integer, so its leading zeros are lost and must be restored before
// the hyphen goes in: 1310100 becomes "01310100" and prints as "01310-100". Zero or a negative
// value means not informed and prints nothing.
QString Cep(int cep)
{
    if (cep <= 0)
        return {};
    const QString d = QString::number(cep).rightJustified(8, u'0');
    return d.left(5) + u'-' + d.mid(5);
}

// A code of 0 stands for not informed, so the report shows a blank instead of a "0".
QString CodigoOuVazio(int codigo)
{
    return codigo > 0 ? QString::number(codigo) : QString();
}

// Any party of the document, in one shape.
struct Parte
{
    QString cnpjCpf, ie, nome, fantasia, fone, email;
    TEndereco ender;
};

// Works for the party types that share these member names. The address comes as a separate
// argument because each party names its address member differently, such as enderReme or
// enderDest. The trade name is not copied, so a caller that wants it printed sets fantasia
// afterwards.
template <typename T>
Parte ParteDe(const T& p, const TEndereco& ender)
{
    Parte r;
    r.cnpjCpf = p.CNPJCPF;
    r.ie = p.IE;
    r.nome = p.xNome;
    r.fone = p.fone;
    r.email = p.email;
    r.ender = ender;
    return r;
}

// Finds who pays for the transport. Model 67 carries the taker in a group of its own, while the
// other models point to one of the four parties by code, or to the separate toma4 group when the
// taker is someone else.
Parte Tomador(const TCTe& c)
{
    if (c.ide.mod == 67) {
        Parte p = ParteDe(c.toma, c.toma.enderToma);
        p.fantasia = c.toma.xFant;
        return p;
    }
    switch (c.ide.toma03.Toma) {
    case tmRemetente:
        return ParteDe(c.rem, c.rem.enderReme);
    case tmExpedidor:
        return ParteDe(c.exped, c.exped.enderExped);
    case tmRecebedor:
        return ParteDe(c.receb, c.receb.enderReceb);
    case tmDestinatario:
        return ParteDe(c.dest, c.dest.enderDest);
    // Leaves the switch for the toma4 group read below, the one place besides model 67 where a
    // trade name is filled.
    case tmOutros:
        break;
    }
    Parte p = ParteDe(c.ide.toma4, c.ide.toma4.enderToma);
    p.fantasia = c.ide.toma4.xFant;
    return p;
}

// One row with the party's fields that the dataset has.
ConjuntoDados& PreencherParte(DadosRelatorio& dados, const char* conjunto, const Parte& p)
{
    // The row added here stays the last one after the return, so a caller can use the returned
    // reference to set fields that belong to one party, as CarregarDocumento does with IEST, CRT
    // and ISUF.
    ConjuntoDados& cd = dados.Obter(L(conjunto));
    cd.Acrescentar();
    // The party datasets do not share one field list: Destinatario has CNPJCPF but neither CNPJ,
    // XFant nor Email, while Emitente has CNPJ. The test lets one list of assignments serve them
    // all.
    const auto atribuir = [&cd](const char* campo, const QVariant& valor) {
        if (cd.TemCampo(L(campo)))
            cd.Atribuir(L(campo), valor);
    };
    const QString documento = Func::FormataCNPJ_CPF(p.cnpjCpf);
    atribuir("CNPJ", documento);
    atribuir("CNPJCPF", documento);
    atribuir("IE", p.ie);
    atribuir("XNome", p.nome);
    atribuir("XFant", p.fantasia);
    atribuir("Fone", p.fone);
    atribuir("Email", p.email);
    atribuir("XLgr", p.ender.xLgr);
    atribuir("Nro", p.ender.nro);
    atribuir("XCpl", p.ender.xCpl);
    atribuir("XBairro", p.ender.xBairro);
    atribuir("CMun", CodigoOuVazio(p.ender.cMun));
    atribuir("XMun", p.ender.xMun);
    atribuir("UF", p.ender.UF);
    atribuir("CEP", Cep(p.ender.CEP));
    atribuir("CPais", CodigoOuVazio(p.ender.cPais));
    atribuir("XPais", p.ender.xPais);
    return cd;
}

bool Homologacao(const TCTe& c)
{
    return c.ide.tpAmb == taHomologacao;
}

// "CT-e" or "CT-e OS" in the printed messages.
QString NomeModelo(const TCTe& c)
{
    return c.ide.mod == 67 ? QStringLiteral("CT-e OS") : QStringLiteral("CT-e");
}

// Key of the contingency print block: state, emission type, emitter CNPJ,
// service value in cents, own-ICMS and ST indicators, day of issue, check digit.
QString ChaveContingencia(const TCTe& c)
{
    // The groups of the taxed situations are added up instead of switching on SituTrib; the key
    // needs to know just whether the sum is above zero, which gives the digit 1, or not, which
    // gives 2.
    const Decimal icms = c.imp.ICMS.ICMS00.vICMS + c.imp.ICMS.ICMS20.vICMS + c.imp.ICMS.ICMS90.vICMS
                         + c.imp.ICMS.ICMSOutraUF.vICMSOutraUF;
    // Each part has a fixed width, since the check digit and the printed block depend on position.
    // A service value of 1234.56 is rounded to two places, taken as 123456 and padded to
    // 00000000123456. With a one-digit emission type the base has 2+1+14+14+1+1+2 = 35 digits, and
    // the check digit makes the 36 that Contingencia_ID holds. rightJustified pads but does not
    // cut, so a longer part would lengthen the key.
    const QString base = QString::number(c.ide.cUF).rightJustified(2, u'0') + EnumParaStr(c.ide.tpEmis)
                         + Func::SomenteDigitos(c.emit_.CNPJ).rightJustified(14, u'0')
                         + QString::number(c.vPrest.vTPrest.Arredondado(2).Mantissa()).rightJustified(14, u'0')
                         + (icms > 0 ? u'1' : u'2') + (c.imp.ICMS.ICMS60.vICMSSTRet > 0 ? u'1' : u'2')
                         + c.ide.dhEmi.toString(QStringLiteral("dd"));
    return base + QString::number(ChaveAcesso::DigitoModulo11(base));
}

// cst90 and cstICMSOutraUF both print the code 90 and differ by their wording. The texts are
// UTF-8, so the result must pass through L() before it reaches a dataset.
const char* TextoSituacao(TpcnCSTIcms cst)
{
    switch (cst) {
    case cst00:
        return "00 - Tributação normal do ICMS";
    case cst20:
        return "20 - Tributação com BC reduzida do ICMS";
    case cst40:
        return "40 - ICMS isenção";
    case cst41:
        return "41 - ICMS não tributado";
    case cst51:
        return "51 - ICMS diferido";
    case cst60:
        return "60 - ICMS cobrado por substituição tributária";
    case cst90:
        return "90 - ICMS outros";
    case cstICMSOutraUF:
        return "90 - ICMS devido à UF de origem da prestação";
    case cstICMSSN:
        return "Simples Nacional";
    }
    return "";
}

// Uses the numeric value of the enum as the index, so the order of each label array must follow
// the order of its enum; inserting an enum value without its label shifts the ones after it. A
// value past the end gives empty text, and so does a negative one, because the cast turns it into
// a huge index.
template <typename E, std::size_t N>
QString Rotulo(E valor, const char* const (&rotulos)[N])
{
    const auto i = static_cast<std::size_t>(valor);
    return i < N ? L(rotulos[i]) : QString();
}

// Layout 2.00 states the payment; later layouts leave it to the taker: the
// sender pays at origin ("Pago"), the recipient on delivery ("A Pagar").
QString FormaPagamento(const TCTe& c)
{
    static const char* const formas[] = {"Pago", "A Pagar", "Outros"};
    // From layout 3.00 on forPag is not consulted and the label is derived from the taker, as the
    // switch below does.
    if (c.infCTe.versao < 3)
        return Rotulo(c.ide.forPag, formas);
    // Model 67 has its taker in another group, so toma03 says nothing about who pays and the field
    // stays blank.
    if (c.ide.mod == 67)
        return {};
    switch (c.ide.toma03.Toma) {
    case tmRemetente:
        return Rotulo(fpPago, formas);
    case tmDestinatario:
        return Rotulo(fpAPagar, formas);
    // A taker that is neither sender nor recipient prints "Outros", whichever party it is.
    case tmExpedidor:
    case tmRecebedor:
    case tmOutros:
        break;
    }
    return Rotulo(fpOutros, formas);
}

// The array must keep the order of TpcteModal, because Rotulo looks the name up by the numeric
// value of the enum.
QString NomeModal(TpcteModal modal)
{
    static const char* const nomes[] = {"RODOVIÁRIO", "AÉREO", "AQUAVIÁRIO", "FERROVIÁRIO", "DUTOVIÁRIO",
                                        "MULTIMODAL"};
    return Rotulo(modal, nomes);
}

// Bands of a modal's own box, by name prefix ("ModalRodoviarioOS" is road).
const std::pair<TpcteModal, const char*> kBandasModais[] = {
    {mdRodoviario, "ModalRodoviario"}, {mdAereo, "ModalAereo"},         {mdAquaviario, "ModalAquaviario"},
    {mdFerroviario, "ModalFerroviario"}, {mdDutoviario, "ModalDutoviario"}, {mdMultimodal, "ModalMultimodal"},
};

// Carried documents: paper invoices, NF-e and others, each with its printed line.
void CarregarDocumentos(DadosRelatorio& dados, const TCTe& c)
{
    ConjuntoDados& d = dados.Obter(QStringLiteral("DadosNotasFiscais"));
    const QString remetente = Func::FormataCNPJ_CPF(c.rem.CNPJCPF);
    for (const TInfNF& nf : c.infCTeNorm.infDoc.infNF) {
        d.Acrescentar();
        d.Atribuir(QStringLiteral("tpDoc"), QStringLiteral("NF"));
        d.Atribuir(QStringLiteral("CNPJCPF"), remetente);
        d.Atribuir(QStringLiteral("Serie"), nf.serie);
        d.Atribuir(QStringLiteral("NotaFiscal"), nf.nDoc);
        // Blanks lay the line out in columns: 16 for the type, the sender's document, 30 blanks,
        // the series, a 5-character separator and the number padded to 20. With an 18-character
        // CNPJ and a 3-digit series that is 92 characters, within the 100 of TextoImpressao, which
        // cuts anything longer.
        d.Atribuir(QStringLiteral("TextoImpressao"), QStringLiteral("NF").leftJustified(16) + remetente
                                                         + QString(30, u' ') + nf.serie + QStringLiteral("  /  ")
                                                         + nf.nDoc.rightJustified(20, u'0'));
    }
    for (const TInfNFe& nfe : c.infCTeNorm.infDoc.infNFe) {
        d.Acrescentar();
        d.Atribuir(QStringLiteral("tpDoc"), QStringLiteral("NFe"));
        d.Atribuir(QStringLiteral("CNPJCPF"), remetente);
        // The series and number are sliced out of the access key, where 22 digits come first
        // (state 2, year and month 4, CNPJ 14, model 2), then 3 of series and 9 of number. mid()
        // does not fail on a shorter key; it returns what there is, possibly nothing.
        d.Atribuir(QStringLiteral("Serie"), nfe.chave.mid(22, 3));
        d.Atribuir(QStringLiteral("NotaFiscal"), nfe.chave.mid(25, 9));
        d.Atribuir(QStringLiteral("ChaveAcesso"), nfe.chave);
        d.Atribuir(QStringLiteral("TextoImpressao"),
                   QStringLiteral("NF-e ") + nfe.chave.mid(25, 9) + QString(6, u' ') + nfe.chave);
    }
    static const char* const outros[] = {"Declaração", "Dutoviário", "CF-e SAT", "NFC-e", "Outros"};
    for (const TInfOutros& outro : c.infCTeNorm.infDoc.infOutros) {
        const QString rotulo = Rotulo(outro.tpDoc, outros);
        d.Acrescentar();
        d.Atribuir(QStringLiteral("tpDoc"), QStringLiteral("Outros"));
        d.Atribuir(QStringLiteral("CNPJCPF"), c.rem.CNPJCPF);
        // A document type without a label prints "Não informado" so that the column is not blank.
        // The fixed parts take 20+18+40 = 78 characters with a CNPJ, which leaves 22 of the
        // field's 100 for the document number.
        d.Atribuir(QStringLiteral("TextoImpressao"), (rotulo.isEmpty() ? L("Não informado") : rotulo).leftJustified(20)
                                                         + remetente + QString(40, u' ') + outro.nDoc);
    }
}

// Adds exactly one row whatever the tax situation, so the tax box has its situation text even when
// there are no amounts. The ICMS group to read is chosen by SituTrib; values left in other groups
// are ignored.
void CarregarImposto(DadosRelatorio& dados, const TCTe& c)
{
    const TICMS& icms = c.imp.ICMS;
    ConjuntoDados& d = dados.Obter(QStringLiteral("CalculoImposto"));
    d.Acrescentar();
    d.Atribuir(QStringLiteral("TXTSITTRIB"), L(TextoSituacao(icms.SituTrib)));
    // Arguments go in the order base, rate, tax, reduction, credit. All are Decimal, so the
    // compiler would not notice two of them swapped.
    const auto valores = [&d](const Decimal& bc, const Decimal& aliquota, const Decimal& imposto,
                              const Decimal& reducao, const Decimal& credito) {
        d.Atribuir(QStringLiteral("VBC"), bc);
        d.Atribuir(QStringLiteral("PICMS"), aliquota);
        d.Atribuir(QStringLiteral("VICMS"), imposto);
        d.Atribuir(QStringLiteral("pRedBC"), reducao);
        d.Atribuir(QStringLiteral("VCREDITO"), credito);
    };
    switch (icms.SituTrib) {
    case cst00:
        valores(icms.ICMS00.vBC, icms.ICMS00.pICMS, icms.ICMS00.vICMS, 0, 0);
        break;
    case cst20:
        valores(icms.ICMS20.vBC, icms.ICMS20.pICMS, icms.ICMS20.vICMS, icms.ICMS20.pRedBC, 0);
        break;
    // Tax withheld earlier under substitution: its base and rate use the common columns, but the
    // amount goes to VICMSST and the own-tax column VICMS receives 0.
    case cst60:
        valores(icms.ICMS60.vBCSTRet, icms.ICMS60.pICMSSTRet, 0, 0, icms.ICMS60.vCred);
        d.Atribuir(QStringLiteral("VICMSST"), icms.ICMS60.vICMSSTRet);
        break;
    case cst90:
        valores(icms.ICMS90.vBC, icms.ICMS90.pICMS, icms.ICMS90.vICMS, icms.ICMS90.pRedBC, icms.ICMS90.vCred);
        break;
    case cstICMSOutraUF:
        valores(icms.ICMSOutraUF.vBCOutraUF, icms.ICMSOutraUF.pICMSOutraUF, icms.ICMSOutraUF.vICMSOutraUF,
                icms.ICMSOutraUF.pRedBCOutraUF, 0);
        break;
    // For Simples Nacional the row carries the indicator and no base, rate or tax.
    case cstICMSSN:
        d.Atribuir(QStringLiteral("vIndSN"), icms.ICMSSN.indSN);
        break;
    // Exempt, untaxed and deferred services leave the amount fields unassigned, which differs from
    // the explicit zeros that valores() writes.
    case cst40:
    case cst41:
    case cst51:
        break;
    }
}

// Volumes: totals of cubic metres and units repeated on every row.
void CarregarVolumes(DadosRelatorio& dados, const TCTe& c)
{
    const TInfCarga& carga = c.infCTeNorm.infCarga;
    Decimal metrosCubicos;
    Decimal unidades;
    // The totals need a pass of their own before any row is written, because each row repeats
    // them. With entries of 2.5 M3, 800 KG and 10 units, three rows come out and all show MCub 2.5
    // and QVol 10. Weights and the other units do not enter either total.
    for (const TInfQ& q : carga.infQ) {
        if (q.cUnid == uM3)
            metrosCubicos += q.qCarga;
        else if (q.cUnid == uUNIDADE)
            unidades += q.qCarga;
    }
    ConjuntoDados& d = dados.Obter(QStringLiteral("Volumes"));
    // A null argument writes a row with the cargo data and totals but without the unit, type and
    // quantity of a measurement.
    const auto linha = [&](const TInfQ* q) {
        d.Acrescentar();
        d.Atribuir(QStringLiteral("Produto"), carga.proPred);
        d.Atribuir(QStringLiteral("CaracteristicaCarga"), carga.xOutCat);
        d.Atribuir(QStringLiteral("ValorServico"), carga.vCarga);
        d.Atribuir(QStringLiteral("MCub"), metrosCubicos);
        d.Atribuir(QStringLiteral("QVol"), unidades);
        if (!q)
            return;
        // Indexed by the cUnid enum, so the order here must match its values.
        static const char* const unidadesMedida[] = {"M3", "KG", "TON", "UND", "LT", "MMBTU"};
        d.Atribuir(QStringLiteral("UnMedida"), Rotulo(q->cUnid, unidadesMedida));
        d.Atribuir(QStringLiteral("DescTipo"), q->tpMed);
        d.Atribuir(QStringLiteral("QMedida"), q->qCarga);
    };
    for (const TInfQ& q : carga.infQ)
        linha(&q);
    // A document without quantities still needs one row, otherwise the product and the cargo value
    // would have nowhere to be printed.
    if (carga.infQ.isEmpty())
        linha(nullptr);
}

// Price components; without components one row still carries the totals.
void CarregarComponentes(DadosRelatorio& dados, const TCTe& c)
{
    ConjuntoDados& d = dados.Obter(QStringLiteral("ComponentesPrestacao"));
    // The totals are repeated on each component row so that a band can show them whichever row it
    // stands on: components of 100 and 20 in a service of 120 give two rows, both with
    // TotalServico 120.
    const auto linha = [&](const QString& nome, const Decimal& valor) {
        d.Acrescentar();
        d.Atribuir(QStringLiteral("Nome"), nome);
        d.Atribuir(QStringLiteral("Valor"), valor);
        d.Atribuir(QStringLiteral("TotalServico"), c.vPrest.vTPrest);
        d.Atribuir(QStringLiteral("TotalReceber"), c.vPrest.vRec);
    };
    for (const TComp& comp : c.vPrest.Comp)
        linha(comp.xNome, comp.vComp);
    if (c.vPrest.Comp.isEmpty())
        linha({}, 0);
}

// Observations with the line-break character `quebra` turned into line breaks.
void CarregarInformacoesAdicionais(DadosRelatorio& dados, const TCTe& c, const QString& quebra)
{
    // The empty separator must be tested, because QString::replace with an empty search text
    // inserts the replacement around each character instead of leaving the text alone.
    const auto emTexto = [&quebra](QString texto) {
        return quebra.isEmpty() ? texto : texto.replace(quebra, QStringLiteral("\n"));
    };
    ConjuntoDados& d = dados.Obter(QStringLiteral("InformacoesAdicionais"));
    d.Acrescentar();
    QString aviso;
    // Three contingency emission types share one notice and teDPEC has its own; with any other
    // emission type aviso stays empty and the texts below are printed unchanged.
    if (c.ide.tpEmis == teContingencia || c.ide.tpEmis == teSCAN || c.ide.tpEmis == teFSDA)
        aviso = L("DACTE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS");
    else if (c.ide.tpEmis == teDPEC)
        aviso = L("DACTE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL");
    // The notice goes on a line of its own above the text. When the text is empty the notice
    // stands alone, without a trailing line break.
    const auto comAviso = [&aviso](const QString& texto) {
        return aviso.isEmpty() ? texto : texto.isEmpty() ? aviso : aviso + u'\n' + texto;
    };
    d.Atribuir(QStringLiteral("OBS"), comAviso(emTexto(c.compl_.xObs)));
    d.Atribuir(QStringLiteral("infAdFisco"), comAviso(emTexto(c.imp.infAdFisco)));
    // Each contributor note becomes one "campo : texto" line. Their own text does not pass through
    // emTexto, so a separator character inside it is printed as it is.
    QStringList observacoes;
    for (const TObsCont& o : c.compl_.ObsCont)
        observacoes << o.xCampo + QStringLiteral(" : ") + o.xTexto;
    d.Atribuir(QStringLiteral("ObsCont"), observacoes.join(u'\n'));
    d.Atribuir(QStringLiteral("Fluxo_xOrig"), c.compl_.fluxo.xOrig);
    d.Atribuir(QStringLiteral("Fluxo_xDest"), c.compl_.fluxo.xDest);
    d.Atribuir(QStringLiteral("Fluxo_xRota"), c.compl_.fluxo.xRota);
    const TEntrega& entrega = c.compl_.Entrega;
    // Three of the delivery kinds share the single date dProg and differ in the label, while a
    // period has a start and an end. The empty first label takes index 0, which puts the three
    // texts at 1 to 3. Without a date, the Entrega fields stay unassigned.
    switch (entrega.TipoData) {
    case tdNaData:
    case tdAteData:
    case tdApartirData: {
        static const char* const periodos[] = {"", "NA DATA", "ATE A DATA", "A PARTIR DE"};
        d.Atribuir(QStringLiteral("Entrega_tpPer"), Rotulo(entrega.TipoData, periodos));
        d.Atribuir(QStringLiteral("Entrega_dProg"), DataCurta(entrega.comData.dProg));
        break;
    }
    case tdNoPeriodo:
        d.Atribuir(QStringLiteral("Entrega_tpPer"), QStringLiteral("NO PERIODO"));
        d.Atribuir(QStringLiteral("Entrega_dIni"), DataCurta(entrega.noPeriodo.dIni));
        d.Atribuir(QStringLiteral("Entrega_dFim"), DataCurta(entrega.noPeriodo.dFim));
        break;
    case tdSemData:
    case tdNaoInformado:
        break;
    }
}

// Insurance, road and waterway modal.
void CarregarModais(DadosRelatorio& dados, const TCTe& c)
{
    const bool os = c.ide.mod == 67;
    const TInfCTeNorm& n = c.infCTeNorm;
    {
        ConjuntoDados& d = dados.Obter(QStringLiteral("Seguro"));
        static const char* const responsaveis[] = {"Remetente", "Expedidor", "Recebedor",
                                                   "Destinatário", "Emitente", "Tomador"};
        // One row for each insurance entry; a document without insurance leaves the dataset empty.
        for (const TSeg& seg : n.seg) {
            d.Acrescentar();
            d.Atribuir(QStringLiteral("RESPONSAVEL"), Rotulo(seg.respSeg, responsaveis));
            d.Atribuir(QStringLiteral("NOMESEGURADORA"), seg.xSeg);
            d.Atribuir(QStringLiteral("NUMEROAPOLICE"), seg.nApol);
            d.Atribuir(QStringLiteral("NUMEROAVERBACAO"), seg.nAver);
        }
    }

    // Road modal
    {
        ConjuntoDados& d = dados.Obter(QStringLiteral("ModalRodoviario"));
        // The road row is added for any modal, unlike the waterway row further down. Acrescentar
        // later hides the road bands when the document travels another way.
        d.Acrescentar();
        d.Atribuir(QStringLiteral("RNTRC"), n.rodo.RNTRC);
        // The road group's own forecast date wins, then the programmed delivery date of the
        // complement. If neither is valid, DataCurta gives empty text.
        d.Atribuir(QStringLiteral("DATAPREVISTA"),
                   DataCurta(n.rodo.dPrev.isValid() ? n.rodo.dPrev : c.compl_.Entrega.comData.dProg));
        d.Atribuir(QStringLiteral("LOTACAO"), n.rodo.lota == ltSim ? L("Sim") : L("Não"));
        d.Atribuir(QStringLiteral("CIOT"), n.rodo.CIOT);
        QStringList lacres;
        // Gathers seal numbers at three levels: transport units, the cargo units inside them, and
        // cargo units attached directly to the document. It is called for each paper invoice, NF-e
        // and other document, and appends to the same list, so the LACRES text reads like
        // "A1/B2/C3" across the whole CT-e, cut at 255 characters. Repeated numbers are kept.
        const auto unidades = [&lacres](const TColecao<TInfUnidCarga>& carga, const TColecao<TInfUnidTransp>& transp) {
            for (const TInfUnidTransp& t : transp) {
                for (const TLacre& l : t.lacUnidTransp)
                    lacres << l.nLacre;
                for (const TInfUnidCarga& u : t.infUnidCarga)
                    for (const TLacre& l : u.lacUnidCarga)
                        lacres << l.nLacre;
            }
            for (const TInfUnidCarga& u : carga)
                for (const TLacre& l : u.lacUnidCarga)
                    lacres << l.nLacre;
        };
        for (const TInfNF& nf : n.infDoc.infNF)
            unidades(nf.infUnidCarga, nf.infUnidTransp);
        for (const TInfNFe& nfe : n.infDoc.infNFe)
            unidades(nfe.infUnidCarga, nfe.infUnidTransp);
        for (const TInfOutros& outro : n.infDoc.infOutros)
            unidades(outro.infUnidCarga, outro.infUnidTransp);
        d.Atribuir(QStringLiteral("LACRES"), lacres.join(u'/'));
        if (os) {
            // The authorisation belongs to the service, with or without a vehicle group.
            const TRodoOS& r = n.rodoOS;
            d.Atribuir(QStringLiteral("TAF"), r.TAF);
            d.Atribuir(QStringLiteral("NroRegEstadual"), r.NroRegEstadual);
            static const char* const fretamentos[] = {"", "Eventual", "Contínuo"};
            // Value 0 has an empty label, so a service with no charter type prints nothing here.
            d.Atribuir(QStringLiteral("tpFretamento"), Rotulo(r.infFretamento.tpFretamento, fretamentos));
            d.Atribuir(QStringLiteral("dhViagem"), r.infFretamento.dhViagem);
        }

        ConjuntoDados& veiculos = dados.Obter(QStringLiteral("Veiculos"));
        for (const TVeic& v : n.rodo.veic) {
            veiculos.Acrescentar();
            veiculos.Atribuir(QStringLiteral("tpVeic"), v.tpVeic == tvTracao ? L("Tração") : L("Reboque"));
            veiculos.Atribuir(QStringLiteral("placa"), v.placa);
            veiculos.Atribuir(QStringLiteral("UF"), v.UF);
            // A vehicle owned by a third party shows its owner's registration; any other shows the
            // carrier's from the road group.
            veiculos.Atribuir(QStringLiteral("RNTRC"), v.tpProp == tpTerceiro ? v.prop.RNTRC : n.rodo.RNTRC);
            veiculos.Atribuir(QStringLiteral("RENAVAM"), v.RENAVAM);
        }
        const TVeicOS& vos = n.rodoOS.veic;
        // The passenger-service vehicle gets a row when it has a plate; the plate is what tells an
        // informed vehicle group from an empty one.
        if (os && !vos.placa.isEmpty()) {
            // The owner's document number decides where the three fields below come from. When it
            // is empty the vehicle counts as the carrier's own, so TAF and state registration come
            // from the service group and the document from the emitter. The choice is made once
            // for all three, which avoids mixing data of two companies in one row.
            const bool proprietario = !vos.prop.CNPJCPF.isEmpty();
            veiculos.Acrescentar();
            veiculos.Atribuir(QStringLiteral("placa"), vos.placa);
            veiculos.Atribuir(QStringLiteral("UF"), vos.UF);
            veiculos.Atribuir(QStringLiteral("RENAVAM"), vos.RENAVAM);
            veiculos.Atribuir(QStringLiteral("TAF"), proprietario ? vos.prop.TAF : n.rodoOS.TAF);
            veiculos.Atribuir(QStringLiteral("NroRegEstadual"),
                              proprietario ? vos.prop.NroRegEstadual : n.rodoOS.NroRegEstadual);
            veiculos.Atribuir(QStringLiteral("CPF/CNPJ"),
                              Func::FormataCNPJ_CPF(proprietario ? vos.prop.CNPJCPF : c.emit_.CNPJ));
        }
        ConjuntoDados& vales = dados.Obter(QStringLiteral("ValePedagio"));
        for (const TValePed& vale : n.rodo.valePed) {
            vales.Acrescentar();
            vales.Atribuir(QStringLiteral("CNPJPg"), Func::FormataCNPJ_CPF(vale.CNPJPg));
            vales.Atribuir(QStringLiteral("CNPJForn"), Func::FormataCNPJ_CPF(vale.CNPJForn));
            vales.Atribuir(QStringLiteral("nCompra"), vale.nCompra);
            vales.Atribuir(QStringLiteral("vValePed"), vale.vValePed);
        }
        ConjuntoDados& motoristas = dados.Obter(QStringLiteral("Motorista"));
        for (const TMoto& m : n.rodo.moto) {
            motoristas.Acrescentar();
            motoristas.Atribuir(QStringLiteral("xNome"), m.xNome);
            motoristas.Atribuir(QStringLiteral("CPF"), m.CPF);
        }
    }

    // Waterway modal
    if (c.ide.modal == mdAquaviario) {
        const TAquav& a = n.aquav;
        ConjuntoDados& d = dados.Obter(QStringLiteral("ModalAquaviario"));
        d.Acrescentar();
        d.Atribuir(QStringLiteral("vPrest"), a.vPrest);
        d.Atribuir(QStringLiteral("vAFRMM"), a.vAFRMM);
        d.Atribuir(QStringLiteral("nBooking"), a.nBooking);
        d.Atribuir(QStringLiteral("nCtrl"), a.nCtrl);
        d.Atribuir(QStringLiteral("xNavio"), a.xNavio);
        // The voyage is text in the document but an integer in the dataset; text that is not a
        // number becomes 0.
        d.Atribuir(QStringLiteral("nViag"), a.nViag.toInt());
        static const char* const direcoes[] = {"Norte", "Leste", "Sul", "Oeste"};
        d.Atribuir(QStringLiteral("direc"), Rotulo(a.direc, direcoes));
        d.Atribuir(QStringLiteral("prtEmb"), a.prtEmb);
        d.Atribuir(QStringLiteral("prtTrans"), a.prtTrans);
        d.Atribuir(QStringLiteral("prtDest"), a.prtDest);
        d.Atribuir(QStringLiteral("tpNav"),
                   a.tpNav == tnInterior ? QStringLiteral("Interior") : QStringLiteral("Cabotagem"));
        d.Atribuir(QStringLiteral("irin"), a.irin);
        // All barges share the single waterway row, joined as "A, B, C" and cut at the 190
        // characters of the field.
        QStringList balsas;
        for (const TBalsa& b : a.balsa)
            balsas << b.xBalsa;
        d.Atribuir(QStringLiteral("xBalsa"), balsas.join(QStringLiteral(", ")));
    }
}

// Air, rail, pipeline and multimodal groups, as documents of other systems carry them.
void CarregarOutrosModais(DadosRelatorio& dados, const TCTe& c)
{
    const TInfCTeNorm& n = c.infCTeNorm;
    // At most one row is added, in the dataset of the document's modal. Road and waterway fall
    // through with nothing to do, since CarregarModais has already handled them.
    switch (c.ide.modal) {
    case mdAereo: {
        const TAereo& a = n.aereo;
        ConjuntoDados& d = dados.Obter(QStringLiteral("ModalAereo"));
        d.Acrescentar();
        // The test keeps a missing number unassigned; toInt() on empty text would store a 0 that
        // looks like a real one.
        if (!a.nMinu.isEmpty())
            d.Atribuir(QStringLiteral("nMinu"), a.nMinu.toInt());
        d.Atribuir(QStringLiteral("nOCA"), a.nOCA);
        // The document holds a plain date and the field a date-time, so midnight is added. An
        // invalid date is passed on as an invalid date-time.
        d.Atribuir(QStringLiteral("dPrevAereo"),
                   a.dPrevAereo.isValid() ? QDateTime(a.dPrevAereo, QTime(0, 0)) : QDateTime());
        d.Atribuir(QStringLiteral("xDime"), a.xDime);
        d.Atribuir(QStringLiteral("cInfManu"), a.cInfManu.join(u' '));
        d.Atribuir(QStringLiteral("CL"), a.tarifa.CL);
        d.Atribuir(QStringLiteral("cTar"), a.tarifa.cTar);
        d.Atribuir(QStringLiteral("vTar"), a.tarifa.vTar);
        break;
    }
    case mdFerroviario: {
        const TFerrov& f = n.ferrov;
        static const char* const trafegos[] = {"Próprio", "Mútuo", "Rodoferroviário", "Rodoviário"};
        static const char* const ferrovias[] = {"", "Ferrovia de origem", "Ferrovia de destino"};
        // These codes are text, so Rotulo cannot be used. A number within the array becomes its
        // label, for example tpTraf "1" gives "Mútuo"; anything else, such as "9" or an empty
        // text, is printed as it came, so an unexpected code remains visible.
        const auto rotulo = [](const QString& codigo, const auto& rotulos) {
            bool ok = false;
            const int i = codigo.toInt(&ok);
            return ok && i >= 0 && i < int(std::size(rotulos)) ? L(rotulos[i]) : codigo;
        };
        ConjuntoDados& d = dados.Obter(QStringLiteral("ModalFerroviario"));
        d.Acrescentar();
        d.Atribuir(QStringLiteral("tpTraf"), rotulo(f.tpTraf, trafegos));
        d.Atribuir(QStringLiteral("respFat"), rotulo(f.respFat, ferrovias));
        d.Atribuir(QStringLiteral("ferrEmi"), rotulo(f.ferrEmi, ferrovias));
        d.Atribuir(QStringLiteral("vFrete"), f.vFrete);
        d.Atribuir(QStringLiteral("chCTeFerroOrigem"), f.chCTeFerroOrigem);
        d.Atribuir(QStringLiteral("fluxo"), f.fluxo);
        break;
    }
    case mdDutoviario: {
        ConjuntoDados& d = dados.Obter(QStringLiteral("ModalDutoviario"));
        d.Acrescentar();
        d.Atribuir(QStringLiteral("vTar"), n.duto.vTar);
        d.Atribuir(QStringLiteral("dIni"), DataCurta(n.duto.dIni));
        d.Atribuir(QStringLiteral("dFim"), DataCurta(n.duto.dFim));
        break;
    }
    case mdMultimodal: {
        const TMultimodal& m = n.multimodal;
        ConjuntoDados& d = dados.Obter(QStringLiteral("MultiModal"));
        d.Acrescentar();
        d.Atribuir(QStringLiteral("COTM"), m.COTM);
        d.Atribuir(QStringLiteral("indNegociavel"), m.indNegociavel);
        // Three outcomes: nothing when the indicator is missing, "Sim" for "1" and "Não" for any
        // other text.
        if (!m.indNegociavel.isEmpty())
            d.Atribuir(QStringLiteral("Negociavel"), m.indNegociavel == u"1" ? L("Sim") : L("Não"));
        d.Atribuir(QStringLiteral("xSeg"), m.xSeg);
        d.Atribuir(QStringLiteral("nApol"), m.nApol);
        d.Atribuir(QStringLiteral("nAver"), m.nAver);
        break;
    }
    case mdRodoviario:
    case mdAquaviario:
        break;
    }
}

void CarregarOutros(DadosRelatorio& dados, const TCTe& c)
{
    const bool os = c.ide.mod == 67;
    const TInfCTeNorm& n = c.infCTeNorm;
    // Previous documents: one row per paper document or electronic key.
    {
        ConjuntoDados& d = dados.Obter(QStringLiteral("DocAnterior"));
        static const char* const tipos[] = {"CTRC", "CTAC", "ACT", "NF Modelo 7", "NF Modelo 27", "CAN", "CTMC",
                                            "ATRE", "DTA", "CAI", "CCPI", "CA", "TIF", "BL", "Outros"};
        for (const TEmiDocAnt& emissor : n.docAnt.emiDocAnt) {
            // Starts a row with the issuer's data and must run before the document's own fields
            // are assigned, since Atribuir writes to the last row. An issuer with two paper
            // documents and one electronic key gives three rows with the same issuer; an issuer
            // without documents gives none.
            const auto linha = [&] {
                d.Acrescentar();
                d.Atribuir(QStringLiteral("CNPJCPF"), Func::FormataCNPJ_CPF(emissor.CNPJCPF));
                d.Atribuir(QStringLiteral("xNome"), emissor.xNome);
                d.Atribuir(QStringLiteral("UF"), emissor.UF);
                d.Atribuir(QStringLiteral("IE"), emissor.IE);
            };
            for (const TIdDocAnt& id : emissor.idDocAnt) {
                for (const TIdDocAntPap& papel : id.idDocAntPap) {
                    linha();
                    d.Atribuir(QStringLiteral("Tipo"), Rotulo(papel.tpDoc, tipos));
                    d.Atribuir(QStringLiteral("Serie"), papel.serie);
                    d.Atribuir(QStringLiteral("nDoc"), papel.nDoc);
                    d.Atribuir(QStringLiteral("dEmi"), DataCurta(papel.dEmi));
                }
                for (const TIdDocAntEle& eletronico : id.idDocAntEle) {
                    linha();
                    d.Atribuir(QStringLiteral("Tipo"), QStringLiteral("CT-e"));
                    d.Atribuir(QStringLiteral("Chave"), eletronico.chCTe);
                }
            }
        }
    }

    {
        ConjuntoDados& d = dados.Obter(QStringLiteral("AnuladoComple"));
        // The complemented key comes first and the annulled one second; each adds a row when it is
        // filled, so the usual document leaves this dataset empty.
        for (const QString& ch : {c.infCteComp.chCTe, c.infCteAnu.chCte})
            if (!ch.isEmpty()) {
                d.Acrescentar();
                d.Atribuir(QStringLiteral("Chave"), ch);
            }
    }
    {
        ConjuntoDados& d = dados.Obter(QStringLiteral("ProdutosPerigosos"));
        for (const TPeri& p : n.peri) {
            d.Acrescentar();
            d.Atribuir(QStringLiteral("nONU"), p.nONU);
            d.Atribuir(QStringLiteral("xNomeAE"), p.xNomeAE);
            d.Atribuir(QStringLiteral("xClaRisco"), p.xClaRisco);
            d.Atribuir(QStringLiteral("grEmb"), p.grEmb);
            d.Atribuir(QStringLiteral("qTotProd"), p.qTotProd);
            d.Atribuir(QStringLiteral("qVolTipo"), p.qVolTipo);
            d.Atribuir(QStringLiteral("pontoFulgor"), p.pontoFulgor);
        }
    }
    {
        ConjuntoDados& d = dados.Obter(QStringLiteral("VeiculosNovos"));
        for (const TVeicNovos& v : n.veicNovos) {
            d.Acrescentar();
            d.Atribuir(QStringLiteral("Chassi"), v.chassi);
            d.Atribuir(QStringLiteral("cCor"), v.cCor);
            d.Atribuir(QStringLiteral("xCor"), v.xCor);
            d.Atribuir(QStringLiteral("cMod"), v.cMod);
            d.Atribuir(QStringLiteral("vUnit"), v.vUnit);
            d.Atribuir(QStringLiteral("vFrete"), v.vFrete);
        }
    }
    // The service description and the federal taxes are printed for model 67; for other models
    // both datasets stay without rows.
    if (os) {
        ConjuntoDados& servico = dados.Obter(QStringLiteral("InfServico"));
        servico.Acrescentar();
        servico.Atribuir(QStringLiteral("xDescServ"), n.infServico.xDescServ);
        servico.Atribuir(QStringLiteral("qCarga"), n.infServico.qCarga);
        const TInfTribFed& t = c.imp.infTribFed;
        ConjuntoDados& tributos = dados.Obter(QStringLiteral("InfTribFed"));
        tributos.Acrescentar();
        tributos.Atribuir(QStringLiteral("vPIS"), t.vPIS);
        tributos.Atribuir(QStringLiteral("vCOFINS"), t.vCOFINS);
        tributos.Atribuir(QStringLiteral("vIR"), t.vIR);
        tributos.Atribuir(QStringLiteral("vINSS"), t.vINSS);
        tributos.Atribuir(QStringLiteral("vCSLL"), t.vCSLL);
    }
    {
        // One row is added even without a route, with empty text. Two-letter states joined by " -
        // " take 5 characters each less 3 at the end, so the 110 characters of UFsPer hold 22
        // states (107) but not 23 (112).
        QStringList ufs;
        for (const TInfPercurso& p : c.ide.infPercurso)
            ufs << p.UFPer;
        ConjuntoDados& d = dados.Obter(QStringLiteral("Percurso"));
        d.Acrescentar();
        d.Atribuir(QStringLiteral("UFsPer"), ufs.join(QStringLiteral(" - ")));
    }
}

} // namespace

// Creating the datasets here lets the loading code call Obter for each of them from the first
// document on. Between documents the rows are emptied and the field definitions remain.
TDACTEPrinter::TDACTEPrinter(QObject* parent)
    : DactePrinterBase(parent)
{
    CriarConjuntos(m_dados);
}

TDACTEPrinter::~TDACTEPrinter() = default;

// For callers that cannot work without an engine: it throws a readable error instead of returning
// null. Code where the engine is optional, such as the consultation address and the line-break
// setting, tests CTeEngine() itself.
TCTeEngine& TDACTEPrinter::Motor() const
{
    TCTeEngine* motor = CTeEngine();
    if (!motor)
        throw ErroRelatorio(QStringLiteral("Propriedade CTeEngine não assinalada."));
    return *motor;
}

ModeloRelatorio TDACTEPrinter::CarregarModelo(Tipo tipo) const
{
    const QString setting =
        tipo == Tipo::Documento ? m_fastFile : tipo == Tipo::Evento ? m_fastFileEvento : m_fastFileInutilizacao;
    // These names go into the error messages; the choice of template depends on the settings
    // above.
    const QString nome = tipo == Tipo::Documento ? QStringLiteral("DACTE")
                         : tipo == Tipo::Evento  ? QStringLiteral("EVENTO")
                                                 : QStringLiteral("INUTILIZAÇÃO");
    if (setting.trimmed().isEmpty())
        throw ErroRelatorio(QStringLiteral("Caminho do arquivo de impressão do %1 não assinalado.").arg(nome));
    // A document or event setting may hold either a file path ending in .fr3, in any letter case,
    // or the template text itself. The voiding setting is taken as a path whatever its ending.
    const bool arquivo
        = tipo == Tipo::Inutilizacao || setting.trimmed().endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive);
    if (!arquivo)
        return ModeloRelatorio::DeTexto(setting);
    // isFile() also refuses a folder, so a wrong path stops here with its name in the message,
    // before the template reader is called.
    if (!QFileInfo(setting.trimmed()).isFile())
        throw ErroRelatorio(QStringLiteral("Caminho do arquivo de impressão %1 %2 \"%3\" inválido.")
                                .arg(tipo == Tipo::Inutilizacao ? QStringLiteral("de") : QStringLiteral("do"), nome,
                                     setting));
    return ModeloRelatorio::DeArquivo(setting.trimmed());
}

// The template is taken by value because the steps below change its bands, margins and border
// widths. PrepareReport passes the same template for each document, so changes made in place would
// pile up: with a border factor of 2, a width of 1 would become 2, then 4, then 8.
void TDACTEPrinter::Acrescentar(ModeloRelatorio modelo)
{
    // Chooses which child band follows the event header by setting filha. Event types not listed
    // keep the child named in the template, and so do documents and voidings, for which
    // m_tipoEvento is -1.
    if (Banda* proc = modelo.BandaPorNome(QStringLiteral("ChildProcEvento"))) {
        switch (m_tipoEvento) {
        case teCCe:
            proc->filha = QStringLiteral("ChildCorrecao");
            break;
        case teCancelamento:
        case tePrestDesacordo:
            proc->filha = QStringLiteral("ChildJustificativa");
            break;
        case teComprEntrega:
            proc->filha = QStringLiteral("ChildComprovanteEntrega");
            break;
        case teCancComprEntrega:
            proc->filha = QStringLiteral("ChildCancComp");
            break;
        default:
            break;
        }
    }
    // The correction rows belong to correction letters alone; for other events, and for documents,
    // the band is hidden.
    if (Banda* correcao = modelo.BandaPorNome(QStringLiteral("DadosCorrecao")))
        correcao->visivel = m_tipoEvento == teCCe;
    // Only the document's own modal box is printed.
    for (Banda& banda : modelo.bandas)
        for (const auto& [modal, prefixo] : kBandasModais)
            if (banda.nome.startsWith(QLatin1String(prefixo), Qt::CaseInsensitive) && modal != m_modal)
                banda.visivel = false;
    if (Banda* lotacao = modelo.BandaPorNome(QStringLiteral("ChildRodoviarioLotacao")))
        lotacao->visivel = m_lotacao;
    // Templates without the QR code picture are accepted; the code is set just when the object
    // exists.
    if (modelo.ObjetoPorNome(QStringLiteral("ImgQrCode")))
        modelo.DefinirQrCode(QStringLiteral("ImgQrCode"), m_qrCode);

    AplicarMargens(modelo.pagina.margens);
    for (Banda& banda : modelo.bandas)
        for (ObjetoRelatorio& objeto : banda.objetos)
            objeto.espessura *= m_espessuraBorda;
    // Must come last: the pages are laid out here from the adjusted template and the rows now in
    // m_dados, and they are added after those already prepared.
    m_preparado.Acrescentar(modelo, m_dados);
}

// ---------------------------------------------------------------- document data

void TDACTEPrinter::CarregarIdentificacao(const TCTe& c)
{
    const bool os = c.ide.mod == 67;
    // Strips the text prefix of the Id, leaving the digits used both for the bar code and, in
    // groups of four, for the readable key.
    const QString chave = Func::SomenteDigitos(c.infCTe.Id);
    ConjuntoDados& d = m_dados.Obter(QStringLiteral("Identificacao"));
    d.Acrescentar();
    const TIde& i = c.ide;
    d.Atribuir(QStringLiteral("Versao"), QString::number(c.infCTe.versao, 'f', 2));
    d.Atribuir(QStringLiteral("Id"), chave);
    d.Atribuir(QStringLiteral("Chave"), EmGrupos(chave));
    d.Atribuir(QStringLiteral("CUF"), QString::number(i.cUF));
    d.Atribuir(QStringLiteral("CCT"), QString::number(i.cCT).rightJustified(8, u'0'));
    d.Atribuir(QStringLiteral("CFOP"), QString::number(i.CFOP));
    d.Atribuir(QStringLiteral("NatOp"), i.natOp);
    d.Atribuir(QStringLiteral("forPag"), FormaPagamento(c));
    d.Atribuir(QStringLiteral("Mod_"), QString::number(i.mod));
    d.Atribuir(QStringLiteral("Serie"), QString::number(i.serie));
    // Pads to nine digits so that the slices fall in the right place: 1234 becomes 000001234 and
    // prints as 000.001.234, the 11 characters of the NCT field.
    const QString numero = QString::number(i.nCT).rightJustified(9, u'0');
    d.Atribuir(QStringLiteral("NCT"), numero.left(3) + u'.' + numero.mid(3, 3) + u'.' + numero.mid(6));
    d.Atribuir(QStringLiteral("dhEmi"), i.dhEmi);
    d.Atribuir(QStringLiteral("TpImp"), i.tpImp == tiRetrato ? QStringLiteral("1") : QStringLiteral("2"));
    // The report distinguishes just two cases: normal emission prints 1 and any contingency type
    // prints 5, not its own code.
    d.Atribuir(QStringLiteral("TpEmis"), i.tpEmis == teNormal ? QStringLiteral("1") : QStringLiteral("5"));
    d.Atribuir(QStringLiteral("CDV"), QString::number(i.cDV));
    d.Atribuir(QStringLiteral("TpAmb"), Homologacao(c) ? QStringLiteral("2") : QStringLiteral("1"));
    // The empty label holds index 4, so that the two simplified types stay at 5 and 6.
    static const char* const tipos[] = {"Normal", "Complemento", "Anulação", "Substituto", "",
                                        "CTe Simplificado", "CTe Simplificado - Substituto"};
    d.Atribuir(QStringLiteral("TpCT"), Rotulo(i.tpCTe, tipos));
    d.Atribuir(QStringLiteral("ProcEmi"), i.procEmi == peAplicativoContribuinte ? QStringLiteral("0") : QString());
    d.Atribuir(QStringLiteral("VerProc"), i.verProc);
    d.Atribuir(QStringLiteral("cMunEmi"), CodigoOuVazio(i.cMunEnv));
    d.Atribuir(QStringLiteral("xMunEmi"), i.xMunEnv);
    d.Atribuir(QStringLiteral("UFEmi"), i.UFEnv);
    d.Atribuir(QStringLiteral("modal"), EnumParaStr(i.modal));
    d.Atribuir(QStringLiteral("DescModal"), NomeModal(i.modal));
    static const char* const servicos[] = {"Normal", "Subcontratação", "Redespacho", "Intermediário",
                                           "Vinc. a Multimodal", "Transporte de Pessoas",
                                           "Transporte de Valores", "Excesso de Bagagem"};
    d.Atribuir(QStringLiteral("tpServ"), Rotulo(i.tpServ, servicos));
    const bool globalizado = i.indGlobalizado == tiSim;
    d.Atribuir(QStringLiteral("indGlobalizado"), globalizado ? L("Sim") : L("Não"));
    // An observation left over in a document not marked as globalised is not printed.
    if (globalizado && !c.infCTeNorm.infGlobalizado.xObs.trimmed().isEmpty())
        d.Atribuir(QStringLiteral("ObsGlobalizado"), c.infCTeNorm.infGlobalizado.xObs);
    d.Atribuir(QStringLiteral("cMunIni"), CodigoOuVazio(i.cMunIni));
    d.Atribuir(QStringLiteral("xMunIni"), i.xMunIni);
    d.Atribuir(QStringLiteral("UFIni"), i.UFIni);
    d.Atribuir(QStringLiteral("cMunFim"), CodigoOuVazio(i.cMunFim));
    d.Atribuir(QStringLiteral("xMunFim"), i.xMunFim);
    d.Atribuir(QStringLiteral("UFFim"), i.UFFim);
    d.Atribuir(QStringLiteral("retira"), EnumParaStr(i.retira));
    d.Atribuir(QStringLiteral("xDetRetira"), i.xDetRetira);
    static const char* const tomadores[] = {"Remetente", "Expedidor", "Recebedor", "Destinatário", "Outros"};
    d.Atribuir(QStringLiteral("toma"), Rotulo(i.toma03.Toma, tomadores));
    d.Atribuir(QStringLiteral("refCTE"), i.refCTe);
    // The address is looked up by model, state, environment, service and layout version. It is
    // optional: without an engine the field is left unassigned, and an EngineError from loading
    // the table or finding the entry is absorbed by the catch below. Other exceptions still reach
    // the caller.
    if (TCTeEngine* motor = CTeEngine()) {
        try {
            const auto tabela = TabelaServicos::Carregar(motor->Configuracoes().RecursoServicos(),
                                                         motor->Configuracoes().Arquivos().IniServicos());
            d.Atribuir(QStringLiteral("URL"),
                       tabela
                           ->LerServicoDeParams(os ? QStringLiteral("CTeOS") : QStringLiteral("CTe"),
                                                DFe::CodigoParaUF(i.cUF), i.tpAmb,
                                                CTeServicos::NomeServico(LayURLConsultaCTe), c.infCTe.versao)
                           .url);
        } catch (const EngineError&) {
            // A state without a consultation address prints none.
        }
    }
}

// Print settings, the key and protocol block and the status message.
void TDACTEPrinter::CarregarParametros(const TCTe& c, const QString& nomeTomador)
{
    const QString doc = NomeModelo(c);
    ConjuntoDados& d = m_dados.Obter(QStringLiteral("Parametros"));
    d.Acrescentar();
    d.Atribuir(QStringLiteral("Versao"), QString::number(c.infCTe.versao, 'f', 2));
    // The setting is clamped to the range 0 to 2, so a 5 is passed as "2" and a negative number as
    // "0"; the field has room for one character.
    d.Atribuir(QStringLiteral("PrintCanhoto"), QString::number(qBound(0, m_posCanhoto, 2)));
    if (m_exibeResumoCanhoto)
        d.Atribuir(QStringLiteral("ResumoCanhoto"),
                   QStringLiteral("EMIT: ") + c.emit_.xNome + L(" - EMISSÃO: ") + DataCurta(c.ide.dhEmi.date())
                       + QStringLiteral("  - TOMADOR: ") + nomeTomador + QStringLiteral(" - VALOR A RECEBER: R$ ")
                       + Formatacao::Numero(c.vPrest.vRec, QStringLiteral(",0.00")));
    d.Atribuir(QStringLiteral("Imagem"), Logo());
    d.Atribuir(QStringLiteral("LogoCarregado"), DadosLogo());
    d.Atribuir(QStringLiteral("Sistema"), Sistema());
    d.Atribuir(QStringLiteral("Usuario"), Usuario());
    d.Atribuir(QStringLiteral("Site"), Site());
    d.Atribuir(QStringLiteral("Email"), Email());
    d.Atribuir(QStringLiteral("Desconto"), m_imprimeDescPorc ? QStringLiteral("DESC %") : QStringLiteral("V.DESC."));

    const TProcCTe& proc = c.procCTe;
    // A cancellation can be told by the printer's own setting or by the protocol's status, and
    // either is enough.
    const bool cancelado = m_cancelada || proc.cStat == 101;
    const bool semProtocolo = m_protocolo.isEmpty() && proc.nProt.isEmpty();
    const TTipoEmissao emissao = c.ide.tpEmis;
    const bool contingenciaFs = emissao == teContingencia || emissao == teFSDA;
    // The first matching case wins: the test environment hides all other states, and a document
    // without a protocol is shown as unauthorised even if marked as cancelled. The contingency
    // branch leaves the text empty on purpose of order: without it a security-form document, which
    // has no protocol yet, would fall into the next branch and print as unauthorised.
    QString mensagem;
    if (Homologacao(c))
        mensagem = doc + L(" sem Valor Fiscal\r\nHOMOLOGAÇÃO");
    else if (contingenciaFs)
        mensagem.clear();
    else if (semProtocolo)
        mensagem = doc + L(" sem Autorização\r\nde Uso da SEFAZ");
    else if (cancelado)
        mensagem = doc + QStringLiteral(" Cancelado");
    d.Atribuir(QStringLiteral("Mensagem0"), mensagem);

    const QString autorizacao = L("PROTOCOLO DE AUTORIZAÇÃO DE USO");
    QString descricao;
    QString valor;
    QString id;
    // The contingency block applies while none of the three listed statuses has arrived. A teFSDA
    // document with cStat 0 prints its 36-digit contingency key; once it has cStat 100 it takes
    // the else branch and prints the protocol like a normal one.
    if (emissao != teNormal && emissao != teSCAN && proc.cStat != 100 && proc.cStat != 101 && proc.cStat != 110) {
        id = ChaveContingencia(c);
        if (contingenciaFs) {
            descricao = QStringLiteral("DADOS DO ") + doc.toUpper();
            valor = EmGrupos(id);
        } else if (emissao == teDPEC) {
            // The authorisation protocol is preferred once it exists; until then the printer's
            // protocol setting is shown, labelled as the EPEC registration number.
            if (!proc.nProt.isEmpty()) {
                descricao = autorizacao;
                valor = ProtocoloComData(proc);
            } else {
                descricao = L("NÚMERO DE REGISTRO EPEC");
                valor = m_protocolo;
            }
        } else if (emissao == teSVCRS || emissao == teSVCSP) {
            descricao = autorizacao;
            valor = ProtocoloComData(proc);
        }
    } else {
        descricao = cancelado            ? L("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO")
                    : proc.cStat == 110 ? L("PROTOCOLO DE DENEGAÇÃO DE USO")
                                        : autorizacao;
        // A protocol set on the printer overrides the one in the document and is printed as given,
        // with no date added. The text for a missing authorisation is skipped for security-form
        // contingency.
        if (!m_protocolo.isEmpty())
            valor = m_protocolo;
        else if (proc.nProt.isEmpty() && !contingenciaFs)
            valor = doc + L(" sem Autorização de Uso da SEFAZ");
        else
            valor = ProtocoloComData(proc);
    }
    d.Atribuir(QStringLiteral("ChaveAcesso_Descricao"), QStringLiteral("CHAVE DE ACESSO"));
    d.Atribuir(QStringLiteral("Contingencia_ID"), id);
    d.Atribuir(QStringLiteral("Contingencia_Descricao"), descricao);
    d.Atribuir(QStringLiteral("Contingencia_Valor"), valor);
}

// Every dataset of one document, in the order the layout lists them.
void TDACTEPrinter::CarregarDocumento(const TCTe& c)
{
    // Rows accumulate, so without this the previous document's parties and invoices would be
    // printed again with this one.
    m_dados.LimparTodos();
    // The value -1 means no event is being printed, which makes Acrescentar hide the correction
    // band.
    m_tipoEvento = -1;
    m_qrCode = c.infCTeSupl.qrCodCTe;
    m_lotacao = c.infCTeNorm.rodo.lota == ltSim;
    m_modal = c.ide.modal;
    CarregarIdentificacao(c);
    // Resolved once, since both the Tomador dataset and the receipt-stub summary in
    // CarregarParametros need it.
    const Parte tomador = Tomador(c);
    PreencherParte(m_dados, "Tomador", tomador);

    {
        // Filled by hand because the emitter's members differ from the other parties': it has CNPJ
        // instead of CNPJCPF and its telephone lies inside the address.
        Parte emitente;
        emitente.cnpjCpf = c.emit_.CNPJ;
        emitente.ie = c.emit_.IE;
        emitente.nome = c.emit_.xNome;
        emitente.fantasia = c.emit_.xFant;
        emitente.fone = c.emit_.enderEmit.fone;
        const TEnderEmit& e = c.emit_.enderEmit;
        // The values are matched to the members of TEndereco by position, so a change in their
        // order there must be repeated here. The emitter's address has no country of its own,
        // hence the fixed code and name of Brazil.
        emitente.ender
            = { e.xLgr, e.nro, e.xCpl, e.xBairro, e.cMun, e.xMun, e.CEP, e.UF, 1058, QStringLiteral("BRASIL") };
        ConjuntoDados& d = PreencherParte(m_dados, "Emitente", emitente);
        d.Atribuir(QStringLiteral("IEST"), c.emit_.IEST);
        d.Atribuir(QStringLiteral("CRT"), EnumParaStr(c.emit_.CRT));
    }
    {
        Parte remetente = ParteDe(c.rem, c.rem.enderReme);
        remetente.fantasia = c.rem.xFant;
        PreencherParte(m_dados, "Remetente", remetente);
    }
    PreencherParte(m_dados, "Destinatario", ParteDe(c.dest, c.dest.enderDest))
        .Atribuir(QStringLiteral("ISUF"), c.dest.ISUF);
    // Rows are added for these parties even when the document does not name them; their fields are
    // then blank.
    PreencherParte(m_dados, "Expedidor", ParteDe(c.exped, c.exped.enderExped));
    PreencherParte(m_dados, "Recebedor", ParteDe(c.receb, c.receb.enderReceb));
    CarregarDocumentos(m_dados, c);
    CarregarParametros(c, tomador.nome);
    CarregarImposto(m_dados, c);
    CarregarVolumes(m_dados, c);
    CarregarComponentes(m_dados, c);
    // The separator follows the engine's setting, and a printer used without an engine falls back
    // to "|".
    const QString quebra =
        CTeEngine() ? CTeEngine()->Configuracoes().WebServices().QuebradeLinha() : QStringLiteral("|");
    CarregarInformacoesAdicionais(m_dados, c, quebra);
    CarregarModais(m_dados, c);
    CarregarOutrosModais(m_dados, c);
    CarregarOutros(m_dados, c);
}

// ---------------------------------------------------------------- preparation

bool TDACTEPrinter::PrepareReport(TCTe* cte)
{
    // Loaded before the old pages are cleared, so a missing or invalid template throws and leaves
    // the previously prepared report as it was.
    const ModeloRelatorio modelo = CarregarModelo(Tipo::Documento);
    m_preparado.Limpar();
    // With a document given, that one alone is printed and no engine is needed for the list.
    // Otherwise all documents of the engine are loaded and added one after the other, which gives
    // a single report; an empty list yields no pages and the result is false.
    if (cte) {
        CarregarDocumento(*cte);
        Acrescentar(modelo);
    } else {
        TConhecimentos& lista = Motor().Conhecimentos();
        for (int i = 0; i < lista.Count(); ++i) {
            CarregarDocumento(lista.Items(i).CTe());
            Acrescentar(modelo);
        }
    }
    return m_preparado.Paginas() > 0;
}

bool TDACTEPrinter::PrepareReportEvento()
{
    TCTeEngine& motor = Motor();
    const TColecao<TItemEvento>& eventos = motor.EventoCTe().Evento;
    if (eventos.isEmpty())
        throw ErroRelatorio(QStringLiteral("Evento não foi assinalado."));
    const ModeloRelatorio modelo = CarregarModelo(Tipo::Evento);
    m_preparado.Limpar();
    // The event report can also show data of the document, taken from the first one loaded.
    // Without any, the datasets must still be cleared, or rows from an earlier print would remain.
    if (motor.Conhecimentos().Count() > 0)
        CarregarDocumento(motor.Conhecimentos().Items(0).CTe());
    else
        m_dados.LimparTodos();

    ConjuntoDados& d = m_dados.Obter(QStringLiteral("Eventos"));
    bool homologacao = false;
    for (const TItemEvento& item : eventos) {
        const TInfEvento& inf = item.InfEvento;
        const TRetInfEvento& ret = item.RetInfEvento;
        const TDetEvento& det = inf.detEvento;
        const QString chave = Func::SomenteDigitos(inf.chCTe);
        // One event in the test environment is enough to mark the whole report.
        homologacao = homologacao || inf.tpAmb == taHomologacao;
        // Overwritten on each turn, so Acrescentar, called once after the loop, sees the type of
        // the last event.
        m_tipoEvento = inf.tpEvento;
        // Adds one row with the data common to all event types. It is kept as a lambda because a
        // correction letter needs the same header repeated for each corrected field.
        const auto linha = [&] {
            d.Acrescentar();
            const QString titulo = EventoCTe::TituloImpressao(inf.tpEvento);
            d.Atribuir(QStringLiteral("DescricaoTipoEvento"), titulo.isEmpty() ? inf.DescEvento() : titulo);
            // Model, series and number are cut from the access key at offsets 20, 22 and 25. Year
            // and month lie at 2 and 4 and are swapped for printing: a key starting with 352411
            // gives "11/24".
            d.Atribuir(QStringLiteral("Modelo"), chave.mid(20, 2));
            d.Atribuir(QStringLiteral("Serie"), chave.mid(22, 3));
            d.Atribuir(QStringLiteral("Numero"), chave.mid(25, 9));
            d.Atribuir(QStringLiteral("MesAno"), chave.mid(4, 2) + u'/' + chave.mid(2, 2));
            d.Atribuir(QStringLiteral("Barras"), chave);
            d.Atribuir(QStringLiteral("ChaveAcesso"), EmGrupos(chave));
            d.Atribuir(QStringLiteral("cOrgao"), inf.cOrgao);
            d.Atribuir(QStringLiteral("tpAmb"), inf.tpAmb == taHomologacao ? L("HOMOLOGAÇÃO - SEM VALOR FISCAL")
                                                                           : L("PRODUÇÃO"));
            d.Atribuir(QStringLiteral("dhEvento"), inf.dhEvento);
            d.Atribuir(QStringLiteral("TipoEvento"), EnumParaStr(inf.tpEvento));
            d.Atribuir(QStringLiteral("DescEvento"), inf.DescEvento());
            d.Atribuir(QStringLiteral("nSeqEvento"), inf.nSeqEvento);
            d.Atribuir(QStringLiteral("versaoEvento"), QString::number(inf.versaoEvento, 'f', 2));
            d.Atribuir(QStringLiteral("cStat"), ret.cStat);
            d.Atribuir(QStringLiteral("xMotivo"), ret.xMotivo);
            d.Atribuir(QStringLiteral("nProt"), ret.nProt);
            d.Atribuir(QStringLiteral("dhRegEvento"), ret.dhRegEvento);
            // The service-disagreement event keeps its reason in xObs, the others in xJust. A
            // cancellation puts the cancelled protocol on a line above it. The text is stored as
            // UTF-8 because the field is of type Bytes, which has no length limit.
            const QString justificativa = inf.tpEvento == tePrestDesacordo ? det.xObs : det.xJust;
            d.Atribuir(QStringLiteral("xJust"), (inf.tpEvento == teCancelamento
                                                     ? QStringLiteral("Protocolo do CTe Cancelado:") + det.nProt
                                                           + u'\n' + justificativa
                                                     : justificativa)
                                                    .toUtf8());
            if (inf.tpEvento == teCCe)
                d.Atribuir(QStringLiteral("xCondUso"), QString(det.xCondUso).toUtf8());
            d.Atribuir(QStringLiteral("dhEntrega"), det.dhEntrega);
            d.Atribuir(QStringLiteral("nDoc"), det.nDoc);
            d.Atribuir(QStringLiteral("xNome"), det.xNome);
            d.Atribuir(QStringLiteral("latitude"), det.latitude);
            d.Atribuir(QStringLiteral("longitude"), det.longitude);
            d.Atribuir(QStringLiteral("nProtCE"), det.nProtCE);
        };
        // An event other than a correction letter, or a letter without corrections, takes one row.
        // A letter with three corrections takes three, each with the same header and its own
        // group, field and value.
        if (inf.tpEvento != teCCe || det.infCorrecao.isEmpty()) {
            linha();
            continue;
        }
        for (const TInfCorrecao& correcao : det.infCorrecao) {
            linha();
            d.Atribuir(QStringLiteral("grupoAlterado"), correcao.grupoAlterado.toUtf8());
            d.Atribuir(QStringLiteral("campoAlterado"), correcao.campoAlterado.toUtf8());
            d.Atribuir(QStringLiteral("valorAlterado"), correcao.valorAlterado.toUtf8());
            d.Atribuir(QStringLiteral("nroItemAlterado"), correcao.nroItemAlterado);
        }
    }
    // A copy is needed because the loaded template is const and the variable belongs to this
    // print.
    ModeloRelatorio comVariavel = modelo;
    comVariavel.DefinirVariavel(QStringLiteral("HOMOLOGACAO"), homologacao);
    Acrescentar(comVariavel);
    return m_preparado.Paginas() > 0;
}

bool TDACTEPrinter::PrepareReportInutilizacao(const RespostaInutilizacaoCTe& inut)
{
    // Without a state in the answer the Id takes the engine's: a printer
    // with no engine stops here.
    const QString id = IdInutilizacao(inut);
    // Status 0 means that no answer was filled in, so there is nothing to print.
    if (inut.cStat == 0)
        throw ErroRelatorio(QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    const ModeloRelatorio modelo = CarregarModelo(Tipo::Inutilizacao);
    m_preparado.Limpar();
    m_dados.LimparTodos();
    // Clears what an earlier document or event print left behind, so its child bands and QR code
    // do not reach the voiding report.
    m_tipoEvento = -1;
    m_qrCode.clear();
    ConjuntoDados& d = m_dados.Obter(QStringLiteral("Inutilizacao"));
    d.Acrescentar();
    d.Atribuir(QStringLiteral("ID"), id);
    // Numbers, series, year and reason come from the request that was sent; protocol, status and
    // receipt date come from the answer.
    d.Atribuir(QStringLiteral("CNPJ"), Func::FormataCNPJ_CPF(inut.PedidoEnviado.CNPJ));
    d.Atribuir(QStringLiteral("nProt"), inut.Protocolo);
    d.Atribuir(QStringLiteral("Modelo"), inut.PedidoEnviado.Modelo);
    d.Atribuir(QStringLiteral("Serie"), inut.PedidoEnviado.Serie);
    d.Atribuir(QStringLiteral("Ano"), inut.PedidoEnviado.Ano);
    d.Atribuir(QStringLiteral("nCTIni"), inut.PedidoEnviado.NumeroInicial);
    d.Atribuir(QStringLiteral("nCTFin"), inut.PedidoEnviado.NumeroFinal);
    d.Atribuir(QStringLiteral("xJust"), inut.PedidoEnviado.Justificativa);
    d.Atribuir(QStringLiteral("versao"), inut.versao);
    d.Atribuir(QStringLiteral("TpAmb"), inut.tpAmb == 2 ? L("Homologação") : L("Produção"));
    d.Atribuir(QStringLiteral("verAplic"), inut.verAplic);
    d.Atribuir(QStringLiteral("cStat"), inut.cStat);
    d.Atribuir(QStringLiteral("xMotivo"), inut.xMotivo);
    d.Atribuir(QStringLiteral("cUF"), QString::number(inut.cUF));
    d.Atribuir(QStringLiteral("dhRecbto"), inut.dhRecbto);
    Acrescentar(modelo);
    return m_preparado.Paginas() > 0;
}

// Rebuilds the Id by filling a request object and calling its MontarId, so that the printed Id and
// the PDF name come from the same rule. The engine is consulted just when the answer has no state
// code.
QString TDACTEPrinter::IdInutilizacao(const RespostaInutilizacaoCTe& inut) const
{
    TInutCTe pedido;
    pedido.cUF = inut.cUF > 0 ? inut.cUF : Motor().Configuracoes().WebServices().UFCodigo();
    pedido.CNPJ = inut.PedidoEnviado.CNPJ;
    pedido.modelo = inut.PedidoEnviado.Modelo;
    pedido.serie = inut.PedidoEnviado.Serie;
    pedido.nCTIni = inut.PedidoEnviado.NumeroInicial;
    pedido.nCTFin = inut.PedidoEnviado.NumeroFinal;
    return pedido.MontarId();
}

// A blank template setting gives nullptr here, whereas PrepareReport itself would throw; a path
// that does not exist still throws. The pointer refers to the printer's own report: it must not be
// deleted, and its content changes with the next preparation.
const RelatorioPreparado* TDACTEPrinter::GetPreparedReport(TCTe* cte)
{
    return !m_fastFile.trimmed().isEmpty() && PrepareReport(cte) ? &m_preparado : nullptr;
}

// The template is tested first, so a printer without one returns nullptr even when there are no
// events; with a template set, an empty event list throws.
const RelatorioPreparado* TDACTEPrinter::GetPreparedReportEvento()
{
    return !m_fastFileEvento.trimmed().isEmpty() && PrepareReportEvento() ? &m_preparado : nullptr;
}

// As with the other two, just a blank template or a report without pages gives nullptr; an answer
// with status 0 throws when a template is set.
const RelatorioPreparado* TDACTEPrinter::GetPreparedReportInutilizacao(const RespostaInutilizacaoCTe& inutilizacao)
{
    return !m_fastFileInutilizacao.trimmed().isEmpty() && PrepareReportInutilizacao(inutilizacao) ? &m_preparado
                                                                                                   : nullptr;
}

// ---------------------------------------------------------------- output

void TDACTEPrinter::GravarPdf(const QString& nomePadrao, const QString& titulo, int modelo, const QDate& data,
                              const QString& subpasta)
{
    const QString arquivo = PrepararArquivoPDF(nomePadrao, subpasta);
    // Rendered once, so the file and its monthly copy receive the same bytes.
    const QByteArray pdf = m_preparado.Pdf(Propriedades(titulo, titulo, titulo));
    QString erro;
    if (!ArquivoDuravel::Gravar(arquivo, pdf, erro))
        throw ErroRelatorio(erro);
    // The monthly copy is optional: it is skipped when no folder function was assigned or when the
    // function returns an empty path.
    if (!PastaMensalPDF)
        return;
    const QString pasta = PastaMensalPDF(modelo, data);
    if (pasta.isEmpty())
        return;
    if (!QDir().mkpath(pasta))
        throw ErroRelatorio(QStringLiteral("Não foi possível criar a pasta \"%1\" do PDF. Verifique se o disco está "
                                           "disponível e se o usuário pode gravar nela.")
                                .arg(QDir::toNativeSeparators(pasta)));
    // Keeps the file name of the first copy. If this write or the creation of the folder fails,
    // the exception leaves the first PDF already on disk.
    if (!ArquivoDuravel::Gravar(QDir(pasta).filePath(QFileInfo(arquivo).fileName()), pdf, erro))
        throw ErroRelatorio(erro);
}

void TDACTEPrinter::ImprimirDACTE(TCTe* cte)
{
    if (PrepareReport(cte))
        Imprimir(m_preparado);
}

void TDACTEPrinter::ImprimirDACTEPDF(TCTe* cte)
{
    if (!PrepareReport(cte))
        return;
    // Several documents go into one PDF, named and filed after the last of them. The index cannot
    // be -1: PrepareReport returned true, which takes at least one page and therefore one document
    // in the list.
    const TCTe& ultimo = cte ? *cte : Motor().Conhecimentos().Items(Motor().Conhecimentos().Count() - 1).CTe();
    // Sub-folders by the engine's document folder rule (emitter, model, month).
    QString subpasta;
    if (UsaSeparadorPathPDF() && CTeEngine()) {
        const QString literal = ultimo.ide.mod == 67 ? QStringLiteral("CTeOS") : Motor().GetNomeModeloDFe();
        // GetPath builds a full folder under PathPDF, and relativeFilePath reduces it to the part
        // below, which is what GravarPdf expects as its sub-folder.
        subpasta = QDir(PathPDF()).relativeFilePath(Motor().Configuracoes().Arquivos().GetPath(
            PathPDF(), literal, ultimo.emit_.CNPJ, ultimo.emit_.IE, ultimo.ide.dhEmi.date(), literal));
    }
    GravarPdf(Func::SomenteDigitos(ultimo.infCTe.Id) + QStringLiteral("-cte.pdf"),
              L("Conhecimento de Transporte Eletrônico"), ultimo.ide.mod, ultimo.ide.dhEmi.date(), subpasta);
}

void TDACTEPrinter::ImprimirEVENTO()
{
    if (PrepareReportEvento())
        Imprimir(m_preparado);
}

void TDACTEPrinter::ImprimirEVENTOPDF()
{
    if (!PrepareReportEvento())
        return;
    // The first event names the file, however many are in the report. It exists, because
    // PrepareReportEvento throws on an empty list.
    const TInfEvento& evento = Motor().EventoCTe().Evento.Items(0).InfEvento;
    // An event whose Id was not filled in gets one built from its type, key, sequence and layout
    // version, so the PDF name is not left without digits.
    const QString id = evento.Id.isEmpty()
                           ? EventoCTe::MontarId(evento.tpEvento, evento.chCTe, evento.nSeqEvento,
                                                 CTeConversao::VersaoDoDouble(evento.versaoEvento))
                           : evento.Id;
    GravarPdf(Func::SomenteDigitos(id) + QStringLiteral("-procEventoCTe.pdf"),
              L("Conhecimento de Transporte Eletrônico - Evento"), Motor().Configuracoes().Geral().ModeloDFCodigo(),
              evento.dhEvento.date());
}

void TDACTEPrinter::ImprimirINUTILIZACAO(const RespostaInutilizacaoCTe& inutilizacao)
{
    if (PrepareReportInutilizacao(inutilizacao))
        Imprimir(m_preparado);
}

void TDACTEPrinter::ImprimirINUTILIZACAOPDF(const RespostaInutilizacaoCTe& inutilizacao)
{
    if (!PrepareReportInutilizacao(inutilizacao))
        return;
    // The date is used to choose the monthly folder; an answer without a receipt date is filed
    // under today's.
    GravarPdf(Func::SomenteDigitos(IdInutilizacao(inutilizacao)) + QStringLiteral("-procInutCTe.pdf"),
              L("Inutilização de Numeração"), inutilizacao.PedidoEnviado.Modelo,
              inutilizacao.dhRecbto.isValid() ? inutilizacao.dhRecbto.date() : QDate::currentDate());
}
