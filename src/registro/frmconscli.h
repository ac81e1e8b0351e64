#pragma once
// "Consulta de Cliente": active customers by code, name or CNPJ/CPF. The
// chosen customer's code goes into the opener's record, into the column of
// the lookup mode (see colunaDoModo).

#include "registro/frmconsulta.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

class TFrmConsCli : public TFrmConsultaBase
{
    Q_OBJECT
public:
    enum { PorCodigo, PorNome, PorCNPJ };

    // Modes 1..6 fill the CT-e being edited, 7 the CT-e OS; others nothing.
    TFrmConsCli(int modo, Dataset* destino, QWidget* parent = nullptr);
    static QString colunaDoModo(int modo);

    QComboBox* cbConsulta;
    QGroupBox* grpValor;
    QLineEdit* edtCodigo; // CÓDIGO: digits only
    QLineEdit* edtTexto;  // NOME and CNPJ/CPF: upper case
    QPushButton* btnOK;
    QPushButton* btnLocalizar;
    QPushButton* btnSair;

    void btnOKClick();

protected:
    Atribuicoes atribuicoes(int modo, const QSqlRecord& escolhido) const override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void mudaModo(int indice);
};
