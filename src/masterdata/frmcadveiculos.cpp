/*
 * Edits the vehicles of the current company, with a panel for the owner's data that appears when
 * the vehicle belongs to someone else. PROPRIEDADE_VEIC drives that panel: "P" hides it and "T"
 * shows it, and changes of record, field or dataset state all lead to ajustaProprietario. Clicking
 * the ownership box also clears the owner's columns. A save goes through confere, takes a code if
 * the vehicle is new, and ends in the base class.
 */
#include "masterdata/frmcadveiculos.h"

#include "common/func.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "masterdata/camposcadastro.h"
#include "registro/vinculocampos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

} // namespace

TfrmCadVeiculos::TfrmCadVeiculos(QWidget* parent)
    : TfrmCadNovo(parent)
{
    setWindowTitle(QStringLiteral("Cadastro de Veiculos"));
    // The key pairs the code with the company, so two companies may both have a vehicle 1. The
    // company fills the "?" of the query, which keeps the others' vehicles out of the list.
    defineCadastro({.tabela = QStringLiteral("VEICULOS"),
                    .chaves = {QStringLiteral("COD"), QStringLiteral("COD_EMP")},
                    .sqlBase = QStringLiteral("SELECT * FROM VEICULOS WHERE COD_EMP = ?"),
                    .parametros = {iEmp},
                    .ordem = QStringLiteral("COD"),
                    .colunas = {{QStringLiteral("COD"), QStringLiteral(" Códido ")},
                                {QStringLiteral("RENAVAM"), QStringLiteral(" Renavam  ")},
                                {QStringLiteral("PLACA"), QStringLiteral(" Placa ")}}});

    QWidget* pagina = tabManutencao;
    auto* licenciamento = new QGroupBox(QStringLiteral("Licenciamento"), pagina);
    edtCodigo = new QLineEdit(licenciamento);
    // Shown but not typed: gravarClick fills the code in for a new vehicle.
    edtCodigo->setReadOnly(true);
    edtRenavam = new QLineEdit(licenciamento);
    somenteDigitos(edtRenavam, 11);
    // Seven characters hold a plate written without its hyphen, such as ABC1234.
    edtPlaca = campoTexto(licenciamento, 7);
    cbxUF = escolhaUF(licenciamento);
    auto* g1 = new QGridLayout(licenciamento);
    g1->addWidget(new QLabel(QStringLiteral("Código"), licenciamento), 0, 0);
    g1->addWidget(edtCodigo, 1, 0);
    g1->addWidget(new QLabel(QStringLiteral("Renavam"), licenciamento), 0, 1);
    g1->addWidget(edtRenavam, 1, 1);
    g1->addWidget(rotuloObrigatorio(QStringLiteral("Placa"), licenciamento), 0, 2);
    g1->addWidget(edtPlaca, 1, 2);
    g1->addWidget(rotuloObrigatorio(QStringLiteral("UF"), licenciamento), 0, 3);
    g1->addWidget(cbxUF, 1, 3);

    auto* capacidade = new QGroupBox(QStringLiteral("Capacidade/Caracteristicas"), pagina);
    edtTara = new QLineEdit(capacidade);
    edtCapacidadeKG = new QLineEdit(capacidade);
    edtCapacidadeM3 = new QLineEdit(capacidade);
    // The three quantities share one typing rule, and confere later turns each into decimal text
    // under the same three fields.
    for (QLineEdit* e : {edtTara, edtCapacidadeKG, edtCapacidadeM3})
        campoQuantidade(e);
    // The numbers are what the record stores, so they must keep their meaning for rows already
    // saved. Entries may be reordered, but giving 2 to something other than "Toco" would change
    // existing vehicles and the default set below.
    cbxTipoRodado = escolha(capacidade, {{QStringLiteral("Não aplicável"), 0},
                                         {QStringLiteral("Truck"), 1},
                                         {QStringLiteral("Toco"), 2},
                                         {QStringLiteral("Cavalo Mecânico"), 3},
                                         {QStringLiteral("VAN"), 4},
                                         {QStringLiteral("Utilitário"), 5},
                                         {QStringLiteral("Outros"), 6}});
    cbxTipoCarroceria = escolha(capacidade, {{QStringLiteral("Não aplicável"), 0},
                                             {QStringLiteral("Aberta"), 1},
                                             {QStringLiteral("Fechada/Baú"), 2},
                                             {QStringLiteral("Granelera"), 3},
                                             {QStringLiteral("Porta Container"), 4},
                                             {QStringLiteral("Sider"), 5}});
    // 0 is a real choice here, not a "not applicable" as in the two lists above.
    cbxTipoVeiculo = escolha(capacidade, {{QStringLiteral("Tração"), 0}, {QStringLiteral("Reboque"), 1}});
    auto* g2 = new QGridLayout(capacidade);
    g2->addWidget(rotuloObrigatorio(QStringLiteral("Tara em KG"), capacidade), 0, 0);
    g2->addWidget(edtTara, 1, 0);
    g2->addWidget(new QLabel(QStringLiteral("Capacidade em KG"), capacidade), 0, 1);
    g2->addWidget(edtCapacidadeKG, 1, 1);
    g2->addWidget(new QLabel(QStringLiteral("Capacidade em M3"), capacidade), 0, 2);
    g2->addWidget(edtCapacidadeM3, 1, 2);
    g2->addWidget(new QLabel(QStringLiteral(" Tipo de Rodado : "), capacidade), 2, 0);
    g2->addWidget(cbxTipoRodado, 3, 0);
    g2->addWidget(new QLabel(QStringLiteral(" Tipo de Carroceria : "), capacidade), 2, 1);
    g2->addWidget(cbxTipoCarroceria, 3, 1);
    g2->addWidget(new QLabel(QStringLiteral(" Tipo de Veículo : "), capacidade), 2, 2);
    g2->addWidget(cbxTipoVeiculo, 3, 2);

    auto* proprietario = new QGroupBox(QStringLiteral("Proprietário"), pagina);
    chkProprio = new QCheckBox(QStringLiteral("Veículo Próprio"), proprietario);
    // The owner's fields have a panel of their own, so hiding it removes them together while the
    // ownership box above stays within reach.
    pnlProprietario = new QWidget(proprietario);
    edtPNome = campoTexto(pnlProprietario, 60);
    // CPF and CNPJ are kept as digits: what the manifest carries.
    edtPCPF = new QLineEdit(pnlProprietario);
    // somenteDigitos also caps the length: 11 digits for a CPF here, 14 for a CNPJ below.
    somenteDigitos(edtPCPF, 11);
    edtPCNPJ = new QLineEdit(pnlProprietario);
    somenteDigitos(edtPCNPJ, 14);
    edtPRNTRC = campoTexto(pnlProprietario, 8);
    edtPIE = campoTexto(pnlProprietario, 14);
    // These codes start at 0, so limpaProprietario needs a value outside the list, -1, to say that
    // nothing is chosen.
    cbxPTipo = escolha(pnlProprietario, {{QStringLiteral("TAC – Agregado"), 0},
                                         {QStringLiteral("TAC Independente"), 1},
                                         {QStringLiteral("Outros"), 2}});
    cbxPUF = escolhaUF(pnlProprietario);
    auto* g3 = new QGridLayout(pnlProprietario);
    g3->setContentsMargins(0, 0, 0, 0);
    g3->addWidget(rotuloObrigatorio(QStringLiteral("Nome"), pnlProprietario), 0, 0, 1, 3);
    g3->addWidget(edtPNome, 1, 0, 1, 3);
    g3->addWidget(rotuloObrigatorio(QStringLiteral("CPF"), pnlProprietario), 2, 0);
    g3->addWidget(edtPCPF, 3, 0);
    g3->addWidget(rotuloObrigatorio(QStringLiteral("CNPJ"), pnlProprietario), 2, 1);
    g3->addWidget(edtPCNPJ, 3, 1);
    g3->addWidget(rotuloObrigatorio(QStringLiteral("RNTRC"), pnlProprietario), 2, 2);
    g3->addWidget(edtPRNTRC, 3, 2);
    g3->addWidget(rotuloObrigatorio(QStringLiteral("IE"), pnlProprietario), 4, 0);
    g3->addWidget(edtPIE, 5, 0);
    g3->addWidget(new QLabel(QStringLiteral(" Tipo de Propriedade : "), pnlProprietario), 4, 1);
    g3->addWidget(cbxPTipo, 5, 1);
    g3->addWidget(rotuloObrigatorio(QStringLiteral("UF"), pnlProprietario), 4, 2);
    g3->addWidget(cbxPUF, 5, 2);
    auto* g4 = new QVBoxLayout(proprietario);
    g4->addWidget(chkProprio);
    g4->addWidget(pnlProprietario);

    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(notaObrigatorios(pagina));
    layout->addWidget(licenciamento);
    layout->addWidget(capacidade);
    layout->addWidget(proprietario);
    layout->addStretch();

    vinculo->liga(edtCodigo, QStringLiteral("COD"));
    vinculo->liga(edtRenavam, QStringLiteral("RENAVAM"));
    vinculo->liga(edtPlaca, QStringLiteral("PLACA"));
    vinculo->liga(cbxUF, QStringLiteral("UF_LICENCIADO"));
    vinculo->liga(edtTara, QStringLiteral("TARA_KG"));
    vinculo->liga(edtCapacidadeKG, QStringLiteral("CAPACIDADE_KG"));
    vinculo->liga(edtCapacidadeM3, QStringLiteral("CAPACIDADE_M3"));
    vinculo->liga(cbxTipoRodado, QStringLiteral("TIPO_RODADO"));
    vinculo->liga(cbxTipoCarroceria, QStringLiteral("TIPO_CARROCERIA"));
    vinculo->liga(cbxTipoVeiculo, QStringLiteral("TIPO_VEICULO"));
    // The two texts are the values the box stores, "P" for an own vehicle and "T" for a third
    // party's. ajustaProprietario and confere compare with "T", so these letters must change
    // together.
    vinculo->liga(chkProprio, QStringLiteral("PROPRIEDADE_VEIC"), QStringLiteral("P"), QStringLiteral("T"));
    vinculo->liga(edtPNome, QStringLiteral("P_NOME"));
    vinculo->liga(edtPCPF, QStringLiteral("P_CPF"));
    vinculo->liga(edtPCNPJ, QStringLiteral("P_CNPJ"));
    vinculo->liga(edtPRNTRC, QStringLiteral("P_RNTRC"));
    vinculo->liga(edtPIE, QStringLiteral("P_IE"));
    vinculo->liga(cbxPTipo, QStringLiteral("P_TIPO"));
    vinculo->liga(cbxPUF, QStringLiteral("P_UF"));

    // A new vehicle starts as the company's own, so its owner panel is hidden. The codes mean
    // "Toco", "Aberta" and "Tração" in the lists above. COD_EMP has no field on the form and must
    // be set here, since gravarClick uses it to find the next code.
    DSPadrao->aoNovoRegistro = [this] {
        DSPadrao->defineValor(QStringLiteral("PROPRIEDADE_VEIC"), QStringLiteral("P"));
        DSPadrao->defineValor(QStringLiteral("COD_EMP"), iEmp);
        DSPadrao->defineValor(QStringLiteral("TIPO_RODADO"), 2);
        DSPadrao->defineValor(QStringLiteral("TIPO_CARROCERIA"), 1);
        DSPadrao->defineValor(QStringLiteral("TIPO_VEICULO"), 0);
    };
    // Moving to another record can change the ownership without any edit, so the panel is brought
    // up to date here too.
    connect(DSPadrao, &Dataset::registroMudou, this, &TfrmCadVeiculos::ajustaProprietario);
    connect(DSPadrao, &Dataset::campoMudou, this, [this](const QString& campo) {
        // Other columns do not affect the panel; the comparison ignores case so that the spelling
        // of the column name does not matter.
        if (campo.compare(QLatin1String("PROPRIEDADE_VEIC"), Qt::CaseInsensitive) == 0)
            ajustaProprietario();
    });
    // Connected after the binder, so the new value is already in the record.
    connect(chkProprio, &QCheckBox::clicked, this, [this] {
        // Qt emits clicked for a user's action and not when code sets the box, so browsing from an
        // own vehicle to a third party's does not erase the owner. The data is cleared whichever
        // way the box is switched.
        if (pgcPrincipal->currentWidget() == tabManutencao && DSPadrao->editando())
            limpaProprietario();
    });
    // Sets the panel's first state without waiting for a signal from the dataset.
    ajustaProprietario();
}

