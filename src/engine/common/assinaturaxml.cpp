/*
 * Signs one element of an XML document with an enveloped XML-DSig signature, verifies such
 * signatures and tells what changed in an element between two texts. Signing first normalises the
 * text and has the parser accept it, then tries a string-only route and falls back to building the
 * signature in the libxml2 tree. On both routes the element's digest goes into SignedInfo, and the
 * private key then signs the canonical SignedInfo. Verification settles which element and
 * signature are in place before it compares the digest, the signature value and, for processed
 * documents, the protocol.
 */
#include "engine/common/assinaturaxml.h"

#include "engine/common/canonicorapido.h"
#include "engine/common/engineerror.h"
#include "engine/common/tiposdocumento.h"
#include "engine/common/xmllido.h"
#include "common/xmlseguro.h"

#include <QRegularExpression>

#include <libxml/c14n.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <openssl/x509.h>

namespace {

// A signature element is recognised by this namespace plus its local name, so the prefix a
// document uses does not matter.
const xmlChar* const NsDSig = BAD_CAST "http://www.w3.org/2000/09/xmldsig#";
// These identifiers are written into SignedInfo when signing and compared as exact text when
// verifying. They are part of the signed bytes, so a changed character alters new signatures and
// makes existing ones unsupported.
constexpr const char* AlgC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* AlgExcC14N = "http://www.w3.org/2001/10/xml-exc-c14n#";
constexpr const char* AlgEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// One row ties a digest choice to the identifier of its signature method and to that of its plain
// digest.
struct Algoritmos {
    TSSLDgst dgst;
    const char* assinatura;
    const char* digest;
};

// Signing picks a row by `dgst`; verification searches by identifier, so a row added here is
// accepted in both directions.
const Algoritmos TabelaAlgoritmos[] = {
    {dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
    {dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"},
    {dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"},
};

// The reference points into the static table, so callers may keep it. A digest without a row
// throws instead of falling back to another algorithm.
const Algoritmos& algoritmos(TSSLDgst dgst)
{
    // A linear search is enough for a table this short.
    for (const Algoritmos& a : TabelaAlgoritmos)
        if (a.dgst == dgst)
            return a;
    throw EngineError(QStringLiteral("Algoritmo de Digest não suportado na assinatura XML"));
}

// Compares the local name and ignores the namespace. A null node or one that is not an element
// gives false, so callers need no test of their own.
bool nomeIgual(const xmlNode* n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome);
}

// An element called Signature in another namespace, or in none, does not count as part of a
// signature.
bool ehDSig(const xmlNode* n, const char* nome)
{
    return nomeIgual(n, nome) && n->ns && xmlStrEqual(n->ns->href, NsDSig);
}

// First element (document order) with that local name.
xmlNodePtr acharElemento(xmlNodePtr no, const char* nome)
{
    // The walk goes on through the siblings after `no`, so it is not confined to that node's
    // subtree. A null start gives null, which ends the recursion at elements without children.
    for (xmlNodePtr n = no; n; n = n->next) {
        if (nomeIgual(n, nome))
            return n;
        // Depth first: the descendants of one element are searched before its next sibling.
        if (n->type == XML_ELEMENT_NODE)
            if (xmlNodePtr f = acharElemento(n->children, nome))
                return f;
    }
    return nullptr;
}

// Looks at direct children only and returns the first match. A null parent gives null, so calls
// can be nested down a path such as KeyInfo, X509Data, X509Certificate and tested once at the end.
xmlNodePtr filhoDSig(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (ehDSig(n, nome))
            return n;
    return nullptr;
}

// Appends matches in document order, an outer one before those nested in it. It also visits the
// siblings of `no`, so to search below an element the caller passes that element's children.
void coletarDSig(xmlNodePtr no, const char* nome, std::vector<xmlNodePtr>& saida)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (ehDSig(n, nome))
            saida.push_back(n);
        if (n->type == XML_ELEMENT_NODE)
            coletarDSig(n->children, nome, saida);
    }
}

// Adds to `total` without resetting it, so the caller starts it at zero. Elements of any name
// count, not just those named like the signed one.
void contarId(xmlNodePtr no, const QByteArray& atributo, const QByteArray& valor, int& total)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // xmlGetProp returns an allocated copy, or null when the attribute is absent; the copy
        // must be freed here whether or not it matched.
        if (xmlChar* v = xmlGetProp(n, BAD_CAST atributo.constData())) {
            if (valor == reinterpret_cast<const char*>(v))
                ++total;
            xmlFree(v);
        }
        contarId(n->children, atributo, valor, total);
    }
}

// A missing node and a missing attribute both give an empty string, so callers only need to test
// isEmpty().
QString atributo(xmlNodePtr n, const char* nome)
{
    if (!n)
        return {};
    xmlChar* v = xmlGetProp(n, BAD_CAST nome);
    QString texto = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return texto;
}

// The text of all descendants is joined, so a non-empty result does not prove that the node holds
// text directly. A null node gives an empty string.
QString conteudo(xmlNodePtr n)
{
    if (!n)
        return {};
    xmlChar* v = xmlNodeGetContent(n);
    QString texto = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return texto;
}

// Base64 inside XML may be wrapped or indented, so whitespace goes first. Comparing decoded bytes
// rather than text keeps such layout from mattering.
QByteArray deBase64(const QString& texto)
{
    QString limpo = texto;
    limpo.remove(QRegularExpression(QStringLiteral("\\s")));
    return QByteArray::fromBase64(limpo.toLatin1());
}

