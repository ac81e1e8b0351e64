#pragma once
// The fiscal operation codes (CFOP), shared by all companies. Only the code
// and its description are edited; the back-office columns get fixed values.

#include "registro/frmcadnovo.h"

class QLineEdit;

class TfrmCadCFOP : public TfrmCadNovo
{
    Q_OBJECT
public:
    explicit TfrmCadCFOP(QWidget* parent = nullptr);

    QLineEdit *edtCodigo, *edtDescricao;

protected:
    void gravarClick() override;
};
