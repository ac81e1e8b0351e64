#pragma once
// SOAP 1.2 envelopes: reading the client's (by namespace, whatever prefix it
// uses) and writing the simulator's answers and faults. Parsing goes through
// LerXmlSeguro: no network, no entities, no DTD.

#include "common/xmlseguro.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct _xmlNode;
using NoXml = _xmlNode*;

inline constexpr char NamespaceSoap12[] = "http://www.w3.org/2003/05/soap-envelope";

struct EnvelopeLido {
    DocXml documento;
    NoXml cabecalho = nullptr; // the Header element, when there is one
    NoXml corpo = nullptr;     // the Body element
};

// False when the text is not XML or not a SOAP 1.2 envelope with a Body;
// `erro` is then the fault text and `detalhe` what the parser said.
bool LerEnvelope(const QByteArray& texto, EnvelopeLido& envelope, QString& erro, QString& detalhe);

// Element with that local name and namespace URI (any namespace when `ns` is null).
bool ElementoE(NoXml no, const char* nome, const char* ns);
// First child element, or the first one with that name and namespace.
NoXml PrimeiroFilho(NoXml pai);
NoXml Filho(NoXml pai, const char* nome, const char* ns);
// Every child element with that name and namespace.
QList<NoXml> Filhos(NoXml pai, const char* nome, const char* ns);
// The element down a path of child names ("infCte/ide/cUF"), all in `ns`.
NoXml Caminho(NoXml pai, const char* caminho, const char* ns);
// The first element below `pai` (in document order) with that name and namespace.
NoXml Descendente(NoXml pai, const char* nome, const char* ns);
// Null-safe text content and attribute value.
QString Texto(NoXml no);
QString Atributo(NoXml no, const char* nome);
bool TemAtributo(NoXml no, const char* nome);
// True when the element or one below it is written with a namespace prefix.
bool UsaPrefixo(NoXml no);
// The element as a document of its own (UTF-8 declaration, namespaces it
// uses declared on it).
QString DocumentoDoElemento(NoXml no);
// The element as a document of its own, keeping its namespace declarations
// exactly where they were written (no declarations gathered on the root), so
// an enveloped signature inside it is checked on what was signed.
QString DocumentoAssinadoDoElemento(NoXml no);

// 200 answer: `resultado` (in the service namespace) holding the answer document.
QByteArray EnvelopeResposta(const QString& resultado, const QString& namespaceServico, const QString& retorno);
// Fault answer; `doCliente` picks the Sender code, else Receiver.
QByteArray EnvelopeFalha(bool doCliente, const QString& motivo);