void TfrmCadVeiculos::FormShow()
{
    // Any filter run from inside the base class's FormShow sees this flag and leaves an empty
    // filter text empty.
    m_abrindo = true;
    TfrmCadNovo::FormShow();
    m_abrindo = false;
}

void TfrmCadVeiculos::btnFiltroClick()
{
    // Once the form is open, filtering with an empty box puts "%", SQL's wildcard for any text,
    // into it. During opening the text stays empty, and the base class receives it like that.
    if (!m_abrindo && edtFiltro->text().isEmpty())
        edtFiltro->setText(QStringLiteral("%"));
    TfrmCadNovo::btnFiltroClick();
}

void TfrmCadVeiculos::DSPadraoStateChange()
{
    // The panel is updated last because its visibility depends on whether the dataset is being
    // edited.
    TfrmCadNovo::DSPadraoStateChange();
    ajustaProprietario();
}

void TfrmCadVeiculos::ajustaProprietario()
{
    // A current record exists if the dataset is open and either holds rows or is being edited. The
    // second case covers the first vehicle of a company, typed while the table is still empty. The
    // vazio called here belongs to the dataset and is not the field check used in confere.
    const bool ativo = DSPadrao->ativo() && (DSPadrao->editando() || !DSPadrao->vazio());
    // The column is read only when there is a current record. A NULL becomes an empty text, which
    // is not "T", so the panel stays hidden.
    pnlProprietario->setVisible(ativo && DSPadrao->valor(QStringLiteral("PROPRIEDADE_VEIC")).toString() == u"T");
}

