/*
 * Turns electronic cargo manifests (MDF-e) and their events into printed pages or PDF output. For
 * each manifest or event, the Preencher functions copy its fields into named datasets held in a
 * fresh DadosRelatorio, and a text template loaded from the program's resources is run over them,
 * adding to one RelatorioPreparado. The printer methods get the manifests from the argument or,
 * when it is null, from the linked engine, and then send the prepared report to the printer, to a
 * file or to a caller's stream. PreencherParametros must run after the other manifest datasets
 * exist, because it counts their rows. Problems are reported by throwing ErroRelatorio.
 */
#include "engine/print/damdfeprinter.h"

#include "engine/print/errorelatorio.h"
#include "engine/mdfe/eventomdfe.h"
#include "engine/print/formatacao.h"
#include "common/func.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Nine digits and two separators make 11 characters, the width declared for the Numero columns
// below.
const QString kNumero = QStringLiteral("000,000,000");
// Masks given to Formatacao::DataHora write months as mm and minutes as nn. The Qt toString calls
// in this code need MM for months instead, since Qt reads mm as minutes, so the two kinds of mask
// cannot be swapped.
const QString kDataHora = QStringLiteral("dd/mm/yyyy hh:nn:ss");
// National consultation portal of the MDF-e.
const QString kConsulta = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe");

// Yes/no values travel in the datasets as text, without the accent, and fit the three-character
// columns declared for them. Code and templates that test a flag have to compare with these exact
// words.
QString Sim(bool valor)
{
    return valor ? QStringLiteral("sim") : QStringLiteral("nao");
}

QString NumeroDocumento(int numero)
{
    return Formatacao::Numero(numero, kNumero);
}

// The 44 digits in groups of four.
QString ChaveEmGrupos(const QString& chave)
{
    // A full key gives 11 groups and 10 spaces, 54 characters, which fits the 60-character
    // columns. A key whose length is not a multiple of four just ends in a shorter group, and an
    // empty key gives an empty text.
    QStringList grupos;
    for (qsizetype i = 0; i < chave.size(); i += 4)
        grupos << chave.mid(i, 4);
    return grupos.join(u' ');
}

// Blank parts are dropped before joining, so a missing field leaves no doubled or trailing
// separator: "Rua A", "10", "" and " Centro" joined with ", " give "Rua A, 10, Centro".
QString Juntar(const QStringList& partes, const QString& separador)
{
    QStringList cheias;
    for (const QString& parte : partes)
        if (!parte.trimmed().isEmpty())
            cheias << parte.trimmed();
    return cheias.join(separador);
}

// ---------------------------------------------------------------- DAMDFE data

void PreencherEmitente(DadosRelatorio& dados, const TMDFe& m, const TDFeReport& config)
{
    // Follows the pattern of all the Preencher functions: Criar declares the columns, Acrescentar
    // opens a row, and the Atribuir calls after it fill that row. Column names are matched as
    // text, so a rename must be made in the declaration, in the assignment and in the templates.
    ConjuntoDados& e = dados.Criar(QStringLiteral("Emitente"),
        { { QStringLiteral("Nome"), TipoCampo::Texto, 60 }, { QStringLiteral("Endereco"), TipoCampo::Texto, 250 },
            { QStringLiteral("Municipio"), TipoCampo::Texto, 90 },
            { QStringLiteral("Documento"), TipoCampo::Texto, 60 }, { QStringLiteral("Fone"), TipoCampo::Texto, 30 },
            { QStringLiteral("Logo"), TipoCampo::Bytes, 0 },
            { QStringLiteral("LogoExpandido"), TipoCampo::Texto, 3 } });
    const TEnderEmit& end = m.emit_.enderEmit;
    const QString doc = Func::SomenteDigitos(m.emit_.CNPJCPF);
    // The postal code is held as a number and has lost its leading zeros. Padding to eight digits
    // restores them: 1310100 becomes "01310100" and is printed below as "01310-100". Zero or less
    // means no code, and then the whole CEP label is left out.
    const QString cep = end.CEP > 0 ? QStringLiteral("%1").arg(end.CEP, 8, 10, QChar(u'0')) : QString();
    const QByteArray logo = config.DadosLogo();
    e.Acrescentar();
    e.Atribuir(QStringLiteral("Nome"), m.emit_.xNome);
    e.Atribuir(QStringLiteral("Endereco"), Juntar({end.xLgr, end.nro, end.xCpl, end.xBairro}, QStringLiteral(", ")));
    e.Atribuir(QStringLiteral("Municipio"), end.xMun + QStringLiteral(" - ") + end.UF
                                                + (cep.isEmpty() ? QString() : QStringLiteral("   CEP: ") + cep.left(5)
                                                                                   + u'-' + cep.mid(5)));
    // The label depends on the digit count alone: 14 digits print as CNPJ, while 11 or fewer print
    // as CPF. Punctuation was already removed from doc, so it does not disturb the count.
    e.Atribuir(QStringLiteral("Documento"), (doc.size() > 11 ? QStringLiteral("CNPJ: ") : QStringLiteral("CPF: "))
                                                + Func::FormataCNPJ_CPF(doc) + QStringLiteral("   IE: ") + m.emit_.IE);
    e.Atribuir(QStringLiteral("Fone"), end.fone.isEmpty() ? QString() : QStringLiteral("TEL.: ") + end.fone);
    e.Atribuir(QStringLiteral("Logo"), logo);
    // Expanding is reported only when there is an image to expand; with the setting on but no logo
    // bytes the flag is still "nao".
    e.Atribuir(QStringLiteral("LogoExpandido"), Sim(config.ExpandeLogoMarca() && !logo.isEmpty()));
}

// Road transport is also the fallback, so a value outside the four cases prints as road. The
// switch has no default, which lets a compiler that checks enum switches point out a mode added
// later.
QString TextoModal(TModalMDFe modal)
{
    switch (modal) {
    case mmAereo:
        return QStringLiteral("MODAL AÉREO DE CARGA");
    case mmAquaviario:
        return QStringLiteral("MODAL AQUAVIÁRIO DE CARGA");
    case mmFerroviario:
        return QStringLiteral("MODAL FERROVIÁRIO DE CARGA");
    case mmRodoviario:
        break;
    }
    return QStringLiteral("MODAL RODOVIÁRIO DE CARGA");
}