// Climbs the parent links from `n`, which itself counts as inside. A null `n` gives false.
bool dentroDe(xmlNodePtr n, xmlNodePtr apice)
{
    for (; n; n = n->parent)
        if (n == apice)
            return true;
    return false;
}

// Handed to libxml2 as opaque user data. It must outlive the xmlC14NExecute call, which it does as
// a local of canonicalizar.
struct Visibilidade {
    xmlNodePtr apice;     // null: the whole document
    xmlNodePtr excluido;  // the enveloped signature, null when none
};

// Called by libxml2 for each candidate node: 1 keeps it in the canonical text, 0 leaves it out. A
// namespace arrives as an xmlNs cast to a node; that structure has no parent link to climb, hence
// the use of `pai`.
int visivel(void* dados, xmlNodePtr no, xmlNodePtr pai)
{
    const auto* v = static_cast<const Visibilidade*>(dados);
    // Namespace nodes are judged by the element they are rendered on.
    xmlNodePtr alvo = (!no || no->type == XML_NAMESPACE_DECL) ? pai : no;
    // With neither a node nor a parent there is nothing to place in the tree, so it is kept only
    // when the whole document is wanted.
    if (!alvo)
        return v->apice ? 0 : 1;
    if (v->apice && !dentroDe(alvo, v->apice))
        return 0;
    // Tested after the apex, so a signature lying inside the signed element is still dropped, with
    // everything below it.
    if (v->excluido && dentroDe(alvo, v->excluido))
        return 0;
    return 1;
}

// Returns the exact bytes that get hashed or signed, in UTF-8. Passing null as `apice` selects the
// whole document, so a caller whose lookup may have failed must decide beforehand whether that is
// what it wants.
QByteArray canonicalizar(xmlDocPtr doc, xmlNodePtr apice, xmlNodePtr excluido, TSSLC14NMode modo)
{
    Visibilidade v{apice, excluido};
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    // The null and the 0 mean no list of inclusive prefixes and no comments in the output.
    const int r = xmlC14NExecute(doc, visivel, &v, modo == cmExcC14N_1_0 ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0,
                                 nullptr, 0, buf);
    QByteArray saida;
    if (r >= 0)
        saida = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)),
                           static_cast<qsizetype>(xmlOutputBufferGetSize(buf)));
    // Closing frees the buffer, so the bytes are copied out above. The error is thrown only
    // afterwards, so a failure does not leak it.
    xmlOutputBufferClose(buf);
    if (r < 0)
        throw EngineError(QStringLiteral("Erro ao canonicalizar o XML"));
    return saida;
}

// True when the only namespace in scope at `no` is its own default one and
// no ancestor carries an xml:* attribute (inclusive C14N inherits those):
// then the canonical form of `no` is that of a copy of it on its own.
bool contextoProprio(xmlDocPtr doc, xmlNodePtr no)
{
    // Starts true and any one obstacle turns it false. An element with no namespace in scope gets
    // a null list and goes straight to the attribute check.
    bool proprio = true;
    if (xmlNsPtr* lista = xmlGetNsList(doc, no)) {
        // If the parent declares just the default namespace n and the element is in n, the single
        // entry passes. A further prefixed declaration on an ancestor adds an entry and fails,
        // because inclusive C14N would render it on the element.
        for (int i = 0; lista[i]; ++i)
            if (lista[i]->prefix || !no->ns || !xmlStrEqual(lista[i]->href, no->ns->href))
                proprio = false;
        // Only the array belongs to the caller; its entries still belong to the tree.
        xmlFree(lista);
    }
    // Starts at the parent because the element's own attributes travel with a copy.
    for (xmlNodePtr p = no->parent; proprio && p && p->type == XML_ELEMENT_NODE; p = p->parent)
        for (xmlAttrPtr a = p->properties; a; a = a->next)
            if (a->ns && xmlStrEqual(a->ns->prefix, BAD_CAST "xml"))
                proprio = false;
    return proprio;
}

// Canonical form of a small element such as SignedInfo. In place, libxml2
// walks the whole document asking which nodes belong; a copy of the element
// on its own is cheaper and gives the same text when it needs nothing from
// its ancestors. (For the large signed element the copy costs more.)
QByteArray canonicalizarElemento(xmlDocPtr doc, xmlNodePtr apice, TSSLC14NMode modo)
{
    if (!contextoProprio(doc, apice))
        return canonicalizar(doc, apice, nullptr, modo);
    DocXml copia(xmlNewDoc(BAD_CAST "1.0"));
    // The 1 asks for a deep copy with attributes and namespaces. A default namespace inherited
    // from an ancestor is redeclared on the copy's root, just as canonicalisation in place would
    // render it.
    xmlDocSetRootElement(copia.get(), xmlDocCopyNode(apice, copia.get(), 1));
    return canonicalizar(copia.get(), nullptr, nullptr, modo);
}

// The child takes the parent's namespace, so no further xmlns is written. xmlNewTextChild treats
// the content as plain text and escapes it; empty text creates an element without a text node.
xmlNodePtr novoFilho(xmlNodePtr pai, const char* nome, const QByteArray& texto = {})
{
    return xmlNewTextChild(pai, pai->ns, BAD_CAST nome, texto.isEmpty() ? nullptr : BAD_CAST texto.constData());
}

// The algorithm elements carry no text, just this attribute.
void novoAlgoritmo(xmlNodePtr pai, const char* nome, const char* algoritmo)
{
    xmlSetProp(novoFilho(pai, nome), BAD_CAST "Algorithm", BAD_CAST algoritmo);
}

