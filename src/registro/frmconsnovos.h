#pragma once
// Pickers of a vehicle or a driver for the CT-e editor: a filter on the
// search column (click a column title to change it) and "Localizar", which
// hands the chosen row to the opener's callback (its InsereVeiculo /
// InsereMotorista) and closes.

#include "registro/frmconsulta.h"
#include "registro/modelodataset.h"

#include <functional>

class QLineEdit;
class QPushButton;

class TfrmConsNovos : public TFrmConsultaBase
{
    Q_OBJECT
public:
    using AoEscolher = std::function<void(const QSqlRecord& escolhido)>;

    QLineEdit* edtFiltrar;
    QPushButton* btnLocalizar;
    QString Busca_campo;

    // Reads the list with the filter on the search column.
    void filtra();

protected:
    // `sqlBase` and its parameters select all rows; `conector` joins the
    // filter condition to it (" and " or " where "). `campoCodigo` must be
    // filled in the chosen row.
    TfrmConsNovos(int modo, AoEscolher aoEscolher, const QString& tabela, const QString& sqlBase,
                  const QVariantList& parametrosBase, const QString& conector, const QString& campoCodigo,
                  const QList<ColunaGrade>& colunas, QWidget* parent);

    void localizarClick() override;
    void showEvent(QShowEvent* e) override;

private:
    AoEscolher m_aoEscolher;
    QString m_tabela, m_sqlBase, m_conector, m_campoCodigo;
    QVariantList m_parametrosBase;
    bool m_aberto = false;
};

class TfrmConsVeiculos : public TfrmConsNovos
{
    Q_OBJECT
public:
    // Vehicles of the selected company (iEmp).
    explicit TfrmConsVeiculos(int modo, AoEscolher aoEscolher, QWidget* parent = nullptr);
};

class TfrmConsFuncionarios : public TfrmConsNovos
{
    Q_OBJECT
public:
    explicit TfrmConsFuncionarios(int modo, AoEscolher aoEscolher, QWidget* parent = nullptr);
};