// Layout 3.00 carries it in infANTT; older manifests at the road level.
QString RntrcEmitente(const TRodoMDFe& rodo)
{
    return rodo.infANTT.RNTRC.isEmpty() ? rodo.RNTRC : rodo.infANTT.RNTRC;
}

// The two status lines printed over the manifest. The first holds the test environment or "not
// sent" notice, the second the state of the document; either may be empty.
struct Situacao
{
    QString linha1;
    QString linha2;
};

Situacao SituacaoDoManifesto(const TMDFe& m, bool cancelada, bool encerrado)
{
    // Without a status code there is no answer from the tax authority, so this exit comes first:
    // neither the environment nor the cancelled and closed flags are looked at for such a
    // manifest.
    const int cStat = m.procMDFe.cStat;
    if (cStat <= 0)
        return {QStringLiteral("MDF-E NÃO ENVIADO PARA SEFAZ"), {}};
    Situacao s;
    if (m.ide.tpAmb == taHomologacao)
        s.linha1 = QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    // The order sets the priority. A cancellation, from the code or from the caller's flag, beats
    // closing, so code 100 with both flags set prints "MDF-e CANCELADO". The closed flag counts
    // only together with code 100. Other codes show the authority's own reason text, and a plain
    // 100 leaves the line empty.
    if (cStat == 101 || cancelada)
        s.linha2 = QStringLiteral("MDF-e CANCELADO");
    else if (cStat == 100 && encerrado)
        s.linha2 = QStringLiteral("MDF-e ENCERRADO");
    else if (cStat == 110)
        s.linha2 = QStringLiteral("MDF-e DENEGADO");
    else if (cStat != 100)
        s.linha2 = m.procMDFe.xMotivo;
    return s;
}

void PreencherIdentificacao(DadosRelatorio& dados, const TMDFe& m, const Situacao& situacao)
{
    ConjuntoDados& i = dados.Criar(QStringLiteral("Identificacao"),
                                   {{QStringLiteral("Chave"), TipoCampo::Texto, 44},
                                    {QStringLiteral("ChaveFormatada"), TipoCampo::Texto, 60},
                                    {QStringLiteral("Modelo"), TipoCampo::Texto, 2},
                                    {QStringLiteral("Serie"), TipoCampo::Texto, 3},
                                    {QStringLiteral("Numero"), TipoCampo::Texto, 11},
                                    {QStringLiteral("Emissao"), TipoCampo::DataHora, 0},
                                    {QStringLiteral("UFIni"), TipoCampo::Texto, 2},
                                    {QStringLiteral("UFFim"), TipoCampo::Texto, 2},
                                    {QStringLiteral("Modal"), TipoCampo::Texto, 40},
                                    {QStringLiteral("RNTRC"), TipoCampo::Texto, 8},
                                    {QStringLiteral("RotuloProtocolo"), TipoCampo::Texto, 60},
                                    {QStringLiteral("Protocolo"), TipoCampo::Texto, 200},
                                    {QStringLiteral("QrCode"), TipoCampo::Texto, 1000},
                                    {QStringLiteral("Situacao1"), TipoCampo::Texto, 100},
                                    {QStringLiteral("Situacao2"), TipoCampo::Texto, 255},
                                    {QStringLiteral("MunCarrega"), TipoCampo::Texto, 0},
                                    {QStringLiteral("UFPer"), TipoCampo::Texto, 200}});
    // The Id has a letter prefix before the access key. Keeping just the digits yields the bare
    // key for the Chave column and for the grouped form.
    const QString chave = Func::SomenteDigitos(m.infMDFe.Id);
    i.Acrescentar();
    i.Atribuir(QStringLiteral("Chave"), chave);
    i.Atribuir(QStringLiteral("ChaveFormatada"), ChaveEmGrupos(chave));
    i.Atribuir(QStringLiteral("Modelo"), QString::number(m.ide.mod));
    i.Atribuir(QStringLiteral("Serie"), QString::number(m.ide.serie));
    i.Atribuir(QStringLiteral("Numero"), NumeroDocumento(m.ide.nMDF));
    i.Atribuir(QStringLiteral("Emissao"), m.ide.dhEmi);
    i.Atribuir(QStringLiteral("UFIni"), m.ide.UFIni);
    i.Atribuir(QStringLiteral("UFFim"), m.ide.UFFim);
    i.Atribuir(QStringLiteral("Modal"), TextoModal(m.ide.modal));
    i.Atribuir(QStringLiteral("RNTRC"), RntrcEmitente(m.infModal.rodo));
    i.Atribuir(QStringLiteral("RotuloProtocolo"), QStringLiteral("Protocolo de autorização de uso"));
    // Three outcomes: a protocol number prints with its receipt time; without one, a contingency
    // issue prints the notice with the emission time; a normal issue with no protocol leaves the
    // column unassigned. The protocol is tested first so that a contingency manifest loses the
    // notice once it is authorised.
    if (!m.procMDFe.nProt.isEmpty())
        i.Atribuir(QStringLiteral("Protocolo"),
                   m.procMDFe.nProt + QStringLiteral("   ") + Formatacao::DataHora(m.procMDFe.dhRecbto, kDataHora));
    else if (m.ide.tpEmis != teNormal)
        i.Atribuir(QStringLiteral("Protocolo"),
                   QStringLiteral("EMISSÃO EM CONTINGÊNCIA. Obrigatória a autorização em 168 horas após esta "
                                  "Emissão (")
                       + Formatacao::DataHora(m.ide.dhEmi, QStringLiteral("dd/mm/yyyy hh:nn")) + u')');
    i.Atribuir(QStringLiteral("QrCode"), m.infMDFeSupl.qrCodMDFe);
    i.Atribuir(QStringLiteral("Situacao1"), situacao.linha1);
    i.Atribuir(QStringLiteral("Situacao2"), situacao.linha2);
    // The repeated groups are flattened to one text each, because this dataset has a single row.
    // Order is kept as in the manifest, and Juntar skips blank names.
    QStringList municipios;
    for (int j = 0; j < m.ide.infMunCarrega.Count(); ++j)
        municipios << m.ide.infMunCarrega[j].xMunCarrega;
    i.Atribuir(QStringLiteral("MunCarrega"), Juntar(municipios, QStringLiteral(", ")));
    QStringList ufs;
    for (int j = 0; j < m.ide.infPercurso.Count(); ++j)
        ufs << m.ide.infPercurso[j].UFPer;
    i.Atribuir(QStringLiteral("UFPer"), Juntar(ufs, QStringLiteral(" - ")));
}

