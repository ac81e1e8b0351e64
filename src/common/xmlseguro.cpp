#include "common/xmlseguro.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

void LiberaDocXml::operator()(_xmlDoc* doc) const
{
    xmlFreeDoc(doc);
}

namespace {

QString emMB(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

QString excedeLimite(qint64 tamanho)
{
    return QStringLiteral("O XML tem %1 MB; o limite é de %2 MB. Confira se é o arquivo certo.")
        .arg(emMB(tamanho), emMB(TamanhoMaximoXml));
}

// The encodings a fiscal XML is found in; ASCII is read as the UTF-8 it is
// a part of. Any other gives an invalid decoder.
QStringDecoder decodificadorXml(const QString& nome)
{
    const QString n = nome.toLower();
    const auto flag = QStringDecoder::Flag::Stateless;
    if (n == u"utf-8" || n == u"utf8" || n == u"us-ascii" || n == u"ascii")
        return QStringDecoder(QStringDecoder::Utf8, flag);
    if (n == u"iso-8859-1" || n == u"iso8859-1" || n == u"iso_8859-1" || n == u"latin1" || n == u"latin-1")
        return QStringDecoder(QStringDecoder::Latin1, flag);
    if (n == u"windows-1252" || n == u"cp1252")
        return QStringDecoder("windows-1252", flag); // through ICU; invalid without it
    return QStringDecoder();
}

// Never the network, never a message printed by libxml2 itself.
constexpr int OpcoesLeitura = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Fiscal documents never carry a DTD; one here could only smuggle in
// entities, so the document is refused.
const QString ErroDoctype = QStringLiteral(" --> 0 - DOCTYPE não permitido");

// " --> " + code + " - " + message, as every caller shows it.
QString erroDoParser(xmlParserCtxtPtr ctx)
{
    const xmlError* e = xmlCtxtGetLastError(ctx);
    return QStringLiteral(" --> %1 - %2")
        .arg(e ? e->code : 0)
        .arg(e && e->message ? QString::fromUtf8(e->message).trimmed() : QString());
}

// A text past the limit is refused before the parser sees it.
bool grandeDemais(const QByteArray& utf8, QString& erro)
{
    if (utf8.size() <= TamanhoMaximoXml)
        return false;
    erro = QStringLiteral(" --> 0 - ") + excedeLimite(utf8.size());
    return true;
}

void marcaDoctype(void* contexto, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctx = static_cast<xmlParserCtxtPtr>(contexto);
    *static_cast<bool*>(ctx->_private) = true;
    xmlStopParser(ctx); // nothing after a DOCTYPE is read
}

} // namespace

bool XmlSeguroBemFormado(const QByteArray& utf8, QString& erro)
{
    if (grandeDemais(utf8, erro))
        return false;
    xmlParserCtxtPtr ctx = xmlCreateMemoryParserCtxt(utf8.constData(), static_cast<int>(utf8.size()));
    if (!ctx) {
        erro = QStringLiteral(" --> 0 - sem memória");
        return false;
    }
    // No callbacks but the one that sees a DOCTYPE: the parser checks the
    // text without building anything.
    bool doctype = false;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.internalSubset = marcaDoctype;
    *ctx->sax = sax;
    ctx->userData = ctx;
    ctx->_private = &doctype;
    xmlCtxtUseOptions(ctx, OpcoesLeitura);
    xmlParseDocument(ctx);
    const bool ok = ctx->wellFormed && !doctype;
    if (doctype)
        erro = ErroDoctype;
    else if (!ok)
        erro = erroDoParser(ctx);
    xmlFreeParserCtxt(ctx);
    return ok;
}

DocXml LerXmlSeguro(const QByteArray& utf8, QString& erro)
{
    if (grandeDemais(utf8, erro))
        return {};
    xmlParserCtxtPtr ctx = xmlNewParserCtxt();
    if (!ctx) {
        erro = QStringLiteral(" --> 0 - sem memória");
        return {};
    }
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctx, utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8", OpcoesLeitura);
    if (!doc)
        erro = erroDoParser(ctx);
    xmlFreeParserCtxt(ctx);
    if (doc && (doc->intSubset || doc->extSubset)) {
        xmlFreeDoc(doc);
        erro = ErroDoctype;
        return {};
    }
    return DocXml(doc);
}

QString NomeDaRaiz(_xmlDoc* doc)
{
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    return raiz ? QString::fromUtf8(reinterpret_cast<const char*>(raiz->name)) : QString();
}

bool DecodificarXml(const QByteArray& bytes, QString& texto, QString& erro)
{
    static const QRegularExpression reEncoding(
        QStringLiteral(R"(^\s*<\?xml[^>]*\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    QByteArray corpo = bytes;
    const bool comBOM = corpo.startsWith("\xEF\xBB\xBF");
    if (comBOM)
        corpo.remove(0, 3);
    // The declaration is ASCII in every encoding the program takes.
    const QString declarada = reEncoding.match(QString::fromLatin1(corpo.left(200))).captured(1);
    const QString nome = declarada.isEmpty() ? QStringLiteral("UTF-8") : declarada;
    QStringDecoder decodificador = decodificadorXml(nome);
    if (!decodificador.isValid() || (comBOM && QByteArray(decodificador.name()) != "UTF-8")) {
        erro = QStringLiteral("Codificação \"%1\" do XML não é aceita: grave o arquivo em UTF-8 ou ISO-8859-1.")
                   .arg(nome);
        return false;
    }
    texto = decodificador.decode(corpo);
    if (decodificador.hasError()) {
        erro = QStringLiteral("O XML não está codificado em %1 como declara: grave o arquivo em UTF-8 "
                              "(ou declare a codificação que ele usa).")
                   .arg(nome);
        texto.clear();
        return false;
    }
    erro.clear();
    return true;
}

bool LerXmlDe(QIODevice& origem, QString& texto, QString& erro)
{
    // A file says its size; a pipe is read up to one byte past the limit,
    // never more.
    if (!origem.isSequential() && origem.size() - origem.pos() > TamanhoMaximoXml) {
        erro = excedeLimite(origem.size() - origem.pos());
        return false;
    }
    const QByteArray bytes = origem.read(TamanhoMaximoXml + 1);
    if (bytes.size() > TamanhoMaximoXml) {
        erro = excedeLimite(bytes.size());
        return false;
    }
    return DecodificarXml(bytes, texto, erro);
}

bool LerArquivoXml(const QString& caminho, QString& texto, QString& erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("Não foi possível ler o arquivo (%1).").arg(f.errorString());
        return false;
    }
    if (!LerXmlDe(f, texto, erro))
        return false;
    if (f.error() != QFileDevice::NoError) {
        erro = QStringLiteral("Não foi possível ler o arquivo (%1).").arg(f.errorString());
        return false;
    }
    return true;
}

QString ElementoComoDocumento(_xmlNode* no, bool reconciliar)
{
    DocXml novo(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copia = xmlDocCopyNode(no, novo.get(), 1);
    xmlDocSetRootElement(novo.get(), copia);
    if (reconciliar)
        xmlReconciliateNs(novo.get(), copia);
    xmlChar* buf = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(novo.get(), &buf, &tamanho, "UTF-8");
    QString texto = QString::fromUtf8(reinterpret_cast<const char*>(buf), tamanho);
    xmlFree(buf);
    return texto;
}