void TfrmCadVeiculos::limpaProprietario()
{
    // Writes into the current record, so callers must make sure it is being edited, as the click
    // handler does.
    for (const char* campo : {"P_CPF", "P_CNPJ", "P_RNTRC", "P_NOME", "P_IE", "P_UF"})
        DSPadrao->defineValor(QLatin1String(campo), QVariant());
    // -1 is none of the codes 0 to 2 in the list, so no earlier choice is carried over to the next
    // owner.
    DSPadrao->defineValor(QStringLiteral("P_TIPO"), -1);
}

// The checks of a save, in the order the user meets them; stricter ones
// (numbers, CPF and CNPJ check digits) after the required fields.
bool TfrmCadVeiculos::confere()
{
    Dataset& d = *DSPadrao;
    // Each refusal shows its message, moves the focus and returns false, so the user gets one
    // message per attempt. The tests read the record, which the binder fills from the fields.
    if (vazio(d, QStringLiteral("PLACA")))
        return recusa(QStringLiteral("Preencha a placa do veiculo"), edtPlaca);
    if (vazio(d, QStringLiteral("UF_LICENCIADO")))
        return recusa(QStringLiteral("Preencha a UF do veiculo"), cbxUF);
    if (vazio(d, QStringLiteral("TARA_KG")))
        return recusa(QStringLiteral("Preencha a TARA do veiculo"), edtTara);
    // The owner is checked just for a third party's vehicle; for an own one the fields are hidden
    // and could not take the focus.
    const bool terceiro = d.valor(QStringLiteral("PROPRIEDADE_VEIC")).toString() == u"T";
    if (terceiro) {
        // One of the two numbers is enough. When both are missing, the focus goes to the CPF.
        if (vazio(d, QStringLiteral("P_CPF")) && vazio(d, QStringLiteral("P_CNPJ")))
            return recusa(QStringLiteral("Preencha o CNPJ/CPF do proprietário do veiculo"), edtPCPF);
        if (vazio(d, QStringLiteral("P_RNTRC")))
            return recusa(QStringLiteral("Preencha o RNTRC do veiculo"), edtPRNTRC);
        if (vazio(d, QStringLiteral("P_NOME")))
            return recusa(QStringLiteral("Preencha o nome do proprietário do veiculo"), edtPNome);
        if (vazio(d, QStringLiteral("P_IE")))
            return recusa(QStringLiteral("Preencha a IE do proprietário do veiculo"), edtPIE);
        if (vazio(d, QStringLiteral("P_UF")))
            return recusa(QStringLiteral("Preencha a UF do proprietário do veiculo"), cbxPUF);
    }
    // Runs after the required fields, so an empty tare gets its own message and not the one about
    // numbers. The first bad quantity ends the chain; those before it stay in the record in their
    // rewritten form, which is the same amount.
    if (!normalizaQuantidade(d, QStringLiteral("TARA_KG"), edtTara, QStringLiteral("Tara em KG"))
        || !normalizaQuantidade(d, QStringLiteral("CAPACIDADE_KG"), edtCapacidadeKG, QStringLiteral("Capacidade em KG"))
        || !normalizaQuantidade(d, QStringLiteral("CAPACIDADE_M3"), edtCapacidadeM3, QStringLiteral("Capacidade em M3")))
        return false;
    if (terceiro) {
        // A missing CPF passes here because the CNPJ may stand in for it, but a filled one must be
        // right even if the CNPJ is filled too. The length test keeps a valid 14-digit CNPJ from
        // passing as a CPF.
        const QString cpf = Func::SomenteDigitos(d.valor(QStringLiteral("P_CPF")).toString());
        if (!cpf.isEmpty() && (cpf.size() != 11 || !Func::ValidaCPFCNPJ(cpf)))
            return recusa(QStringLiteral("O CPF do proprietário do veiculo não é válido.\rConfira os 11 números do CPF."),
                          edtPCPF);
        // The mirror of the CPF test: 14 digits are required, so an 11-digit CPF is refused in
        // this field.
        const QString cnpj = Func::SomenteDigitos(d.valor(QStringLiteral("P_CNPJ")).toString());
        if (!cnpj.isEmpty() && (cnpj.size() != 14 || !Func::ValidaCPFCNPJ(cnpj)))
            return recusa(
                QStringLiteral("O CNPJ do proprietário do veiculo não é válido.\rConfira os 14 números do CNPJ."),
                edtPCNPJ);
    }
    return true;
}