void PreencherTotais(DadosRelatorio& dados, const TMDFe& m)
{
    ConjuntoDados& t = dados.Criar(QStringLiteral("Totais"), {{QStringLiteral("QtdeCTe"), TipoCampo::Inteiro, 0},
                                                              {QStringLiteral("RotuloQtde"), TipoCampo::Texto, 20},
                                                              {QStringLiteral("Qtde"), TipoCampo::Inteiro, 0},
                                                              {QStringLiteral("RotuloPeso"), TipoCampo::Texto, 20},
                                                              {QStringLiteral("Peso"), TipoCampo::Numero, 0},
                                                              {QStringLiteral("ValorCarga"), TipoCampo::Numero, 0}});
    // One flag picks both the label and the figure, so they cannot disagree. With qMDFe 2 and qNFe
    // 5 the report shows "QTDE MDF-e" and 2, and the NF-e count is not shown; with qMDFe 0 it
    // shows "QTDE NF-e" and 5.
    const bool manifestos = m.tot.qMDFe > 0;
    t.Acrescentar();
    t.Atribuir(QStringLiteral("QtdeCTe"), m.tot.qCTe);
    t.Atribuir(QStringLiteral("RotuloQtde"), manifestos ? QStringLiteral("QTDE MDF-e") : QStringLiteral("QTDE NF-e"));
    t.Atribuir(QStringLiteral("Qtde"), manifestos ? m.tot.qMDFe : m.tot.qNFe);
    // Only the label follows the unit: any unit other than uTON is shown as Kg, and the weight
    // itself is passed on unconverted.
    t.Atribuir(QStringLiteral("RotuloPeso"),
               m.tot.cUnid == uTON ? QStringLiteral("PESO TOTAL (Ton)") : QStringLiteral("PESO TOTAL (Kg)"));
    t.Atribuir(QStringLiteral("Peso"), m.tot.qCarga);
    t.Atribuir(QStringLiteral("ValorCarga"), m.tot.vCarga);
}

// Vehicles on the left and drivers on the right, one row per pair.
void PreencherRodoviario(DadosRelatorio& dados, const TMDFe& m)
{
    // Created before the mode is checked, so the dataset exists with no rows for the other modes.
    // PreencherParametros looks it up by name whatever the mode is.
    ConjuntoDados& r = dados.Criar(QStringLiteral("Rodoviario"), {{QStringLiteral("Placa"), TipoCampo::Texto, 7},
                                                                  {QStringLiteral("RNTRC"), TipoCampo::Texto, 8},
                                                                  {QStringLiteral("CPF"), TipoCampo::Texto, 14},
                                                                  {QStringLiteral("Nome"), TipoCampo::Texto, 60}});
    if (m.ide.modal != mmRodoviario)
        return;
    const TRodoMDFe& rodo = m.infModal.rodo;
    // Used for vehicles whose owner group gives no RNTRC of its own; an owner's number takes
    // precedence.
    const QString rntrc = RntrcEmitente(rodo);
    QList<std::pair<QString, QString>> veiculos;
    // The tractor is listed first, and only if it has a plate, which keeps an empty group from
    // producing a blank row. Trailers follow in manifest order.
    if (!rodo.veicTracao.placa.isEmpty())
        veiculos.append({rodo.veicTracao.placa,
                         rodo.veicTracao.prop.RNTRC.isEmpty() ? rntrc : rodo.veicTracao.prop.RNTRC});
    for (int i = 0; i < rodo.veicReboque.Count(); ++i) {
        const TVeicReboque& b = rodo.veicReboque[i];
        veiculos.append({b.placa, b.prop.RNTRC.isEmpty() ? rntrc : b.prop.RNTRC});
    }
    const TColecao<TCondutor>& condutores = rodo.veicTracao.condutor;
    // The longer list decides the number of rows. Three vehicles and one driver give three rows,
    // the last two with no driver; no vehicles and two drivers give two rows with no plate. The
    // cast is needed because std::max wants both arguments of the same type.
    const int linhas = std::max(static_cast<int>(veiculos.size()), condutores.Count());
    for (int i = 0; i < linhas; ++i) {
        r.Acrescentar();
        // Each side is checked against its own length, since the shorter list runs out first. Its
        // cells are then left unassigned.
        if (i < veiculos.size()) {
            r.Atribuir(QStringLiteral("Placa"), veiculos[i].first);
            r.Atribuir(QStringLiteral("RNTRC"), veiculos[i].second);
        }
        if (i < condutores.Count()) {
            r.Atribuir(QStringLiteral("CPF"), Func::FormataCPF(condutores[i].CPF));
            r.Atribuir(QStringLiteral("Nome"), condutores[i].xNome);
        }
    }
}

