#pragma once
// The certificate picker: the certificates of the store in a list; the user
// picks one and the window returns its serial number.

#include "engine/common/certificado.h"

#include <QDialog>
#include <QList>

class QTreeWidget;

class TfrmSelecionaCertificado : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelecionaCertificado(const QList<TDadosCertificado>& certificados, QWidget* parent = nullptr);

    // Serial number of the highlighted certificate; "" when none.
    QString NumeroSerie() const;

    QTreeWidget* Lista() const { return m_lista; }

private:
    QTreeWidget* m_lista;
};

// Shows the picker; the chosen serial number, "" when cancelled.
QString SelecionarCertificadoNaJanela(const QList<TDadosCertificado>& certificados, QWidget* parent = nullptr);
