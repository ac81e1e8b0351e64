#pragma once
// Lookups by search mode ("Palavra Chave", "Nome", "Código") of CFOP,
// municipalities and countries; "&Localizar" fills the opener's record.

#include "registro/frmconsulta.h"
#include "registro/modelodataset.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmConsNovo : public TFrmConsultaBase
{
    Q_OBJECT
public:
    enum { PorPalavraChave, PorNome, PorCodigo };

    QComboBox* cbConsultarPor;
    QLabel* lblModo;
    QLineEdit* edtConsulta;
    QPushButton *btnOK, *btnLocalizar, *btnSair;

    void btnOKClick();

protected:
    TFrmConsNovo(int modo, Dataset* destino, const QList<ColunaGrade>& colunas, QWidget* parent);

    // The query of a search; false (after telling the user) when the text
    // cannot be searched that way.
    virtual bool montaConsulta(int modoBusca, const QString& texto, QString& sql, QVariantList& parametros) const = 0;
    // The common form: keyword in the name, name beginning, code equal to the
    // text (all by code when empty).
    static bool consultaPadrao(const QString& sqlBase, const QString& colunaNome, const QString& colunaCodigo,
                               int modoBusca, const QString& texto, QString& sql, QVariantList& parametros);

private:
    void mudaModo(int indice);
};

class TFrmConsCFOP : public TFrmConsNovo
{
    Q_OBJECT
public:
    // Mode 0 fills CFOP.
    TFrmConsCFOP(int modo, Dataset* destino, QWidget* parent = nullptr);

protected:
    bool montaConsulta(int modoBusca, const QString& texto, QString& sql, QVariantList& parametros) const override;
    Atribuicoes atribuicoes(int modo, const QSqlRecord& escolhido) const override;
};

class TFrmConsMunicipios : public TFrmConsNovo
{
    Q_OBJECT
public:
    // Mode 3 fills CODIGO_IBGE.
    TFrmConsMunicipios(int modo, Dataset* destino, QWidget* parent = nullptr);

protected:
    bool montaConsulta(int modoBusca, const QString& texto, QString& sql, QVariantList& parametros) const override;
    Atribuicoes atribuicoes(int modo, const QSqlRecord& escolhido) const override;
};

class TFrmConsPais : public TFrmConsNovo
{
    Q_OBJECT
public:
    // Mode 0 fills COD_PAIS and PAIS.
    TFrmConsPais(int modo, Dataset* destino, QWidget* parent = nullptr);

protected:
    bool montaConsulta(int modoBusca, const QString& texto, QString& sql, QVariantList& parametros) const override;
    Atribuicoes atribuicoes(int modo, const QSqlRecord& escolhido) const override;
};