// Air, waterway and rail groups, as manifests of other systems carry them.
void PreencherOutrosModais(DadosRelatorio& dados, const TMDFe& m)
{
    const auto texto = [](const QString& nome, int tamanho) { return DefinicaoCampo{nome, TipoCampo::Texto, tamanho}; };
    // All four datasets are created up front, whichever mode applies, so that later lookups by
    // name find them. The references stay in use across the following Criar calls, so
    // DadosRelatorio must not move existing datasets when it adds one.
    ConjuntoDados& aereo = dados.Criar(QStringLiteral("Aereo"),
                                       {texto(QStringLiteral("Aeronave"), 30), texto(QStringLiteral("Voo"), 9),
                                        texto(QStringLiteral("Embarque"), 4), texto(QStringLiteral("Destino"), 4),
                                        texto(QStringLiteral("Data"), 10)});
    ConjuntoDados& aquav = dados.Criar(QStringLiteral("Aquaviario"),
                                       {texto(QStringLiteral("Irin"), 10), texto(QStringLiteral("Embarcacao"), 80),
                                        texto(QStringLiteral("Viagem"), 10), texto(QStringLiteral("Embarque"), 5),
                                        texto(QStringLiteral("Destino"), 5), texto(QStringLiteral("Navegacao"), 10)});
    ConjuntoDados& ferrov = dados.Criar(QStringLiteral("Ferroviario"),
                                        {texto(QStringLiteral("Prefixo"), 10), texto(QStringLiteral("Partida"), 20),
                                         texto(QStringLiteral("Origem"), 3), texto(QStringLiteral("Destino"), 3),
                                         {QStringLiteral("Vagoes"), TipoCampo::Inteiro, 0}});
    ConjuntoDados& vagoes = dados.Criar(QStringLiteral("Vagoes"),
                                        {texto(QStringLiteral("Vagao"), 20), texto(QStringLiteral("Tipo"), 3),
                                         {QStringLiteral("PesoBC"), TipoCampo::Numero, 0},
                                         {QStringLiteral("PesoReal"), TipoCampo::Numero, 0}});
    const TInfModalMDFe& modal = m.infModal;
    // At most one mode gets a row here. A road manifest adds none, as its data belongs to
    // PreencherRodoviario and PreencherValePedagio.
    switch (m.ide.modal) {
    case mmAereo:
        aereo.Acrescentar();
        aereo.Atribuir(QStringLiteral("Aeronave"), Juntar({modal.aereo.nac, modal.aereo.matr}, QStringLiteral("-")));
        aereo.Atribuir(QStringLiteral("Voo"), modal.aereo.nVoo);
        aereo.Atribuir(QStringLiteral("Embarque"), modal.aereo.cAerEmb);
        aereo.Atribuir(QStringLiteral("Destino"), modal.aereo.cAerDes);
        // This is Qt's own formatting, hence the capital MM. An invalid flight date gives an empty
        // text.
        aereo.Atribuir(QStringLiteral("Data"), modal.aereo.dVoo.toString(QStringLiteral("dd/MM/yyyy")));
        break;
    case mmAquaviario:
        aquav.Acrescentar();
        aquav.Atribuir(QStringLiteral("Irin"), modal.aquav.irin);
        aquav.Atribuir(QStringLiteral("Embarcacao"),
                       Juntar({ modal.aquav.cEmbar, modal.aquav.xEmbar }, QStringLiteral(" - ")));
        aquav.Atribuir(QStringLiteral("Viagem"), modal.aquav.nViag);
        aquav.Atribuir(QStringLiteral("Embarque"), modal.aquav.cPrtEmb);
        aquav.Atribuir(QStringLiteral("Destino"), modal.aquav.cPrtDest);
        // The two known codes become words; any other value is passed through as it came, so
        // nothing in the manifest is hidden.
        aquav.Atribuir(QStringLiteral("Navegacao"), modal.aquav.tpNav == u"1" ? QStringLiteral("Cabotagem")
                                                     : modal.aquav.tpNav == u"0" ? QStringLiteral("Interior")
                                                                                : modal.aquav.tpNav);
        break;
    case mmFerroviario:
        ferrov.Acrescentar();
        ferrov.Atribuir(QStringLiteral("Prefixo"), modal.ferrov.xPref);
        ferrov.Atribuir(QStringLiteral("Partida"),
                        Formatacao::DataHora(modal.ferrov.dhTrem, QStringLiteral("dd/mm/yyyy hh:nn")));
        ferrov.Atribuir(QStringLiteral("Origem"), modal.ferrov.xOri);
        ferrov.Atribuir(QStringLiteral("Destino"), modal.ferrov.xDest);
        // This is the wagon count stated in the manifest, not the number of entries in its list.
        // The wagons themselves go to the separate dataset that is also called Vagoes, one row
        // each.
        ferrov.Atribuir(QStringLiteral("Vagoes"), modal.ferrov.qVag);
        for (int i = 0; i < modal.ferrov.vag.Count(); ++i) {
            const TVagaoMDFe& v = modal.ferrov.vag[i];
            vagoes.Acrescentar();
            vagoes.Atribuir(QStringLiteral("Vagao"), Juntar({v.serie, v.nVag}, QStringLiteral("/")));
            vagoes.Atribuir(QStringLiteral("Tipo"), v.tpVag);
            vagoes.Atribuir(QStringLiteral("PesoBC"), v.pesoBC);
            vagoes.Atribuir(QStringLiteral("PesoReal"), v.pesoR);
        }
        break;
    case mmRodoviario:
        break;
    }
}

void PreencherValePedagio(DadosRelatorio& dados, const TMDFe& m)
{
    ConjuntoDados& v = dados.Criar(QStringLiteral("ValePedagio"), {{QStringLiteral("CNPJPg"), TipoCampo::Texto, 18},
                                                                   {QStringLiteral("CNPJForn"), TipoCampo::Texto, 18},
                                                                   {QStringLiteral("nCompra"), TipoCampo::Texto, 20}});
    const TColecao<TDispValePed>& disp = m.infModal.rodo.infANTT.valePed.disp;
    // The mode test sits in the loop condition, so manifests of other modes leave the dataset
    // created but empty, even if toll voucher data is present in the structure.
    for (int i = 0; m.ide.modal == mmRodoviario && i < disp.Count(); ++i) {
        v.Acrescentar();
        v.Atribuir(QStringLiteral("CNPJPg"), Func::FormataCNPJ_CPF(disp[i].CNPJPg));
        v.Atribuir(QStringLiteral("CNPJForn"), Func::FormataCNPJ_CPF(disp[i].CNPJForn));
        v.Atribuir(QStringLiteral("nCompra"), disp[i].nCompra);
    }
}

