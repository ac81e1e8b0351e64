#pragma once
// Base of the consult dialogs: a list over a query read on DM->TRPrinc, the
// lookup mode the opener gave, and "Localizar" (or a double-click on the list)
// that hands the chosen row to the opener.
//
// A consult that fills the opener's record gets the opener's Dataset and
// writes, for its mode, into the record being inserted or edited (a browsing
// record is put into editing first). Enter moves to the next control (or
// presses the focused button); Esc closes.

#include "data/dataset.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>

class GradeDataset;
class QComboBox;

class TFrmConsultaBase : public QDialog
{
    Q_OBJECT
public:
    using Atribuicoes = QList<QPair<QString, QVariant>>;

    int modo() const { return m_modo; }
    // Every way of closing passes here: the remembered position is saved.
    void done(int resultado) override;

    Dataset* QConsulta;
    GradeDataset* grdConsulta;

protected:
    TFrmConsultaBase(int modo, Dataset* destino, QWidget* parent);

    // The columns of the opener's record to fill from the chosen row, for the
    // mode; none when the mode is not one of this consult's.
    virtual Atribuicoes atribuicoes(int modo, const QSqlRecord& escolhido) const;
    // Default: with a current row whose mode has columns, writes them into
    // the opener's record and closes; otherwise nothing.
    virtual void localizarClick();

    // Restarts TRPrinc and opens the list; a database error is shown.
    bool abreConsulta(const QString& sql, const QVariantList& parametros);
    // A whole number typed as a code; false, after telling the user, otherwise.
    static bool leCodigo(const QString& texto, int& codigo);

    // The combo's position is kept in the INI ("PosicaoCombobox", `chave`):
    // restored on the first show, saved when the dialog closes.
    void lembraPosicao(QComboBox* combo, const QString& chave);

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int m_modo;
    QPointer<Dataset> m_destino;
    QComboBox* m_comboLembrado = nullptr;
    QString m_chaveIni;
    bool m_mostrado = false;
};
