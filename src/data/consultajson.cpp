#include "data/dm.h"

#include "data/dataerror.h"

// Placeholder until the look-ups are built.
QJsonObject TDM::consultaJSON(const QString&, const QString&) const
{
    throw DataError(QStringLiteral("Consulta indisponível"));
}

QString TDM::enderecoConsultaCNPJ() const { return {}; }
QString TDM::enderecoConsultaCEP() const { return {}; }
QString TDM::arquivoCAConsultas() const { return {}; }