void PreencherSeguro(DadosRelatorio& dados, const TMDFe& m)
{
    ConjuntoDados& s = dados.Criar(QStringLiteral("Seguro"), {{QStringLiteral("Responsavel"), TipoCampo::Texto, 60},
                                                              {QStringLiteral("Seguradora"), TipoCampo::Texto, 60},
                                                              {QStringLiteral("Apolice"), TipoCampo::Texto, 20}});
    // Unlike the toll vouchers, insurance is loaded for any transport mode.
    for (int i = 0; i < m.seg.Count(); ++i) {
        const TSegMDFe& seg = m.seg[i];
        s.Acrescentar();
        // Any responsible party other than rmEmitente is shown as the contracting party. When the
        // formatted document number is blank, Juntar leaves just the word, with no trailing space.
        s.Atribuir(QStringLiteral("Responsavel"),
            Juntar({ seg.infResp.respSeg == rmEmitente ? QStringLiteral("Emitente") : QStringLiteral("Contratante"),
                       Func::FormataCNPJ_CPF(seg.infResp.CNPJCPF) },
                QStringLiteral(" ")));
        s.Atribuir(QStringLiteral("Seguradora"), seg.infSeg.xSeg);
        s.Atribuir(QStringLiteral("Apolice"), seg.nApol);
    }
}

// A group row per unloading municipality, followed by its documents.
void PreencherDocumentos(DadosRelatorio& dados, const TMDFe& m)
{
    ConjuntoDados& d = dados.Criar(QStringLiteral("Documentos"), {{QStringLiteral("Grupo"), TipoCampo::Texto, 3},
                                                                  {QStringLiteral("Municipio"), TipoCampo::Texto, 100},
                                                                  {QStringLiteral("Tipo"), TipoCampo::Texto, 5},
                                                                  {QStringLiteral("Emitente"), TipoCampo::Texto, 18},
                                                                  {QStringLiteral("Chave"), TipoCampo::Texto, 60}});
    // Adds one detail row. The municipality column stays unassigned, as the group row above
    // already carries it, and Grupo tells the two kinds of row apart.
    const auto documento = [&d](const QString& tipo, const QString& chave) {
        const QString digitos = Func::SomenteDigitos(chave);
        d.Acrescentar();
        d.Atribuir(QStringLiteral("Grupo"), Sim(false));
        d.Atribuir(QStringLiteral("Tipo"), tipo);
        // In an access key, two digits of state and four of year and month come before the
        // issuer's 14-digit number, so it starts at offset 6. The issuer is read from the key
        // because the manifest lists no more than that about each document. On a key too short to
        // reach the offset, mid gives an empty text.
        d.Atribuir(QStringLiteral("Emitente"), Func::FormataCNPJ_CPF(digitos.mid(6, 14)));
        d.Atribuir(QStringLiteral("Chave"), ChaveEmGrupos(digitos));
    };
    // Row order carries the grouping: a municipality row, then its CT-e, then its NF-e. Sorting or
    // filtering these rows would detach documents from their municipality. One without documents
    // still gets its group row.
    for (int i = 0; i < m.infDoc.infMunDescarga.Count(); ++i) {
        const TInfMunDescarga& mun = m.infDoc.infMunDescarga[i];
        d.Acrescentar();
        d.Atribuir(QStringLiteral("Grupo"), Sim(true));
        d.Atribuir(
            QStringLiteral("Municipio"), QStringLiteral("Município de Descarregamento: %1").arg(mun.xMunDescarga));
        for (int j = 0; j < mun.infCTe.Count(); ++j)
            documento(QStringLiteral("CT-e"), mun.infCTe[j].chCTe);
        for (int j = 0; j < mun.infNFe.Count(); ++j)
            documento(QStringLiteral("NF-e"), mun.infNFe[j].chNFe);
    }
}

QString TextoImpressao(const TDFeReport& config)
{
    // The clock is read while the datasets are being filled, so the stamp is the time of
    // preparation, and the documents of a long batch may carry slightly different times.
    return QStringLiteral("DATA / HORA DA IMPRESSÃO: ")
           + Formatacao::DataHora(QDateTime::currentDateTime(), kDataHora) + QStringLiteral(" - ") + config.Usuario();
}

void PreencherParametros(DadosRelatorio& dados, const TMDFe& m, const TDFeReport& config, const QString& quebra)
{
    ConjuntoDados& p = dados.Criar(QStringLiteral("Parametros"),
        { { QStringLiteral("TemRodoviario"), TipoCampo::Texto, 3 },
            { QStringLiteral("TemValePedagio"), TipoCampo::Texto, 3 },
            { QStringLiteral("TemSeguro"), TipoCampo::Texto, 3 },
            { QStringLiteral("TemAereo"), TipoCampo::Texto, 3 },
            { QStringLiteral("TemAquaviario"), TipoCampo::Texto, 3 },
            { QStringLiteral("TemFerroviario"), TipoCampo::Texto, 3 },
            { QStringLiteral("TemObservacao"), TipoCampo::Texto, 3 },
            { QStringLiteral("Observacao"), TipoCampo::Texto, 0 },
            { QStringLiteral("Impressao"), TipoCampo::Texto, 150 },
            { QStringLiteral("Sistema"), TipoCampo::Texto, 150 },
            { QStringLiteral("Consulta"), TipoCampo::Texto, 150 } });
    // Works on a copy, as the manifest is constant here. The escaped line break tag is replaced
    // first, in any letter case, then the configured marker: with "|" as the marker, "a|b" prints
    // on two lines.
    QString observacao = m.infAdic.infCpl;
    observacao.replace(QStringLiteral("&lt;BR&gt;"), QStringLiteral("\n"), Qt::CaseInsensitive);
    // Replacing an empty search text would make Qt insert a line break around each character, so
    // an empty marker means no replacement.
    if (!quebra.isEmpty())
        observacao.replace(quebra, QStringLiteral("\n"));
    p.Acrescentar();
    // These flags come from the rows actually loaded, not from the transport mode, so a road
    // manifest without vehicles or drivers reports "nao". It is why this function has to come
    // after the ones that fill the datasets named here.
    p.Atribuir(QStringLiteral("TemRodoviario"), Sim(dados.Obter(QStringLiteral("Rodoviario")).Linhas() > 0));
    p.Atribuir(QStringLiteral("TemValePedagio"), Sim(dados.Obter(QStringLiteral("ValePedagio")).Linhas() > 0));
    p.Atribuir(QStringLiteral("TemSeguro"), Sim(dados.Obter(QStringLiteral("Seguro")).Linhas() > 0));
    p.Atribuir(QStringLiteral("TemAereo"), Sim(dados.Obter(QStringLiteral("Aereo")).Linhas() > 0));
    p.Atribuir(QStringLiteral("TemAquaviario"), Sim(dados.Obter(QStringLiteral("Aquaviario")).Linhas() > 0));
    p.Atribuir(QStringLiteral("TemFerroviario"), Sim(dados.Obter(QStringLiteral("Ferroviario")).Linhas() > 0));
    // Tested after the replacements and trimmed, so a text made up of line breaks alone counts as
    // no remark.
    p.Atribuir(QStringLiteral("TemObservacao"), Sim(!observacao.trimmed().isEmpty()));
    p.Atribuir(QStringLiteral("Observacao"), observacao);
    p.Atribuir(QStringLiteral("Impressao"), TextoImpressao(config));
    p.Atribuir(QStringLiteral("Sistema"), config.Sistema());
    p.Atribuir(QStringLiteral("Consulta"), kConsulta);
}

