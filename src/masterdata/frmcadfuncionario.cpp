/*
 * Edits the FUNCIONARIO table: the constructor describes it to TfrmCadNovo, lays out personal data
 * and contact fields and binds each to its column. A save runs in two stages. gravarClick checks
 * the name and CPF in the record and rewrites the CPF in its stored format before handing over to
 * the base class; antesDePostar, hooked to the dataset, then gives a new record its code.
 */
#include "masterdata/frmcadfuncionario.h"

#include "common/func.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "masterdata/camposcadastro.h"
#include "registro/vinculocampos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Digits and the separators a telephone or postal code is written with.
QLineEdit* numeroFormatado(QWidget* pai, int tamanho)
{
    // The pattern limits the characters, not their arrangement, so a misplaced bracket is
    // accepted. The hyphen stands last in the class to be taken literally. The lengths used below
    // count the separators: 9 holds "00000-000" and 13 holds "(00)0000-0000".
    auto* campo = new QLineEdit(pai);
    campo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ()+.-]*")), campo));
    campo->setMaxLength(tamanho);
    return campo;
}

QDateEdit* campoData(QWidget* pai)
{
    // Qt shows the special text in place of the minimum date; it is one blank because an empty
    // text would switch the feature off.
    auto* campo = new QDateEdit(pai);
    campo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    campo->setCalendarPopup(true);
    // The minimum date stands for "no date" in the binder.
    campo->setSpecialValueText(QStringLiteral(" "));
    return campo;
}

} // namespace

TfrmCadFuncionario::TfrmCadFuncionario(QWidget* parent)
    : TfrmCadNovo(parent)
{
    setWindowTitle(QStringLiteral("Cadastro de Condutores"));
    // The query has no company filter and the key is the code alone, as all companies use the same
    // employees.
    defineCadastro({.tabela = QStringLiteral("FUNCIONARIO"),
                    .chaves = {QStringLiteral("COD_FUN")},
                    .sqlBase = QStringLiteral("SELECT * FROM FUNCIONARIO"),
                    .parametros = {},
                    .ordem = QStringLiteral("COD_FUN"),
                    .colunas = {{QStringLiteral("COD_FUN"), QStringLiteral("Código")},
                                {QStringLiteral("NOME_FUN"), QStringLiteral("Nome")},
                                {QStringLiteral("CPF_FUN"), QStringLiteral("CPF")}}});

    QWidget* pagina = tabManutencao;
    auto* dados = new QWidget(pagina);
    edtCodigo = new QLineEdit(dados);
    // The user cannot type a code: antesDePostar supplies it when a new record is written.
    edtCodigo->setReadOnly(true);
    edtAdmissao = campoData(dados);
    edtDemissao = campoData(dados);
    edtNome = campoTexto(dados, 60);
    edtCPF = new QLineEdit(dados);
    // With nothing typed, the text of this mask is "..-" and not an empty string, so a plain test
    // for blanks would take the field as filled.
    edtCPF->setInputMask(QStringLiteral("999.999.999-99;_"));
    edtDocumento = campoTexto(dados, 20);
    // Labels sit on the even rows and their fields on the odd rows below; the name spans all three
    // columns.
    auto* g1 = new QGridLayout(dados);
    g1->setContentsMargins(0, 0, 0, 0);
    g1->addWidget(new QLabel(QStringLiteral("Código"), dados), 0, 0);
    g1->addWidget(edtCodigo, 1, 0);
    g1->addWidget(new QLabel(QStringLiteral("Admissão"), dados), 0, 1);
    g1->addWidget(edtAdmissao, 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("Demissão"), dados), 0, 2);
    g1->addWidget(edtDemissao, 1, 2);
    g1->addWidget(rotuloObrigatorio(QStringLiteral("Nome do Funcionário"), dados), 2, 0, 1, 3);
    g1->addWidget(edtNome, 3, 0, 1, 3);
    g1->addWidget(rotuloObrigatorio(QStringLiteral("CPF"), dados), 4, 0);
    g1->addWidget(edtCPF, 5, 0);
    g1->addWidget(new QLabel(QStringLiteral("Documento"), dados), 4, 1);
    g1->addWidget(edtDocumento, 5, 1, 1, 2);

    auto* contato = new QGroupBox(QStringLiteral("Endereço / Contato"), pagina);
    edtEndereco = campoTexto(contato, 50);
    edtBairro = campoTexto(contato, 30);
    edtCidade = campoTexto(contato, 30);
    // The postal code and the two telephones take digits with separators, so they skip the
    // upper-case text field used for the rest of the address.
    edtCep = numeroFormatado(contato, 9);
    cbxEstado = escolhaUF(contato);
    edtTelefone = numeroFormatado(contato, 13);
    edtCelular = numeroFormatado(contato, 13);
    edtObs = campoTexto(contato, 100);
    auto* g2 = new QGridLayout(contato);
    g2->addWidget(new QLabel(QStringLiteral("Endereço"), contato), 0, 0, 1, 2);
    g2->addWidget(edtEndereco, 1, 0, 1, 2);
    g2->addWidget(new QLabel(QStringLiteral("Bairro"), contato), 0, 2);
    g2->addWidget(edtBairro, 1, 2);
    g2->addWidget(new QLabel(QStringLiteral("Cidade"), contato), 2, 0);
    g2->addWidget(edtCidade, 3, 0);
    g2->addWidget(new QLabel(QStringLiteral("Cep"), contato), 2, 1);
    g2->addWidget(edtCep, 3, 1);
    g2->addWidget(new QLabel(QStringLiteral("Estado"), contato), 2, 2);
    g2->addWidget(cbxEstado, 3, 2);
    g2->addWidget(new QLabel(QStringLiteral("Telefone"), contato), 4, 0);
    g2->addWidget(edtTelefone, 5, 0);
    g2->addWidget(new QLabel(QStringLiteral("Celular"), contato), 4, 1);
    g2->addWidget(edtCelular, 5, 1);
    g2->addWidget(new QLabel(QStringLiteral("Obs"), contato), 6, 0);
    g2->addWidget(edtObs, 7, 0, 1, 3);

    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(notaObrigatorios(pagina));
    layout->addWidget(dados);
    layout->addWidget(contato);
    layout->addStretch();

    // The names on the right are columns of FUNCIONARIO. A new field needs its line here, or what
    // is typed in it does not reach the record that gravarClick checks.
    vinculo->liga(edtCodigo, QStringLiteral("COD_FUN"));
    vinculo->liga(edtAdmissao, QStringLiteral("DATA_ADM_FUN"));
    vinculo->liga(edtDemissao, QStringLiteral("DATA_DEM_FUN"));
    vinculo->liga(edtNome, QStringLiteral("NOME_FUN"));
    vinculo->liga(edtCPF, QStringLiteral("CPF_FUN"));
    vinculo->liga(edtDocumento, QStringLiteral("DOC_FUN"));
    vinculo->liga(edtEndereco, QStringLiteral("END_FUN"));
    vinculo->liga(edtBairro, QStringLiteral("BAI_FUN"));
    vinculo->liga(edtCidade, QStringLiteral("CID_FUN"));
    vinculo->liga(edtCep, QStringLiteral("CEP_FUN"));
    vinculo->liga(cbxEstado, QStringLiteral("EST_FUN"));
    vinculo->liga(edtTelefone, QStringLiteral("TEL_FUN"));
    vinculo->liga(edtCelular, QStringLiteral("CEL_FUN"));
    vinculo->liga(edtObs, QStringLiteral("OBS"));

    // A new employee starts with today as the admission date; the dismissal date is not set.
    DSPadrao->aoNovoRegistro = [this] { DSPadrao->defineValor(QStringLiteral("DATA_ADM_FUN"), QDate::currentDate()); };
    // The hook covers the moment of posting, after the checks in gravarClick, and its result tells
    // whether a code could be given.
    DSPadrao->antesPostar = [this] { return antesDePostar(); };
}

