#pragma once
// Enveloped XML signature (W3C XML-DSig) of one element of a document, with
// libxml2 for parsing and canonicalisation and OpenSSL for digests and RSA.

#include "engine/common/certificado.h"

#include <QString>

enum TSSLC14NMode { cmC14N_1_0, cmExcC14N_1_0 };

struct OpcoesAssinatura {
    TSSLDgst Digest = dgstSHA1;
    TSSLC14NMode C14N = cmC14N_1_0;
    QString IdAtributo = QStringLiteral("Id");
    QString IdSignature;  // Id attribute of the Signature element, when set
    // The plain text our writers produce is canonicalised without parsing
    // it; off forces the general path (tests compare the two).
    bool CanonicoRapido = true;
};

namespace AssinaturaXml {

// Signs `elementoAssinado` (found by local name) and appends `Signature` as
// the last child of `elementoDocumento`; any older signature there is
// removed first. Line breaks are removed before signing so the digest
// covers the text as it is returned. Raises EngineError.
QString Assinar(const QString& xml, const QString& elementoDocumento, const QString& elementoAssinado,
                const TCertificado& certificado, const OpcoesAssinatura& opcoes = {});

// Checks the signature whose reference points at `elementoAssinado`: the
// digest of that element as it is in this document and the RSA signature of
// SignedInfo with the certificate carried in KeyInfo. False with `erro` set.
bool Verificar(const QString& xml, const QString& elementoAssinado, QString& erro,
               const QString& idAtributo = QStringLiteral("Id"));

} // namespace AssinaturaXml