// ---------------------------------------------------------------- event data

// The event's Id, composed when the request was not written yet.
QString IdDoEvento(const TInfEventoMDFe& ev)
{
    return ev.Id.isEmpty() ? EventoMDFe::MontarId(ev.tpEvento, ev.chMDFe, ev.nSeqEvento) : ev.Id;
}

QString DetalhesDoEvento(const TInfEventoMDFe& ev)
{
    // Builds a single multi-line text: the description and the manifest's protocol, if present,
    // are common to all event types, and the switch adds what belongs to each type. An unlisted
    // type keeps just the common lines.
    const TDetEventoMDFe& d = ev.detEvento;
    QStringList linhas{QStringLiteral("Descrição: ") + EventoMDFe::Descricao(ev.tpEvento)};
    if (!d.nProt.isEmpty())
        linhas << QStringLiteral("Protocolo do MDF-e: ") + d.nProt;
    switch (ev.tpEvento) {
    case TTipoEventoMDFe::teCancelamento:
        linhas << QStringLiteral("Justificativa: ") + d.xJust;
        break;
    case TTipoEventoMDFe::teEncerramento:
        linhas << QStringLiteral("Data do encerramento: ") + d.dtEnc.toString(QStringLiteral("dd/MM/yyyy"))
               << QStringLiteral("UF: %1   Município: %2").arg(d.cUF).arg(d.cMun);
        if (d.indEncPorTerceiro)
            linhas << QStringLiteral("Encerramento por terceiro");
        break;
    case TTipoEventoMDFe::teInclusaoCondutor:
        linhas << QStringLiteral("Condutor: ") + d.condutor.xNome + QStringLiteral("   CPF: ")
                      + Func::FormataCPF(d.condutor.CPF);
        break;
    case TTipoEventoMDFe::teInclusaoDFe:
        linhas << QStringLiteral("Município de carregamento: ") + d.xMunCarrega;
        // One line per document. Both values go to a single arg call, which replaces the markers
        // in one pass; with chained calls a municipality name containing "%2" would be filled in
        // by mistake.
        for (int i = 0; i < d.infDoc.Count(); ++i)
            linhas << QStringLiteral("Município de Descarregamento: %1 - NF-e %2")
                          .arg(d.infDoc[i].xMunDescarga, ChaveEmGrupos(d.infDoc[i].chNFe));
        break;
    default:
        break;
    }
    return linhas.join(u'\n');
}

void PreencherEvento(DadosRelatorio& dados, const TItemEventoMDFe& item, const TMDFe* mdfe, const TDFeReport& config)
{
    // One row for one event, combining the request with the answer received. The manifest is
    // optional: when mdfe is null the issuer column stays unassigned and the rest still prints.
    ConjuntoDados& e = dados.Criar(QStringLiteral("Evento"), {{QStringLiteral("Titulo"), TipoCampo::Texto, 100},
                                                              {QStringLiteral("Situacao"), TipoCampo::Texto, 100},
                                                              {QStringLiteral("Emitente"), TipoCampo::Texto, 100},
                                                              {QStringLiteral("Modelo"), TipoCampo::Texto, 2},
                                                              {QStringLiteral("Serie"), TipoCampo::Texto, 3},
                                                              {QStringLiteral("Numero"), TipoCampo::Texto, 11},
                                                              {QStringLiteral("Chave"), TipoCampo::Texto, 60},
                                                              {QStringLiteral("Tipo"), TipoCampo::Texto, 100},
                                                              {QStringLiteral("Sequencia"), TipoCampo::Inteiro, 0},
                                                              {QStringLiteral("dhEvento"), TipoCampo::DataHora, 0},
                                                              {QStringLiteral("Id"), TipoCampo::Texto, 60},
                                                              {QStringLiteral("Retorno"), TipoCampo::Texto, 255},
                                                              {QStringLiteral("Protocolo"), TipoCampo::Texto, 60},
                                                              {QStringLiteral("Detalhes"), TipoCampo::Texto, 0},
                                                              {QStringLiteral("Impressao"), TipoCampo::Texto, 150},
                                                              {QStringLiteral("Sistema"), TipoCampo::Texto, 150}});
    const TInfEventoMDFe& ev = item.InfEvento;
    const TRetInfEventoMDFe& ret = item.RetInfEvento;
    const QString chave = Func::SomenteDigitos(ev.chMDFe);
    e.Acrescentar();
    e.Atribuir(
        QStringLiteral("Titulo"), QStringLiteral("EVENTO DO MDF-e: ") + EventoMDFe::Descricao(ev.tpEvento).toUpper());
    if (ev.tpAmb == taHomologacao)
        e.Atribuir(QStringLiteral("Situacao"), QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    if (mdfe)
        e.Atribuir(QStringLiteral("Emitente"), mdfe->emit_.xNome + QStringLiteral("   CNPJ/CPF: ")
                                                   + Func::FormataCNPJ_CPF(mdfe->emit_.CNPJCPF));
    // Model, series and number are cut from the key rather than read from a manifest, so they are
    // available when none is loaded. Offsets count from 0: 20 for the model, 22 for the series and
    // 25 for the number. Going through toInt drops leading zeros, so a series "001" prints as 1,
    // and "000001234" is reformatted from 1234. Nine digits fit an int.
    e.Atribuir(QStringLiteral("Modelo"), chave.mid(20, 2));
    e.Atribuir(QStringLiteral("Serie"), QString::number(chave.mid(22, 3).toInt()));
    e.Atribuir(QStringLiteral("Numero"), NumeroDocumento(chave.mid(25, 9).toInt()));
    e.Atribuir(QStringLiteral("Chave"), ChaveEmGrupos(chave));
    e.Atribuir(
        QStringLiteral("Tipo"), EnumParaStr(ev.tpEvento) + QStringLiteral(" - ") + EventoMDFe::Descricao(ev.tpEvento));
    e.Atribuir(QStringLiteral("Sequencia"), ev.nSeqEvento);
    e.Atribuir(QStringLiteral("dhEvento"), ev.dhEvento);
    e.Atribuir(QStringLiteral("Id"), IdDoEvento(ev));
    // A status of zero means the event has no answer yet; the column is left alone rather than
    // showing "0 - ". The protocol below is checked on its own, because a rejected event has a
    // status but may have no number.
    if (ret.cStat > 0)
        e.Atribuir(QStringLiteral("Retorno"), QString::number(ret.cStat) + QStringLiteral(" - ") + ret.xMotivo);
    if (!ret.nProt.isEmpty())
        e.Atribuir(QStringLiteral("Protocolo"),
                   ret.nProt + QStringLiteral("   ") + Formatacao::DataHora(ret.dhRegEvento, kDataHora));
    e.Atribuir(QStringLiteral("Detalhes"), DetalhesDoEvento(ev));
    e.Atribuir(QStringLiteral("Impressao"), TextoImpressao(config));
    e.Atribuir(QStringLiteral("Sistema"), config.Sistema());
}

} // namespace

