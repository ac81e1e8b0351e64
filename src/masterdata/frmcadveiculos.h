#pragma once
// The vehicles of the selected company: traction units and trailers, with the
// owner data a vehicle of another owner needs on a manifest.

#include "registro/frmcadnovo.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TfrmCadVeiculos : public TfrmCadNovo
{
    Q_OBJECT
public:
    explicit TfrmCadVeiculos(QWidget* parent = nullptr);

    QLineEdit *edtCodigo, *edtRenavam, *edtPlaca, *edtTara, *edtCapacidadeKG, *edtCapacidadeM3;
    QComboBox *cbxUF, *cbxTipoRodado, *cbxTipoCarroceria, *cbxTipoVeiculo;
    QCheckBox* chkProprio;
    // The owner block, shown only for a vehicle of another owner ("T").
    QWidget* pnlProprietario;
    QLineEdit *edtPNome, *edtPCPF, *edtPCNPJ, *edtPRNTRC, *edtPIE;
    QComboBox *cbxPTipo, *cbxPUF;

protected:
    void FormShow() override;
    void btnFiltroClick() override;
    void gravarClick() override;
    void DSPadraoStateChange() override;

private:
    void ajustaProprietario();
    void limpaProprietario();
    bool confere();

    bool m_abrindo = false;
};
