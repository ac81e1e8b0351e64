/*
 * Edits the CFOP table through two bound fields on top of the generic register form. The
 * constructor describes the table to TfrmCadNovo, builds the fields and ties them to their
 * columns, so that saving works on the record in DSPadrao and not on the widgets. A save passes
 * the required fields, then a search for a duplicate code, and then goes to the base class, which
 * does the writing.
 */
#include "masterdata/frmcadcfop.h"

#include "data/dm.h"
#include "masterdata/camposcadastro.h"
#include "registro/camposbusca.h"
#include "registro/vinculocampos.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmCadCFOP::TfrmCadCFOP(QWidget* parent)
    : TfrmCadNovo(parent)
{
    setWindowTitle(QStringLiteral("Cadastro de CFOP"));
    defineCadastro({.tabela = QStringLiteral("CFOP"),
                    .chaves = {QStringLiteral("COD_CFO")},
                    .sqlBase = QStringLiteral("SELECT * FROM CFOP"),
                    .parametros = {},
                    .ordem = QStringLiteral("COD_CFO"),
                    .colunas = {{QStringLiteral("COD_CFO"), QStringLiteral("Código")},
                                {QStringLiteral("NOME_CFO"), QStringLiteral("Descrição")}}});

    edtCodigo = new QLineEdit(tabManutencao);
    somenteDigitos(edtCodigo, 4);
    edtDescricao = new QLineEdit(tabManutencao);
    forcaMaiusculas(edtDescricao);
    edtDescricao->setMaxLength(200);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("CFOP"), edtCodigo);
    campos->addRow(QStringLiteral("Descrição"), edtDescricao);
    auto* layout = new QVBoxLayout(tabManutencao);
    layout->addLayout(campos);
    layout->addStretch();

    vinculo->liga(edtCodigo, QStringLiteral("COD_CFO"));
    vinculo->liga(edtDescricao, QStringLiteral("NOME_CFO"));

    // These columns have no field on the form, so a new record gets their values here; editing an
    // existing one leaves them alone.
    DSPadrao->aoNovoRegistro = [this] {
        const std::pair<const char*, const char*> padroes[] = {
            {"INF_COMPL_NF", "S"}, {"DESTACA_ICMS", "N"},   {"SAIR_REL_RESUMO_ALIQ", "S"}, {"TIPO", "S"},
            {"REGISTRADO_ECF", "N"}, {"CALCULA_PIS_COFINS", "N"}, {"USA_CSOSN", "S"}};
        for (const auto& [campo, valor] : padroes)
            DSPadrao->defineValor(QLatin1String(campo), QLatin1String(valor));
    };
}

// The code and the description are required columns; they are asked for
// here, with the field to fill, rather than left to the database's refusal.
// The primary key still guards a code another workstation saved meanwhile.
void TfrmCadCFOP::gravarClick()
{
    if (!DSPadrao->editando())
        return;
    const QString codigo = DSPadrao->valor(QStringLiteral("COD_CFO")).toString();
    if (vazio(*DSPadrao, QStringLiteral("COD_CFO"))) {
        recusa(QStringLiteral("Preencha o código do CFOP"), edtCodigo);
        return;
    }
    if (vazio(*DSPadrao, QStringLiteral("NOME_CFO"))) {
        recusa(QStringLiteral("Preencha a descrição do CFOP"), edtDescricao);
        return;
    }
    // The code is looked up when the record is new or its code differs from the one in the current
    // row. Correcting the description of 5353 skips the search, which would otherwise find that
    // same record and refuse it; changing 5353 to 5354 runs it. While inserting, the row is not
    // read at all.
    const bool codigoNovo = DSPadrao->estado() == Dataset::Estado::Inserindo
                            || codigo != DSPadrao->linha(DSPadrao->posicao()).value(QStringLiteral("COD_CFO")).toString();
    bool existe = false;
    // A failed query ends the save here, because existe would still be false and the code would
    // wrongly count as free.
    if (codigoNovo
        && !executa(QStringLiteral("Erro ao gravar o registro"), [&] {
               existe = !DM->RetornaStringTabela(QStringLiteral("COD_CFO"), QStringLiteral("CFOP"),
                                                 QStringLiteral("COD_CFO"), codigo.toInt())
                             .isEmpty();
           }))
        return;
    if (existe) {
        recusa(QStringLiteral("Já existe um CFOP com o código %1.\rInforme outro código ou altere o CFOP "
                              "já cadastrado.").arg(codigo),
               edtCodigo);
        return;
    }
    TfrmCadNovo::gravarClick();
}