TDAMDFEPrinter::TDAMDFEPrinter(QObject* parent)
    : DamdfePrinterBase(parent)
{
}

// Settles which manifests a call covers: the one given, which needs no engine, or all those loaded
// in the engine. The pointers are not owned and point into the engine's list, so they hold only
// while that list is left unchanged. An engine with nothing loaded gives an empty list, not an
// error.
QList<const TMDFe*> TDAMDFEPrinter::Manifestos(const TMDFe* mdfe) const
{
    if (mdfe)
        return {mdfe};
    const TMDFeEngine* motor = MDFeEngine();
    if (!motor)
        throw ErroRelatorio(QStringLiteral("Propriedade MDFeEngine não assinalada."));
    QList<const TMDFe*> lista;
    for (int i = 0; i < motor->Manifestos().Count(); ++i)
        lista << &motor->Manifestos().Items(i).MDFe();
    return lista;
}

// The template is read and parsed anew on each call, and the margins are handled after parsing, so
// a changed margin setting takes effect in the next report prepared.
ModeloRelatorio TDAMDFEPrinter::Modelo(const QString& recurso) const
{
    QFile arquivo(recurso);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroRelatorio(QStringLiteral("Modelo de impressão \"%1\" não encontrado.").arg(recurso));
    ModeloRelatorio modelo = ModeloRelatorio::DeTexto(QString::fromUtf8(arquivo.readAll()));
    AplicarMargens(modelo.pagina.margens);
    return modelo;
}

// Appends all selected manifests to one report. The template is loaded once outside the loop,
// while the datasets are rebuilt for each manifest so that no rows carry over. The cancelled and
// closed flags belong to the printer and therefore apply to each manifest of the run.
RelatorioPreparado TDAMDFEPrinter::PrepararDAMDFe(const TMDFe* mdfe)
{
    const ModeloRelatorio modelo = Modelo(QStringLiteral(":/report/DAMDFE.txt"));
    // A manifest passed in directly can be printed with no engine linked; the line break marker
    // then falls back to "|".
    const QString quebra
        = MDFeEngine() ? MDFeEngine()->Configuracoes().WebServices().QuebradeLinha() : QStringLiteral("|");
    RelatorioPreparado relatorio;
    for (const TMDFe* m : Manifestos(mdfe)) {
        DadosRelatorio dados;
        PreencherEmitente(dados, *m, *this);
        PreencherIdentificacao(dados, *m, SituacaoDoManifesto(*m, m_mdfeCancelada, m_mdfeEncerrado));
        PreencherTotais(dados, *m);
        PreencherRodoviario(dados, *m);
        PreencherValePedagio(dados, *m);
        PreencherOutrosModais(dados, *m);
        PreencherSeguro(dados, *m);
        PreencherDocumentos(dados, *m);
        // Kept last: its flags count the rows of the datasets created by the calls above.
        PreencherParametros(dados, *m, *this, quebra);
        relatorio.Acrescentar(modelo, dados);
    }
    return relatorio;
}

RelatorioPreparado TDAMDFEPrinter::PrepararEventos()
{
    TMDFeEngine* motor = MDFeEngine();
    if (!motor)
        throw ErroRelatorio(QStringLiteral("Propriedade MDFeEngine não assinalada."));
    const TColecao<TItemEventoMDFe>& eventos = motor->EventoMDFe().Evento;
    // Fails early when there is nothing to print. NomePdfEvento relies on this check when it takes
    // the first event.
    if (eventos.Count() == 0)
        throw ErroRelatorio(QStringLiteral("Evento não foi assinalado."));
    // The first manifest loaded supplies the issuer line for all the events of the batch; with
    // none loaded the line is simply missing.
    const TMDFe* mdfe = motor->Manifestos().isEmpty() ? nullptr : &motor->Manifestos().Items(0).MDFe();
    const ModeloRelatorio modelo = Modelo(QStringLiteral(":/report/DAMDFE_EVENTO.txt"));
    RelatorioPreparado relatorio;
    for (int i = 0; i < eventos.Count(); ++i) {
        DadosRelatorio dados;
        PreencherEvento(dados, eventos[i], mdfe, *this);
        relatorio.Acrescentar(modelo, dados);
    }
    return relatorio;
}

