#pragma once
// The lookup lists of the document editors' drop-downs, as item models.
// The database lists stay empty until the owner calls abre(); atualiza()
// reads them again (after the registers change them, say).

#include "registro/modelodataset.h"

#include <QObject>

class QStandardItemModel;

class TFrameViews : public QObject
{
    Q_OBJECT
public:
    explicit TFrameViews(QObject* parent = nullptr);

    void abre();     // reads every database list (on DM->Conec(), company iEmp)
    void atualiza(); // reads them again

    // Every field of its query is a column (ModeloDataset::colunaDoCampo);
    // dataset() gives the rows.
    ModeloDataset* QClientes;     // CLIENTE by NOME_CLI
    ModeloDataset* QMunicipios;   // MUNICIPIOS + DESC_MOST "DESCRICAO / UF - CODIGO_MUNICIPIO"
    ModeloDataset* QTracao;       // VEICULOS of the company, TIPO_VEICULO 0
    ModeloDataset* QReboque;      // VEICULOS of the company, TIPO_VEICULO 1
    ModeloDataset* QFuncionarios; // FUNCIONARIO
    ModeloDataset* QPaises;       // PAISES
    ModeloDataset* QCFOP;         // CFOP + DESC_MOST "COD_CFO-NOME_CFO"

    // Fixed lists, columns CODIGO and DESCRICAO.
    QStandardItemModel* dsQUnidadesMDFe;
    QStandardItemModel* QCST;

private:
    ModeloDataset* lista();
    QList<ModeloDataset*> listasDoBanco() const;
};
