#pragma once
// The service tables the simulator writes into its state folder, so a client
// configured with them sends every request to the simulator.

#include <QString>
#include <QStringList>

// Service names of the CT-e table (every kind of the CT-e engine that has one).
const QStringList& ServicosCTe();
// Service names of the MDF-e table.
const QStringList& ServicosMDFe();

// INI text of "CTeServicos.ini": sections CTe_<autorizador>_<P|H> with every
// service at 3.00 and 4.00 and the QR-code and consultation addresses; the
// CTeOS, GTVe and CTeSimp sections use the CTe section of the same authorizer
// and environment. `base` is "https://127.0.0.1:<porta>".
QString TabelaCTe(const QString& base);
// INI text of "MDFeServicos.ini": MDFe_SVRS_<P|H> holds the addresses, every
// other section uses it.
QString TabelaMDFe(const QString& base);