// Anchored at the start, with leading whitespace allowed, so it can only match a declaration that
// opens the text. Compiled once and shared by signing and verifying.
const QRegularExpression& reDeclaracao()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*<\?xml[^>]*\?>)"));
    return re;
}

// Removes the signatures that are children of `elemento`; how many went.
int removerAssinaturas(xmlNodePtr elemento)
{
    int removidas = 0;
    for (xmlNodePtr n = elemento->children; n;) {
        // The next sibling is read before the node may be freed; afterwards `n->next` would be a
        // dangling read.
        xmlNodePtr proximo = n->next;
        if (ehDSig(n, "Signature")) {
            // xmlFreeNode does not detach a node from its siblings, so it has to be unlinked
            // first.
            xmlUnlinkNode(n);
            xmlFreeNode(n);
            ++removidas;
        }
        n = proximo;
    }
    return removidas;
}

// The text of one element as libxml2 writes it, without line breaks.
QString textoDoNo(xmlDocPtr doc, xmlNodePtr no)
{
    xmlBufferPtr buf = xmlBufferCreate();
    // Level 0 and format 0 add no indentation. Signature declares its own xmlns, so this text
    // stays complete when inserted elsewhere.
    xmlNodeDump(buf, doc, no, 0, 0);
    const QString texto =
        QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return texto;
}

// Position of the closing tag of the root element `raiz` at the end of
// `texto`; -1 when the text does not end with it.
qsizetype fechamentoDaRaiz(const QString& texto, xmlNodePtr raiz)
{
    // The closing tag repeats the prefix as written, so the local name alone would not be found
    // for a prefixed root.
    QString nome = QString::fromUtf8(reinterpret_cast<const char*>(raiz->name));
    if (raiz->ns && raiz->ns->prefix)
        nome.prepend(QString::fromUtf8(reinterpret_cast<const char*>(raiz->ns->prefix)) + u':');
    const qsizetype pos = texto.lastIndexOf(QStringLiteral("</") + nome);
    if (pos < 0)
        return -1;
    // Only the closing bracket may remain. For a root named a, a text that ends by closing ab
    // leaves a b in front of the bracket and gives -1; so does a comment after the root.
    // Whitespace around the bracket is accepted.
    const QString resto = texto.mid(pos + 2 + nome.size()).trimmed();
    return resto == QLatin1String(">") ? pos : -1;
}

