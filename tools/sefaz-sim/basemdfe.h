#pragma once
// What the simulated authority remembers of the MDF-e it served, in
// "mdfe.json": documents with their protocol, situation and events.

#include "tools/sefaz-sim/basedocumentos.h"

#include <QList>

// The situations a manifest goes through.
namespace SituacaoMDFe {
inline const QString Autorizado = QStringLiteral("autorizado");
inline const QString Encerrado = QStringLiteral("encerrado");
inline const QString Cancelado = QStringLiteral("cancelado");
} // namespace SituacaoMDFe

class BaseMDFe : public BaseDocumentos
{
public:
    // Documents: chave, cnpj, mod, serie, nMDF, situacao (SituacaoMDFe),
    // nProt, dhRecbto, digVal, protMDFe (XML) and
    // eventos (tpEvento, nSeqEvento, nProt, procEventoMDFe).
    explicit BaseMDFe(const EstadoSimulador& estado);

    // The issuer's authorised manifests, neither closed nor cancelled.
    QList<QJsonObject> NaoEncerrados(const QString& cnpj) const;
};