PropriedadesPdf TDAMDFEPrinter::PropriedadesDAMDFe(const TMDFe& mdfe) const
{
    const QString numero = NumeroDocumento(mdfe.ide.nMDF);
    return Propriedades(QStringLiteral("DAMDFe - MDFe nº ") + numero,
                        QStringLiteral("Manifesto Eletrônico de Documentos Fiscais"),
                        QStringLiteral("Número:") + numero + QStringLiteral("; Data de emissão: ")
                            + Formatacao::DataHora(mdfe.ide.dhEmi, QStringLiteral("dd/mm/yyyy"))
                            + QStringLiteral("; CNPJ: ") + mdfe.emit_.CNPJCPF);
}

// An empty report is refused before it reaches the printer. The base class must be named in the
// call, since a plain Imprimir would resolve to this same method and recurse without end.
void TDAMDFEPrinter::Imprimir(const RelatorioPreparado& relatorio)
{
    if (relatorio.Paginas() == 0)
        throw ErroRelatorio(QStringLiteral("Nenhum relatorio foi inicializado."));
    TDFeReport::Imprimir(relatorio);
}

void TDAMDFEPrinter::GravarPdf(const RelatorioPreparado& relatorio, const PropriedadesPdf& propriedades,
                               QIODevice* stream)
{
    if (relatorio.Paginas() == 0)
        throw ErroRelatorio(QStringLiteral("Nenhum relatorio foi inicializado."));
    // No stream means a file, whose path comes from ArquivoPDF(). Callers therefore run
    // PrepararArquivoPDF first; otherwise the path would not be that of this document.
    if (!stream) {
        relatorio.GravarPdf(ArquivoPDF(), propriedades);
        return;
    }
    // The PDF is built whole in memory so its size can be compared with what the stream accepted.
    // QIODevice::write returns -1 on error and may accept fewer bytes than asked; both cases
    // throw, though bytes already written stay in the stream. The stream remains the caller's,
    // neither closed nor deleted.
    const QByteArray pdf = relatorio.Pdf(propriedades);
    if (stream->write(pdf) != pdf.size())
        throw ErroRelatorio(QStringLiteral("Não foi possível gravar o PDF no destino informado."));
}

// Gives the folder for one manifest relative to PathPDF, or an empty text when folder separation
// is off or no engine is linked. The engine works out the folder from the issuer, the emission
// date and the model; with PathPDF "/pdf" and a folder "/pdf/a/b" the result is "a/b".
QString TDAMDFEPrinter::SubpastaPdf(const TMDFe& mdfe) const
{
    TMDFeEngine* motor = MDFeEngine();
    if (!UsaSeparadorPathPDF() || !motor)
        return {};
    const QString modelo = motor->GetNomeModeloDFe();
    const QString pasta = motor->Configuracoes().Arquivos().GetPath(
        PathPDF(), modelo, mdfe.emit_.CNPJCPF, mdfe.emit_.IE, mdfe.ide.dhEmi.date(), modelo);
    return QDir(PathPDF()).relativeFilePath(pasta);
}

void TDAMDFEPrinter::ImprimirDAMDFe(const TMDFe* mdfe)
{
    Imprimir(PrepararDAMDFe(mdfe));
}

void TDAMDFEPrinter::ImprimirDAMDFePDF(const TMDFe* mdfe)
{
    // Writes one file per manifest, named by its key, unlike the stream version, which puts them
    // all in one PDF. Each pass prepares its own report, then sets the file path, then writes. If
    // one manifest throws, the files before it are already on disk and the rest are not attempted.
    for (const TMDFe* m : Manifestos(mdfe)) {
        const RelatorioPreparado relatorio = PrepararDAMDFe(m);
        PrepararArquivoPDF(Func::SomenteDigitos(m->infMDFe.Id) + QStringLiteral("-mdfe.pdf"), SubpastaPdf(*m));
        GravarPdf(relatorio, PropriedadesDAMDFe(*m), nullptr);
    }
}

void TDAMDFEPrinter::ImprimirDAMDFePDF(QIODevice* stream, const TMDFe* mdfe)
{
    if (!stream)
        throw ErroRelatorio(QStringLiteral("AStream precisa estar definido"));
    const QList<const TMDFe*> lista = Manifestos(mdfe);
    const RelatorioPreparado relatorio = PrepararDAMDFe(mdfe);
    // One PDF has one set of properties, so with several manifests the last one supplies the title
    // and number. The empty check protects constLast, which needs at least one element; GravarPdf
    // then refuses a report without pages.
    GravarPdf(relatorio, lista.isEmpty() ? PropriedadesPdf{} : PropriedadesDAMDFe(*lista.constLast()), stream);
}

// Uses the engine and the first event without checking them, so it may be called only after
// PrepararEventos has succeeded. The digits of the first event's Id name the file for the whole
// batch.
QString TDAMDFEPrinter::NomePdfEvento() const
{
    return Func::SomenteDigitos(IdDoEvento(MDFeEngine()->EventoMDFe().Evento[0].InfEvento))
           + QStringLiteral("-procEventoMDFe.pdf");
}

void TDAMDFEPrinter::ImprimirEVENTO()
{
    Imprimir(PrepararEventos());
}

void TDAMDFEPrinter::ImprimirEVENTOPDF()
{
    GravarEventos(nullptr);
}

void TDAMDFEPrinter::ImprimirEVENTOPDF(QIODevice* stream)
{
    // Null has to be stopped here, because for GravarEventos a null stream is the request to write
    // a file.
    if (!stream)
        throw ErroRelatorio(QStringLiteral("AStream precisa estar definido"));
    GravarEventos(stream);
}

// Shared by both PDF calls. The events are prepared first because that step checks the engine and
// the event list, on which the file name below depends; it also means no output path is set up for
// a batch that cannot be printed.
void TDAMDFEPrinter::GravarEventos(QIODevice* stream)
{
    const RelatorioPreparado relatorio = PrepararEventos();
    if (!stream)
        PrepararArquivoPDF(NomePdfEvento());
    const QString assunto = QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - Evento");
    GravarPdf(relatorio, Propriedades(QStringLiteral("DAMDFe - Evento"), assunto, assunto), stream);
}
