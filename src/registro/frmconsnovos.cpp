/*
 * Implements pickers that read their list again as the user types and hand the chosen row to a
 * callback instead of writing into a Dataset. The first show selects the search column and runs
 * filtra, which joins the base query, the connector and a LIKE condition on Busca_campo. Later
 * text changes run filtra again, while a click on a title changes Busca_campo. The vehicle and
 * employee classes supply just the query, its connector, the key column and the grid columns.
 */
#include "registro/frmconsnovos.h"

#include "registro/camposbusca.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "registro/gradedataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlField>
#include <QVBoxLayout>

// The base gets a null destination, so its own localizarClick would do nothing; the override below
// does the handing over. sqlBase and conector must fit together: a query that already has a WHERE
// needs " and ", one without it needs " where ".
TfrmConsNovos::TfrmConsNovos(int modo, AoEscolher aoEscolher, const QString& tabela, const QString& sqlBase,
                             const QVariantList& parametrosBase, const QString& conector,
                             const QString& campoCodigo, const QList<ColunaGrade>& colunas, QWidget* parent)
    : TFrmConsultaBase(modo, nullptr, parent)
    , m_aoEscolher(std::move(aoEscolher))
    , m_tabela(tabela)
    , m_sqlBase(sqlBase)
    , m_conector(conector)
    , m_campoCodigo(campoCodigo)
    , m_parametrosBase(parametrosBase)
{
    edtFiltrar = new QLineEdit(this);
    forcaMaiusculas(edtFiltrar);
    btnLocalizar = new QPushButton(QStringLiteral("Localizar"), this);
    grdConsulta->defineColunas(colunas);
    grdConsulta->defineTitulosClicaveis(true);

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Filtrar :"), this));
    filtro->addWidget(edtFiltrar, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnLocalizar);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(filtro);
    principal->addWidget(grdConsulta, 1);
    principal->addLayout(botoes);
    resize(640, 400);

    // Only the column name is stored here; it takes effect the next time filtra runs.
    connect(grdConsulta, &GradeDataset::colunaBuscaMudou, this, [this] { Busca_campo = grdConsulta->campoBusca(); });
    connect(edtFiltrar, &QLineEdit::textChanged, this, &TfrmConsNovos::filtra);
    connect(btnLocalizar, &QPushButton::clicked, this, [this] { localizarClick(); });
}

void TfrmConsNovos::showEvent(QShowEvent* e)
{
    TFrmConsultaBase::showEvent(e);
    // A show event can come again, for instance after the window was hidden. The flag keeps the
    // column, the filter and the current row from being reset then.
    if (m_aberto)
        return;
    m_aberto = true;
    grdConsulta->defineColunaBusca(0);
    // Busca_campo is read directly, so the first filtra does not depend on the grid having emitted
    // its signal. An empty name would make filtra read the list unfiltered.
    Busca_campo = grdConsulta->campoBusca();
    filtra();
    edtFiltrar->setFocus();
}

void TfrmConsNovos::filtra()
{
    QString sql = m_sqlBase;
    QVariantList parametros = m_parametrosBase;
    if (!Busca_campo.isEmpty()) {
        try {
            // condicaoLike needs the column's type. If QConsulta does not have the column, as
            // before the first read, the type comes from the table's structure in the database,
            // and that lookup may raise the DataError caught below.
            const QSqlField campo = QConsulta->temCampo(Busca_campo)
                                        ? QConsulta->estrutura().field(Busca_campo)
                                        : DM->TRPrinc.db().record(m_tabela).field(Busca_campo);
            sql += m_conector + condicaoLike(Busca_campo, campo.metaType());
        } catch (const DataError& e) {
            KDialog(QStringLiteral("Erro ao atualizar a lista"), QStringLiteral("Tramvelisca"),
                    QStringLiteral("ERRO"), e.mensagem());
            return;
        }
        // The pattern goes after the base parameters because its condition comes last in the SQL.
        // For vehicles the order is the company, then the pattern.
        parametros << padraoContem(edtFiltrar->text().toUpper());
    }
    abreConsulta(sql, parametros);
}

void TfrmConsNovos::localizarClick()
{
    // Rows are handed over in mode 0 alone, and need a current row with its key column filled;
    // otherwise the dialog stays open.
    if (modo() != 0 || QConsulta->posicao() < 0 || QConsulta->valor(m_campoCodigo).isNull())
        return;
    // Calling an empty std::function would throw, hence the test. The callback runs before
    // accept(), while the dialog and its current row are still there.
    if (m_aoEscolher)
        m_aoEscolher(QConsulta->registro());
    accept();
}

// iEmp is copied into the parameters at construction, so a dialog already created keeps listing
// the company selected at that moment.
TfrmConsVeiculos::TfrmConsVeiculos(int modo, AoEscolher aoEscolher, QWidget* parent)
    : TfrmConsNovos(modo, std::move(aoEscolher), QStringLiteral("VEICULOS"),
                    QStringLiteral("select * from veiculos where cod_emp=?"), {iEmp}, QStringLiteral(" and "),
                    QStringLiteral("COD"),
                    {{QStringLiteral("COD"), QStringLiteral("Código ")},
                     {QStringLiteral("RENAVAM"), QStringLiteral("Renavam")},
                     {QStringLiteral("PLACA"), QStringLiteral(" Placa ")},
                     {QStringLiteral("PROPRIEDADE_VEIC"), QStringLiteral(" Próprio ")},
                     {QStringLiteral("P_NOME"), QStringLiteral(" Nome do Proprietário ")}},
                    parent)
{
    setWindowTitle(QStringLiteral("Consulta de Veiculos"));
}

// The base query has neither a WHERE nor parameters, so the connector is " where " and the filter
// pattern is the single bound value.
TfrmConsFuncionarios::TfrmConsFuncionarios(int modo, AoEscolher aoEscolher, QWidget* parent)
    : TfrmConsNovos(modo, std::move(aoEscolher), QStringLiteral("FUNCIONARIO"),
                    QStringLiteral("select * from funcionario"), {}, QStringLiteral(" where "),
                    QStringLiteral("COD_FUN"),
                    {{QStringLiteral("COD_FUN"), QStringLiteral(" Código do Funcionário ")},
                     {QStringLiteral("NOME_FUN"), QStringLiteral(" Nome do Funcionário ")},
                     {QStringLiteral("CPF_FUN"), QStringLiteral(" Cpf do Funcionário ")}},
                    parent)
{
    setWindowTitle(QStringLiteral("Consulta de Funcionários"));
}