// Writes UTF-8 without a declaration, because Assinar puts one back itself when the input had it.
QByteArray serializar(xmlDocPtr doc)
{
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveDoc(ctx, doc);
    // Closing flushes what the save context still holds, so the buffer must not be read before
    // this.
    xmlSaveClose(ctx);
    QByteArray saida(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return saida;
}

// When `ok` comes back false the returned mode carries no meaning and must not be used.
TSSLC14NMode modoDoAlgoritmo(const QString& alg, bool& ok)
{
    ok = true;
    if (alg == QLatin1String(AlgC14N))
        return cmC14N_1_0;
    if (alg == QLatin1String(AlgExcC14N))
        return cmExcC14N_1_0;
    ok = false;
    return cmC14N_1_0;
}

// Canonical XML writes an empty element as an opening and a closing tag, while the document itself
// gets the short form. Both describe the same element.
QString elementoAlgoritmo(const char* nome, const char* algoritmo, bool canonico)
{
    const QString abre = QStringLiteral("<%1 Algorithm=\"%2\"").arg(QLatin1String(nome), QLatin1String(algoritmo));
    return canonico ? abre + QStringLiteral("></") + QLatin1String(nome) + u'>' : abre + QStringLiteral("/>");
}

// SignedInfo as written (`canonico` false: empty elements closed short, the
// namespace inherited from Signature) or in its canonical form.
QString signedInfo(const Algoritmos& alg, const QString& uri, const QByteArray& digest, bool canonico)
{
    // The canonical form shows the xmlns on SignedInfo because canonicalisation renders an
    // inherited namespace on the topmost element of the selection.
    QString s = canonico ? QStringLiteral("<SignedInfo xmlns=\"%1\">").arg(QLatin1String(reinterpret_cast<const char*>(NsDSig)))
                         : QStringLiteral("<SignedInfo>");
    // Both forms must keep the same elements, order and values. The signature is computed over the
    // canonical one, and a verifier derives that again from the written one.
    s += elementoAlgoritmo("CanonicalizationMethod", AlgC14N, canonico)
        + elementoAlgoritmo("SignatureMethod", alg.assinatura, canonico)
        + QStringLiteral("<Reference URI=\"%1\"><Transforms>").arg(CanonicoRapido::EscaparAtributo(uri))
        + elementoAlgoritmo("Transform", AlgEnveloped, canonico) + elementoAlgoritmo("Transform", AlgC14N, canonico)
        + QStringLiteral("</Transforms>") + elementoAlgoritmo("DigestMethod", alg.digest, canonico)
        + QStringLiteral("<DigestValue>") + QString::fromLatin1(digest)
        + QStringLiteral("</DigestValue></Reference></SignedInfo>");
    return s;
}

// The usual case without a parser: inclusive C14N, the document element at
// the root, no signature yet, the plain text of our writers. Empty when the
// text is not of that shape.
std::optional<QString> assinarTexto(const QString& texto, const QString& elementoDocumento,
                                    const QString& elementoAssinado, const TCertificado& certificado,
                                    const OpcoesAssinatura& opcoes)
{
    // The search for Signature is deliberately coarse: the word in ordinary text also ends the
    // quick route, which only costs time because the tree route takes over.
    if (!opcoes.CanonicoRapido || opcoes.C14N != cmC14N_1_0 || texto.contains(QLatin1String("Signature")))
        return std::nullopt;
    const QString fechoRaiz = QStringLiteral("</") + elementoDocumento + u'>';
    const qsizetype fechamento = texto.lastIndexOf(fechoRaiz);
    // Nothing but whitespace may follow the closing tag; this shows that the document element is
    // also the root.
    if (fechamento < 0 || !texto.mid(fechamento + fechoRaiz.size()).trimmed().isEmpty())
        return std::nullopt;
    const auto elemento = CanonicoRapido::Canonicalizar(texto, elementoDocumento, elementoAssinado, opcoes.IdAtributo);
    const QString certificadoBase64 = certificado.Dados().DER64base;
    // An empty certificate is left to the tree route, whose closing check refuses an empty
    // X509Certificate.
    if (!elemento || certificadoBase64.isEmpty())
        return std::nullopt;

    const Algoritmos& alg = algoritmos(opcoes.Digest);
    // The same URI and digest feed both calls of signedInfo below, so the signed text and the
    // inserted one cannot drift apart.
    const QString uri = u'#' + elemento->id;
    const QByteArray digest = CalcularDigest(elemento->canonico, opcoes.Digest).toBase64();
    // The canonical text is signed although the short form is what gets inserted.
    const QByteArray valor =
        certificado.Assinar(signedInfo(alg, uri, digest, true).toUtf8(), opcoes.Digest).toBase64();
    QString assinatura = QStringLiteral("<Signature xmlns=\"%1\"").arg(QLatin1String(reinterpret_cast<const char*>(NsDSig)));
    if (!opcoes.IdSignature.isEmpty())
        assinatura += QStringLiteral(" Id=\"%1\"").arg(CanonicoRapido::EscaparAtributo(opcoes.IdSignature));
    assinatura += u'>' + signedInfo(alg, uri, digest, false) + QStringLiteral("<SignatureValue>")
        + QString::fromLatin1(valor) + QStringLiteral("</SignatureValue><KeyInfo><X509Data><X509Certificate>")
        + certificadoBase64 + QStringLiteral("</X509Certificate></X509Data></KeyInfo></Signature>");
    QString saida = texto;
    // Placed right before the root's closing tag, the signature becomes its last child. The signed
    // element's text is untouched, so the digest still holds.
    saida.insert(fechamento, assinatura);
    return saida;
}

// The local name without prefix; null gives an empty string.
QString nomeDe(xmlNodePtr n)
{
    return n ? QString::fromUtf8(reinterpret_cast<const char*>(n->name)) : QString();
}

// The children of `pai` with that local name: the only one, or null with
// how many there were.
xmlNodePtr filhoUnico(xmlNodePtr pai, const char* nome, int& quantos)
{
    // The walk does not stop at the first match, since a second one has to turn the result into
    // null.
    xmlNodePtr achado = nullptr;
    quantos = 0;
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (nomeIgual(n, nome)) {
            achado = n;
            ++quantos;
        }
    return quantos == 1 ? achado : nullptr;
}

// A processed document's protocol against the document it wraps: the key in
// infProt is the signed element's Id without its prefix, and digVal is the
// DigestValue of the signature (what the authority received and authorised).
bool conferirProtocolo(xmlNodePtr raiz, const TipoDocumentoDFe& tipo, const QString& id, xmlNodePtr reference,
                       QString& nProt, QString& erro)
{
    int quantos = 0;
    // The calls nest safely: a missing or repeated outer element gives null, and the inner search
    // then finds nothing.
    xmlNodePtr infProt = filhoUnico(filhoUnico(raiz, tipo.protocolo, quantos), "infProt", quantos);
    if (!infProt) {
        erro = QStringLiteral("O documento processado não traz um único protocolo (%1/infProt): não há como "
                              "conferir a autorização.")
                   .arg(QLatin1String(tipo.protocolo));
        return false;
    }
    // Four characters are dropped and replaced by "ch": a value such as protNFe becomes chNFe.
    const QByteArray elementoChave = "ch" + QByteArray(tipo.protocolo).mid(4);
    const QString chave = conteudo(filhoUnico(infProt, elementoChave.constData(), quantos)).trimmed();
    // Skips the letters in front of the key: an Id of NFe3519 stops at index 3 and leaves 3519.
    qsizetype inicio = 0;
    while (inicio < id.size() && !id.at(inicio).isDigit())
        ++inicio;
    const QString chaveDocumento = id.mid(inicio);
    if (chave != chaveDocumento) {
        erro = QStringLiteral("O protocolo é de outro documento: chave %1 no protocolo, %2 no documento. "
                              "Consulte a chave na SEFAZ antes de usar este arquivo.")
                   .arg(chave.isEmpty() ? QStringLiteral("(nenhuma)") : chave, chaveDocumento);
        return false;
    }
    const QString digVal = conteudo(filhoUnico(infProt, "digVal", quantos)).trimmed();
    const QString digestValue = conteudo(filhoDSig(reference, "DigestValue")).trimmed();
    // A missing digVal is refused outright, because two empty values would compare as equal.
    if (digVal.isEmpty() || deBase64(digVal) != deBase64(digestValue)) {
        erro = QStringLiteral("O protocolo não confere com a assinatura do documento (digVal %1, DigestValue %2): "
                              "o documento foi alterado depois de autorizado ou o protocolo é de outro envio. "
                              "Consulte a chave na SEFAZ antes de usar este arquivo.")
                   .arg(digVal.isEmpty() ? QStringLiteral("(nenhum)") : digVal, digestValue);
        return false;
    }
    // Set only once both comparisons have passed; the number itself is reported, not checked.
    nProt = conteudo(filhoUnico(infProt, "nProt", quantos)).trimmed();
    return true;
}

} // namespace