void TfrmCadFuncionario::gravarClick()
{
    // Without an edit in progress there is nothing to check or write.
    if (!DSPadrao->editando())
        return;
    Dataset& d = *DSPadrao;
    // The name can be tested with vazio as it stands; the CPF first has to lose the separators of
    // its mask.
    if (vazio(d, QStringLiteral("NOME_FUN"))) {
        recusa(QStringLiteral("Preencha o nome do funcionário"), edtNome);
        return;
    }
    // The mask leaves its dots and hyphen in an empty field.
    const QString cpf = Func::SomenteDigitos(d.valor(QStringLiteral("CPF_FUN")).toString());
    // An untouched mask gives "..-", which leaves no digits. NULL replaces it in the record, so
    // the bare separators do not stay behind as a value.
    if (cpf.isEmpty()) {
        d.defineValor(QStringLiteral("CPF_FUN"), QVariant());
        recusa(QStringLiteral("Preencha o CPF do funcionário"), edtCPF);
        return;
    }
    // The length is tested as well because the same validator also accepts CNPJ numbers, which
    // have 14 digits. A partly filled mask, say 9 digits, stops here too.
    if (cpf.size() != 11 || !Func::ValidaCPFCNPJ(cpf)) {
        recusa(QStringLiteral("O CPF do funcionário não é válido.\rConfira os 11 números do CPF."), edtCPF);
        return;
    }
    // The digits are formatted again before the write, so the stored text does not depend on how
    // the value came into the record.
    d.defineValor(QStringLiteral("CPF_FUN"), Func::FormataCPF(cpf));
    TfrmCadNovo::gravarClick();
}

// The code of a new employee is taken only now, when it is really written.
bool TfrmCadFuncionario::antesDePostar()
{
    // An existing employee keeps the code it has; a new one would cut the links of whatever refers
    // to it.
    if (DSPadrao->estado() != Dataset::Estado::Inserindo)
        return true;
    const int codigo = DM->BuscaUltimoCodigo(QStringLiteral("FUNCIONARIO"), QStringLiteral("COD_FUN"));
    // Zero means that no code was obtained. The false result is returned before COD_FUN is
    // touched, so the record does not get 0 as its key.
    if (codigo == 0) {
        KDialog(QStringLiteral("Erro ao Buscar ultimo código"), QStringLiteral("Tramvelisca - Erros"),
                QStringLiteral("ERRO"), QStringLiteral("Erro interno ao buscar ultimo código para o CTe"));
        return false;
    }
    DSPadrao->defineValor(QStringLiteral("COD_FUN"), codigo);
    return true;
}
