#pragma once
// "Backup XML": packs a month's stored CT-e and MDF-e XML and PDF files into
// two zip files for the accountant and sends them through the e-mail window.
// The packing runs on a worker; the window waits with the status window up.

#include "output/backupxml.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;

class TfrmBackupXML : public QDialog
{
    Q_OBJECT
public:
    static inline const QString Titulo = QStringLiteral("Backup XML");

    explicit TfrmBackupXML(TDM& dm, QWidget* parent = nullptr);

    // Opens the window modally.
    static void Mostrar(TDM& dm, QWidget* parent = nullptr);

    // The program's folder + "FISCAIS/XML/" (created when missing).
    QString pastaPadrao() const;
    int ano() const;
    int mes() const; // 1..12
    // "JANEIRO", …, "DEZEMBRO".
    static QString NomeMes(int mes);

    void GerarBackupClick();
    void EnviarEmailClick();
    void EscolherPastaClick();
    // Refused while the archive is being packed.
    void reject() override;

    QLineEdit* edtCaminho;
    QPushButton* btnCaminho;
    QComboBox *cmbMes, *cmbAno;
    QCheckBox *chkCTe, *chkMDFe, *chkXML, *chkPDF;
    QPushButton *btnGerar, *btnEmail;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    // The checks of "Gerar Backup"; false after telling the user.
    bool checagens();
    // Runs the generation; true when this run wrote an archive (the notices
    // of a run without files and of a failure are given here).
    bool gera();
    BackupXML::Pedido pedido();

    TDM& m_dm;
    bool m_gerando = false;
};
