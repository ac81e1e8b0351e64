#pragma once
// The employees, shared by all companies: the drivers of CT-e and MDF-e
// documents are chosen from them.

#include "registro/frmcadnovo.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

class TfrmCadFuncionario : public TfrmCadNovo
{
    Q_OBJECT
public:
    explicit TfrmCadFuncionario(QWidget* parent = nullptr);

    QLineEdit *edtCodigo, *edtNome, *edtCPF, *edtDocumento, *edtEndereco, *edtBairro, *edtCidade, *edtCep,
        *edtTelefone, *edtCelular, *edtObs;
    QDateEdit *edtAdmissao, *edtDemissao;
    QComboBox* cbxEstado;

protected:
    void gravarClick() override;

private:
    bool antesDePostar();
};