// Returns the signed text and reports failures by throwing EngineError. The input may already be
// signed: earlier signatures directly below the document element are replaced.
QString AssinaturaXml::Assinar(const QString& xml, const QString& elementoDocumento, const QString& elementoAssinado,
                               const TCertificado& certificado, const OpcoesAssinatura& opcoes)
{
    // Looked up first, so an unsupported digest fails before any parsing.
    const Algoritmos& alg = algoritmos(opcoes.Digest);
    QString texto = xml;
    bool tinhaDeclaracaoUtf8 = false;
    const QRegularExpressionMatch m = reDeclaracao().match(texto);
    if (m.hasMatch()) {
        // Remembered because the declaration is removed for the work and restored only if it named
        // UTF-8; any other declaration stays out of the result.
        tinhaDeclaracaoUtf8 = m.captured().contains(QLatin1String("UTF-8"), Qt::CaseInsensitive);
        texto.remove(0, m.capturedEnd());
    }
    // Line breaks go before the digest; removing them afterwards would
    // change the signed text.
    texto.remove(u'\r');
    texto.remove(u'\n');

    // Nothing is signed before the parser took it: one well-formed root,
    // no DOCTYPE, bounded depth and size. The quick path below then only
    // spares building the signature through the tree.
    QString erro;
    // Taken after the clean-up, so the parser judges the same text that is signed.
    const QByteArray utf8 = texto.toUtf8();
    // Captures `erro` by reference and so reads whatever the most recent parse left there when it
    // is called.
    const auto falhaLeitura = [&erro] {
        return EngineError(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"") + erro,
                           {EtapaErro::Leitura, {}, erro.trimmed()});
    };
    if (!XmlSeguroBemFormado(utf8, erro))
        throw falhaLeitura();

    if (const auto rapido = assinarTexto(texto, elementoDocumento, elementoAssinado, certificado, opcoes))
        return tinhaDeclaracaoUtf8 ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + *rapido : *rapido;

    DocXml doc = LerXmlSeguro(utf8, erro);
    if (!doc)
        throw falhaLeitura();

    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    // The document element may lie deeper than the root, for instance inside an envelope; the
    // first match is used.
    xmlNodePtr documento = acharElemento(raiz, elementoDocumento.toUtf8().constData());
    if (!documento)
        throw EngineError(QStringLiteral("Elemento %1 não encontrado no XML").arg(elementoDocumento));
    // Old signatures leave the tree before the digest is taken. Whether there were any is kept for
    // later, because `texto` would still contain them.
    const bool semAssinaturaAnterior = removerAssinaturas(documento) == 0;

    xmlNodePtr assinado = acharElemento(documento, elementoAssinado.toUtf8().constData());
    const QString id = atributo(assinado, opcoes.IdAtributo.toUtf8().constData());
    // An empty URI refers to the whole document in XML-DSig. With an Id of A1 the URI is #A1.
    const QString uri = id.isEmpty() ? QString() : u'#' + id;
    // The scope follows the URI: without an Id, whether the element or just its attribute is
    // missing, the whole document is canonicalised. The new signature is not in the tree yet, so
    // nothing needs excluding.
    const QByteArray canonico = canonicalizar(doc.get(), id.isEmpty() ? nullptr : assinado, nullptr, opcoes.C14N);
    const QByteArray digest = CalcularDigest(canonico, opcoes.Digest).toBase64();

    const char* algC14N = opcoes.C14N == cmExcC14N_1_0 ? AlgExcC14N : AlgC14N;
    xmlNodePtr sig = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "Signature", nullptr);
    // The namespace is declared on the node itself, without a prefix, and novoFilho passes it on
    // to the children.
    xmlSetNs(sig, xmlNewNs(sig, NsDSig, nullptr));
    if (!opcoes.IdSignature.isEmpty())
        xmlSetProp(sig, BAD_CAST "Id", BAD_CAST opcoes.IdSignature.toUtf8().constData());
    // Attached before SignedInfo is canonicalised, so that the namespaces in scope there are
    // already those of the finished document.
    xmlAddChild(documento, sig);
    xmlNodePtr signedInfo = novoFilho(sig, "SignedInfo");
    novoAlgoritmo(signedInfo, "CanonicalizationMethod", algC14N);
    novoAlgoritmo(signedInfo, "SignatureMethod", alg.assinatura);
    xmlNodePtr reference = novoFilho(signedInfo, "Reference");
    xmlSetProp(reference, BAD_CAST "URI", BAD_CAST uri.toUtf8().constData());
    xmlNodePtr transforms = novoFilho(reference, "Transforms");
    novoAlgoritmo(transforms, "Transform", AlgEnveloped);
    novoAlgoritmo(transforms, "Transform", algC14N);
    novoAlgoritmo(reference, "DigestMethod", alg.digest);
    novoFilho(reference, "DigestValue", digest);
    // Created empty to keep its place in the order and filled once SignedInfo is complete. Filling
    // it later is possible because the signature covers SignedInfo alone.
    xmlNodePtr signatureValue = novoFilho(sig, "SignatureValue");
    xmlNodePtr keyInfo = novoFilho(sig, "KeyInfo");
    novoFilho(novoFilho(keyInfo, "X509Data"), "X509Certificate", certificado.Dados().DER64base.toLatin1());

    // From here on SignedInfo must not change, or the value no longer matches it.
    const QByteArray valor =
        certificado.Assinar(canonicalizarElemento(doc.get(), signedInfo, opcoes.C14N), opcoes.Digest).toBase64();
    xmlNodeSetContent(signatureValue, BAD_CAST valor.constData());

    // An empty digest, signature value or certificate stops here instead of producing a document
    // that cannot be verified.
    for (const char* no : {"DigestValue", "SignedInfo", "SignatureValue", "X509Certificate"})
        if (!acharElemento(sig, no) || conteudo(acharElemento(sig, no)).isEmpty())
            throw EngineError(QStringLiteral("Node %1 não encontrado").arg(QLatin1String(no)));

    // The usual case, a root element not signed before: the signature goes
    // into the text as it came, which spares writing the whole document again.
    QString saida;
    // Text insertion needs the document element to be the root, no earlier signature and a plain
    // closing tag at the end. Otherwise -1 sends the result through the serialiser.
    const qsizetype fechamento = (semAssinaturaAnterior && documento == raiz) ? fechamentoDaRaiz(texto, raiz) : -1;
    if (fechamento >= 0) {
        saida = texto;
        saida.insert(fechamento, textoDoNo(doc.get(), sig));
    } else {
        saida = QString::fromUtf8(serializar(doc.get()));
        // Line breaks the serialiser adds are removed, as they were from the input.
        saida.remove(u'\r');
        saida.remove(u'\n');
    }
    if (tinhaDeclaracaoUtf8)
        saida.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    return saida;
}

