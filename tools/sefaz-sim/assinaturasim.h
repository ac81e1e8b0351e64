#pragma once
// The signature of a signed request or document, checked by the xmlsec1
// command: an implementation of XML-DSig that is not the program's own, so
// the simulator can catch a fault of the program's signer.

#include "tools/sefaz-sim/rejeicoes.h"

#include <QString>

#include <optional>

// Null when the signature over the element `elementoAssinado` (its Id
// attribute named "Id") is right and its certificate chains to `caPem`;
// otherwise 293 for a certificate outside that chain, 297 for anything else.
// `documento` holds one signature.
std::optional<Situacao> VerificarAssinatura(const QString& documento, const QString& elementoAssinado,
                                            const QString& caPem, QString& detalhe);
