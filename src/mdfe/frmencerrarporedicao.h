#pragma once
// Key, protocol and unloading municipality typed by the user, to close a
// manifest that another program issued.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;

class TfrmEncerrarPorEdicao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEncerrarPorEdicao(TDM& dm, QWidget* parent = nullptr);

    // Modal; true when confirmed, with the typed key and protocol and the
    // chosen municipality's code and state.
    bool EditarDadosMDFe(QString& chave, QString& protocolo, int& codMun, QString& uf);

    QLineEdit *edtChave, *edtProtocolo;
    QComboBox* cbMunicipio; // data: CODIGO_MUNICIPIO; UserRole + 1: UF
    QPushButton* btnConfirmar;
};