// Has three outcomes: null with `erro` set; the element with a null `*assinatura` when the
// document is unsigned; or both, when one signature refers to that element. `documento` must not
// be null. No digest or key is checked here.
_xmlNode* AssinaturaXml::ElementoAssinadoNoLugar(_xmlNode* documento, const QString& elementoAssinado,
                                                 _xmlNode** assinatura, QString& erro, const QString& idAtributo)
{
    *assinatura = nullptr;
    int quantos = 0;
    // Only a direct child is accepted, so a copy buried deeper is not taken for the signed
    // element.
    xmlNodePtr assinado = filhoUnico(documento, elementoAssinado.toUtf8().constData(), quantos);
    if (!assinado) {
        erro = quantos == 0 ? QStringLiteral("Elemento %1 não encontrado em %2 no XML").arg(elementoAssinado, nomeDe(documento))
                            : QStringLiteral("O elemento %1 aparece %2 vezes em %3: o XML foi alterado.")
                                  .arg(elementoAssinado)
                                  .arg(quantos)
                                  .arg(nomeDe(documento));
        return nullptr;
    }
    // The signature sits right below the document element; one anywhere
    // else below it (around a wrapped copy of the signed element) means the
    // document was rearranged after signing.
    std::vector<xmlNodePtr> assinaturas;
    // Collects at every depth on purpose, so that misplaced signatures show up in the loop below.
    coletarDSig(documento->children, "Signature", assinaturas);
    for (xmlNodePtr s : assinaturas)
        if (s->parent != documento) {
            erro = QStringLiteral("Há uma assinatura dentro de %1, fora do lugar previsto no leiaute: o XML foi "
                                  "alterado depois de assinado.")
                       .arg(nomeDe(s->parent));
            return nullptr;
        }
    // Being unsigned is not an error at this point; verificarDoc turns it into one.
    if (assinaturas.empty())
        return assinado;
    if (assinaturas.size() > 1) {
        erro = QStringLiteral("O elemento %1 tem %2 assinaturas; o leiaute prevê uma.")
                   .arg(nomeDe(documento))
                   .arg(assinaturas.size());
        return nullptr;
    }
    const QString id = atributo(assinado, idAtributo.toUtf8().constData());
    if (id.isEmpty()) {
        erro = QStringLiteral("Elemento %1 com o atributo %2 não encontrado no XML").arg(elementoAssinado, idAtributo);
        return nullptr;
    }
    // A second element with the same Id would let a signature cover other
    // content than the one being read.
    int comMesmoId = 0;
    // Counts from the root of the whole document, not from `documento`, because an Id reference is
    // not limited to one branch. The expected 1 is the signed element itself.
    contarId(xmlDocGetRootElement(documento->doc), idAtributo.toUtf8(), id.toUtf8(), comMesmoId);
    if (comMesmoId != 1) {
        erro = QStringLiteral("Id %1 repetido no XML").arg(id);
        return nullptr;
    }
    xmlNodePtr sig = assinaturas.front();
    xmlNodePtr signedInfo = filhoDSig(sig, "SignedInfo");
    // References are counted because verificarDoc checks the first one only; a second would go
    // unchecked.
    int referencias = 0;
    QString uri;
    for (xmlNodePtr n = signedInfo ? signedInfo->children : nullptr; n; n = n->next)
        if (ehDSig(n, "Reference")) {
            ++referencias;
            uri = atributo(n, "URI");
        }
    // A signed element with Id A1 needs exactly one reference, reading #A1. A missing SignedInfo
    // leaves the count at 0 and fails here too.
    if (referencias != 1 || uri != u'#' + id) {
        erro = QStringLiteral("A assinatura não se refere ao elemento %1 do documento (Id %2, referência %3): o "
                              "XML foi alterado depois de assinado ou a assinatura é de outro documento.")
                   .arg(elementoAssinado, id, referencias == 1 ? uri : QStringLiteral("%1 referências").arg(referencias));
        return nullptr;
    }
    *assinatura = sig;
    return assinado;
}

