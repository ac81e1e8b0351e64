#pragma once
// The detail lists of a manifest in the MDF-e editor: drivers, trailers,
// CIOT, contractors, insurance, toll vouchers, payments (with their
// components and instalments) and seals. Each list shows the rows of one
// child table of MDFE_NEW for the current manifest; every add or remove is
// written to the database at once. The editor places the widgets on its pages.

#include <QList>
#include <QObject>
#include <QString>

class QWidget;
class TDM;

class DetalhesMDFe : public QObject
{
    Q_OBJECT
public:
    DetalhesMDFe(TDM& dm, QWidget* pai);
    ~DetalhesMDFe() override;

    // "Veículos / Condutores": the trailer list and the driver list.
    QWidget* reboques() const;
    QWidget* condutores() const;
    // "Seguro / Contratante", "Vale Pedagio / CIOT", "Informações de Pagamento".
    QWidget* seguroContratante() const;
    QWidget* valePedagioCIOT() const;
    QWidget* pagamento() const;
    // The seals, under the memo of "Informações Adicionais".
    QWidget* lacres() const;

    // Reads every list again for the manifest `codigo` (0: none, all empty).
    void abre(int codigo);
    int codigo() const;
    // Adding and removing only while the manifest may be changed.
    void defineEditavel(bool editavel);

    // The warnings of a save with a TAC vehicle, in order: no toll voucher,
    // no payment, then per payment its missing bank data, components,
    // instalments and sums. Empty when all is in place.
    struct Aviso {
        QString texto, titulo, tipo;
    };
    QList<Aviso> avisosTAC() const;

private:
    struct Privado;
    Privado* d;
};