void TfrmCadVeiculos::gravarClick()
{
    // confere may show messages and rewrite quantities, so it runs just when there is an edit to
    // save.
    if (!DSPadrao->editando() || !confere())
        return;
    // The code is taken after the checks, so a refused form does not ask for one. If the write
    // fails and the record is still being inserted, the next attempt asks again and replaces the
    // code.
    if (DSPadrao->estado() == Dataset::Estado::Inserindo) {
        int codigo = 0;
        // The search is limited to the record's company, which matches the two-column key. If the
        // query fails, the save stops with the record still open for editing.
        if (!executa(QStringLiteral("Erro ao gravar o registro"), [&] {
                codigo = DM->BuscaUltimoCodigo(QStringLiteral("VEICULOS"), QStringLiteral("COD"),
                                               QStringLiteral("COD_EMP"), DSPadrao->valor(QStringLiteral("COD_EMP")));
            }))
            return;
        // Zero means that no code was found, even though the query itself did not fail; storing it
        // would give the vehicle a false key.
        if (codigo == 0) {
            KDialog(QStringLiteral("Erro ao Buscar ultimo código"), QStringLiteral("Tramvelisca - Erros"),
                    QStringLiteral("ERRO"), QStringLiteral("Erro interno ao buscar ultimo código do veículo"));
            return;
        }
        // The code must be in the record before the base class writes it, as it is part of the
        // primary key.
        DSPadrao->defineValor(QStringLiteral("COD"), codigo);
    }
    TfrmCadNovo::gravarClick();
}