namespace {

// The whole check on a parsed document; `resultado` (when given) gets the Id,
// the signer and the protocol number.
bool verificarDoc(xmlDocPtr doc, const QString& elementoAssinado, const QString& idAtributo, QString& erro,
                  VerificacaoDocumento* resultado)
{
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    // Null for a root that is not a known type; the root is then taken as the document itself.
    const TipoDocumentoDFe* tipo = TiposDFe::PorRaiz(nomeDe(raiz));
    xmlNodePtr documento = raiz;
    if (tipo && tipo->processado) {
        int quantos = 0;
        // A processed file wraps the document next to its protocol, so the signature is looked for
        // one level down.
        documento = filhoUnico(raiz, tipo->documento, quantos);
        if (!documento) {
            erro = QStringLiteral("O documento processado %1 deve trazer um único %2 (há %3).")
                       .arg(nomeDe(raiz), QLatin1String(tipo->documento))
                       .arg(quantos);
            return false;
        }
    }
    xmlNodePtr sig = nullptr;
    xmlNodePtr assinado = AssinaturaXml::ElementoAssinadoNoLugar(documento, elementoAssinado, &sig, erro, idAtributo);
    if (!assinado)
        return false;
    if (!sig) {
        erro = QStringLiteral("Assinatura do elemento %1 não encontrada").arg(elementoAssinado);
        return false;
    }
    const QString id = atributo(assinado, idAtributo.toUtf8().constData());
    xmlNodePtr signedInfo = filhoDSig(sig, "SignedInfo");
    // The single reference was established above, so taking the first child is enough.
    xmlNodePtr reference = filhoDSig(signedInfo, "Reference");

    bool ok = false;
    const TSSLC14NMode modoSignedInfo =
        modoDoAlgoritmo(atributo(filhoDSig(signedInfo, "CanonicalizationMethod"), "Algorithm"), ok);
    if (!ok) {
        erro = QStringLiteral("Método de canonicalização não suportado");
        return false;
    }
    // Without a canonicalisation among the transforms, inclusive C14N applies, as XML-DSig
    // prescribes.
    TSSLC14NMode modoReferencia = cmC14N_1_0;
    bool envelopada = false;
    for (xmlNodePtr t = filhoDSig(filhoDSig(reference, "Transforms"), "Transform"); t; t = t->next) {
        if (!ehDSig(t, "Transform"))
            continue;
        const QString a = atributo(t, "Algorithm");
        // This transform does not alter the text by itself; it only marks the signature to be left
        // out when the element is canonicalised.
        if (a == QLatin1String(AlgEnveloped)) {
            envelopada = true;
            continue;
        }
        // If several canonicalisations are listed, the last one decides. An unknown transform
        // fails, because the digested bytes could not be reproduced.
        modoReferencia = modoDoAlgoritmo(a, ok);
        if (!ok) {
            erro = QStringLiteral("Transformação não suportada: %1").arg(a);
            return false;
        }
    }

    const QString algDigest = atributo(filhoDSig(reference, "DigestMethod"), "Algorithm");
    const QString algAssinatura = atributo(filhoDSig(signedInfo, "SignatureMethod"), "Algorithm");
    // Signature and digest methods are looked up separately, since a document may combine rows,
    // such as rsa-sha256 with a sha1 digest.
    const Algoritmos* alg = nullptr;
    for (const Algoritmos& a : TabelaAlgoritmos)
        if (algAssinatura == QLatin1String(a.assinatura))
            alg = &a;
    const Algoritmos* algD = nullptr;
    for (const Algoritmos& a : TabelaAlgoritmos)
        if (algDigest == QLatin1String(a.digest))
            algD = &a;
    if (!alg || !algD) {
        erro = QStringLiteral("Algoritmo de assinatura não suportado");
        return false;
    }

    // The digest ties the element's content to SignedInfo, and the signature check further down
    // ties SignedInfo to the key. Both have to pass for the content to be covered.
    const QByteArray canonico = canonicalizar(doc, assinado, envelopada ? sig : nullptr, modoReferencia);
    if (CalcularDigest(canonico, algD->dgst) != deBase64(conteudo(filhoDSig(reference, "DigestValue")))) {
        erro = QStringLiteral("DigestValue não confere com o conteúdo de %1").arg(elementoAssinado);
        return false;
    }
    // A gap anywhere on this path ends as an empty array, reported just below.
    const QByteArray cert =
        deBase64(conteudo(filhoDSig(filhoDSig(filhoDSig(sig, "KeyInfo"), "X509Data"), "X509Certificate")));
    if (cert.isEmpty()) {
        erro = QStringLiteral("Node X509Certificate não encontrado");
        return false;
    }
    // The key comes from the certificate carried in the signature itself. Whether its issuer is
    // trusted is a separate question, answered in VerificarDocumento.
    if (!VerificarAssinaturaRSA(cert, canonicalizar(doc, signedInfo, nullptr, modoSignedInfo),
                                deBase64(conteudo(filhoDSig(sig, "SignatureValue"))), alg->dgst)) {
        erro = QStringLiteral("SignatureValue inválido");
        return false;
    }
    QString nProt;
    // An empty `protocolo` marks a type without one, and the comparison is then skipped.
    if (tipo && tipo->processado && *tipo->protocolo && !conferirProtocolo(raiz, *tipo, id, reference, nProt, erro))
        return false;
    // Filled only after every check has passed, so a failed verification leaves no partial data
    // behind.
    if (resultado) {
        resultado->elementoAssinado = elementoAssinado;
        resultado->id = id;
        resultado->protocolo = nProt;
        // d2i_X509 advances the pointer it is given, hence a separate variable. The X509 it
        // returns belongs to this code and is freed once its data has been read.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(cert.constData());
        if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(cert.size()))) {
            resultado->signatario = TCertificado::LerDados(x);
            X509_free(x);
        }
    }
    // Callers may pass a string that still holds an earlier message.
    erro.clear();
    return true;
}

