#include "mdfe/detalhesmdfe.h"

// Placeholder: the lists are being built.
#include <QWidget>

struct DetalhesMDFe::Privado {
    QWidget* vazio[6] = {};
    int codigo = 0;
};

DetalhesMDFe::DetalhesMDFe(TDM&, QWidget* pai)
    : QObject(pai)
    , d(new Privado)
{
    for (QWidget*& w : d->vazio)
        w = new QWidget(pai);
}
DetalhesMDFe::~DetalhesMDFe() { delete d; }
QWidget* DetalhesMDFe::reboques() const { return d->vazio[0]; }
QWidget* DetalhesMDFe::condutores() const { return d->vazio[1]; }
QWidget* DetalhesMDFe::seguroContratante() const { return d->vazio[2]; }
QWidget* DetalhesMDFe::valePedagioCIOT() const { return d->vazio[3]; }
QWidget* DetalhesMDFe::pagamento() const { return d->vazio[4]; }
QWidget* DetalhesMDFe::lacres() const { return d->vazio[5]; }
void DetalhesMDFe::abre(int codigo) { d->codigo = codigo; }
int DetalhesMDFe::codigo() const { return d->codigo; }
void DetalhesMDFe::defineEditavel(bool) {}
QList<DetalhesMDFe::Aviso> DetalhesMDFe::avisosTAC() const { return {}; }
