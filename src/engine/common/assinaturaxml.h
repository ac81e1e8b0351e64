#pragma once
// Enveloped XML signature (W3C XML-DSig) of one element of a document, with
// libxml2 for parsing and canonicalisation and OpenSSL for digests and RSA.

#include "engine/common/certificado.h"

#include <QString>
#include <QStringList>

struct _xmlNode;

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

// What a full check of a document found.
struct VerificacaoDocumento {
    QString elementoAssinado;
    QString id;                  // Id of the signed element
    TDadosCertificado signatario; // the certificate carried in the signature
    // Empty when the certificate chains to a trusted CA (the system bundle
    // plus the extra CA file), else why it does not.
    QString cadeiaNaoConfiavel;
    QString protocolo;           // nProt of a processed document, else empty
};

namespace AssinaturaXml {

// Signs `elementoAssinado` (found by local name) and appends `Signature` as
// the last child of `elementoDocumento`; any older signature there is
// removed first. Line breaks are removed before signing so the digest
// covers the text as it is returned. Raises EngineError.
QString Assinar(const QString& xml, const QString& elementoDocumento, const QString& elementoAssinado,
                const TCertificado& certificado, const OpcoesAssinatura& opcoes = {});

// Checks the signature of `elementoAssinado` where the layout puts it: the
// element is the one child of that name of the document element (the root,
// or the root's one child named after the kind of a processed document), the
// only element anywhere carrying its Id, and the document element's one
// Signature refers to it. Then the digest of that element as it is in this
// document and the RSA signature of SignedInfo with the certificate carried
// in KeyInfo. A processed document's protocol must name the document's key
// and carry its DigestValue as digVal. False with `erro` set.
bool Verificar(const QString& xml, const QString& elementoAssinado, QString& erro,
               const QString& idAtributo = QStringLiteral("Id"));

// Verificar for the signed element the root's kind names (table of document
// kinds), with the signer and whether its chain is trusted. An untrusted
// chain does not make it false; the caller reports it.
bool VerificarDocumento(const QString& xml, VerificacaoDocumento& resultado, QString& erro,
                        const QString& arquivoCA = {});

// The signed element of a parsed document element in its place (its one
// child named `elementoAssinado`); when the document element carries a
// signature, `*assinatura` is it, and it is the only one below the document
// element and refers to that element, the only one with its Id. The readers
// call it so what they read is what the signature covers. Null with `erro`
// in Portuguese when the document was rearranged (a signed element wrapped
// beside a forged copy, a signature moved).
// The canonical form (C14N 1.0, as its signature digests it) of the first
// element named `elemento` of a document; empty when there is none. Raises
// EngineError when the text is not XML.
QByteArray CanonicoDoElemento(const QString& xml, const QString& elemento);

// What differs in the element `elemento` from `antes` to `depois`: nothing
// when both have the same canonical form, else the paths of the elements that
// changed ("infCte/imp/vTotTrib"; the element itself when only attributes
// did). Raises EngineError when a text is not XML.
QStringList AlteracoesDoElemento(const QString& antes, const QString& depois, const QString& elemento);

_xmlNode* ElementoAssinadoNoLugar(_xmlNode* documento, const QString& elementoAssinado, _xmlNode** assinatura,
                                  QString& erro, const QString& idAtributo = QStringLiteral("Id"));

} // namespace AssinaturaXml