DocXml lerParaVerificar(const QString& xml, QString& erro)
{
    QString texto = xml;
    // The text is handed over as UTF-8, so a declaration naming another encoding would mislead the
    // parser. Line breaks stay, unlike in signing, because they may belong to the signed content.
    texto.remove(reDeclaracao());
    QString erroParse;
    DocXml doc = LerXmlSeguro(texto.toUtf8(), erroParse);
    if (!doc)
        erro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"") + erroParse;
    return doc;
}

} // namespace

// For callers that know which element is signed. Failures, including unreadable XML, come back as
// false with `erro` set.
bool AssinaturaXml::Verificar(const QString& xml, const QString& elementoAssinado, QString& erro,
                              const QString& idAtributo)
{
    const DocXml doc = lerParaVerificar(xml, erro);
    return doc && verificarDoc(doc.get(), elementoAssinado, idAtributo, erro, nullptr);
}

// Derives the signed element from the root's type, so the caller needs to know neither. It also
// returns the signer, the protocol number and the verdict on the certificate chain.
bool AssinaturaXml::VerificarDocumento(const QString& xml, VerificacaoDocumento& resultado, QString& erro,
                                       const QString& arquivoCA)
{
    const DocXml doc = lerParaVerificar(xml, erro);
    if (!doc)
        return false;
    const QString raiz = nomeDe(xmlDocGetRootElement(doc.get()));
    const TipoDocumentoDFe* tipo = TiposDFe::PorRaiz(raiz);
    // Covers both an unknown root and a known type that carries no signed element.
    if (!tipo || !*tipo->assinado) {
        erro = QStringLiteral("Elemento raiz \"%1\" não traz documento assinado").arg(raiz);
        return false;
    }
    // Clears data from an earlier call; if the check below fails, the result stays blank.
    resultado = {};
    if (!verificarDoc(doc.get(), QString::fromLatin1(tipo->assinado), QStringLiteral("Id"), erro, &resultado))
        return false;
    // The chain does not affect the return value: a valid signature with an untrusted issuer still
    // gives true, and the caller has to read this field.
    resultado.cadeiaNaoConfiavel =
        MotivoCadeiaNaoConfiavel(QByteArray::fromBase64(resultado.signatario.DER64base.toLatin1()), arquivoCA);
    return true;
}

namespace {

// Searches depth first through `n`, its later siblings and their descendants, by local name only.
xmlNodePtr primeiroElemento(xmlNodePtr n, const QByteArray& nome)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(n->name, BAD_CAST nome.constData()))
            return n;
        if (xmlNodePtr achado = primeiroElemento(n->children, nome))
            return achado;
    }
    return nullptr;
}

// Turns a parse failure into an exception, so its callers can use the document without testing it.
DocXml lerOuFalhar(const QString& xml)
{
    QString erro;
    DocXml doc = LerXmlSeguro(xml.toUtf8(), erro);
    if (!doc)
        throw EngineError(QStringLiteral("XML inválido: ") + erro);
    return doc;
}

} // namespace

// Returns an empty array when the element is absent. The first match in document order is used,
// with inclusive C14N.
QByteArray AssinaturaXml::CanonicoDoElemento(const QString& xml, const QString& elemento)
{
    const DocXml doc = lerOuFalhar(xml);
    xmlNodePtr no = primeiroElemento(xmlDocGetRootElement(doc.get()), elemento.toUtf8());
    return no ? canonicalizar(doc.get(), no, nullptr, cmC14N_1_0) : QByteArray();
}

// An empty list means the element is unchanged. Comparing canonical forms keeps attribute order
// and quoting style from counting as changes.
QStringList AssinaturaXml::AlteracoesDoElemento(const QString& antes, const QString& depois, const QString& elemento)
{
    const DocXml a = lerOuFalhar(antes);
    const DocXml d = lerOuFalhar(depois);
    const QByteArray nome = elemento.toUtf8();
    xmlNodePtr na = primeiroElemento(xmlDocGetRootElement(a.get()), nome);
    xmlNodePtr nd = primeiroElemento(xmlDocGetRootElement(d.get()), nome);
    // Absent from both texts counts as unchanged.
    if (!na && !nd)
        return {};
    // The null tests must come first: canonicalizar reads a null element as the whole document and
    // would compare the wrong content.
    if (!na || !nd || canonicalizar(a.get(), na, nullptr, cmC14N_1_0) != canonicalizar(d.get(), nd, nullptr, cmC14N_1_0)) {
        QStringList caminhos = XmlLido::DeElemento(na).Diferencas(XmlLido::DeElemento(nd));
        // The forms can differ without a path being found, so the element's own name is reported;
        // otherwise the empty list would read as no change.
        if (caminhos.isEmpty())
            caminhos << elemento;
        return caminhos;
    }
    return {};
}

