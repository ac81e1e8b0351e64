#include "tools/sefaz-sim/soap.h"

#include <libxml/tree.h>

bool LerEnvelope(const QByteArray& texto, EnvelopeLido& envelope, QString& erro, QString& detalhe)
{
    envelope.documento = LerXmlSeguro(texto, detalhe);
    if (!envelope.documento) {
        erro = QStringLiteral("XML mal formado");
        return false;
    }
    NoXml raiz = xmlDocGetRootElement(envelope.documento.get());
    if (!ElementoE(raiz, "Envelope", NamespaceSoap12)) {
        erro = QStringLiteral("O documento não é um envelope SOAP 1.2");
        return false;
    }
    envelope.cabecalho = Filho(raiz, "Header", NamespaceSoap12);
    envelope.corpo = Filho(raiz, "Body", NamespaceSoap12);
    if (!envelope.corpo) {
        erro = QStringLiteral("Envelope SOAP sem Body");
        return false;
    }
    return true;
}

bool ElementoE(NoXml no, const char* nome, const char* ns)
{
    if (!no || no->type != XML_ELEMENT_NODE || !xmlStrEqual(no->name, BAD_CAST nome))
        return false;
    if (!ns)
        return true;
    return no->ns && xmlStrEqual(no->ns->href, BAD_CAST ns);
}

NoXml PrimeiroFilho(NoXml pai)
{
    for (NoXml n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            return n;
    return nullptr;
}

NoXml Filho(NoXml pai, const char* nome, const char* ns)
{
    for (NoXml n = pai ? pai->children : nullptr; n; n = n->next)
        if (ElementoE(n, nome, ns))
            return n;
    return nullptr;
}

QList<NoXml> Filhos(NoXml pai, const char* nome, const char* ns)
{
    QList<NoXml> lista;
    for (NoXml n = pai ? pai->children : nullptr; n; n = n->next)
        if (ElementoE(n, nome, ns))
            lista << n;
    return lista;
}

NoXml Caminho(NoXml pai, const char* caminho, const char* ns)
{
    NoXml no = pai;
    for (const QByteArray& nome : QByteArray(caminho).split('/'))
        no = Filho(no, nome.constData(), ns);
    return no;
}

NoXml Descendente(NoXml pai, const char* nome, const char* ns)
{
    for (NoXml n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (ElementoE(n, nome, ns))
            return n;
        if (NoXml abaixo = Descendente(n, nome, ns))
            return abaixo;
    }
    return nullptr;
}

QString Texto(NoXml no)
{
    if (!no)
        return {};
    xmlChar* t = xmlNodeGetContent(no);
    QString texto = QString::fromUtf8(reinterpret_cast<const char*>(t));
    xmlFree(t);
    return texto;
}

QString Atributo(NoXml no, const char* nome)
{
    xmlChar* v = no ? xmlGetProp(no, BAD_CAST nome) : nullptr;
    QString texto = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return texto;
}

bool TemAtributo(NoXml no, const char* nome)
{
    return no && xmlHasProp(no, BAD_CAST nome);
}

bool UsaPrefixo(NoXml no)
{
    if (!no || no->type != XML_ELEMENT_NODE)
        return false;
    if (no->ns && no->ns->prefix)
        return true;
    for (NoXml n = no->children; n; n = n->next)
        if (UsaPrefixo(n))
            return true;
    return false;
}

QString DocumentoDoElemento(NoXml no)
{
    return ElementoComoDocumento(no);
}

QString DocumentoAssinadoDoElemento(NoXml no)
{
    return ElementoComoDocumento(no, false);
}

QByteArray EnvelopeResposta(const QString& resultado, const QString& namespaceServico, const QString& retorno)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"%1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
                          "<%2 xmlns=\"%3\">%4</%2></soap:Body></soap:Envelope>")
        .arg(QLatin1String(NamespaceSoap12), resultado, namespaceServico, retorno)
        .toUtf8();
}

QByteArray EnvelopeFalha(bool doCliente, const QString& motivo)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"%1\"><soap:Body><soap:Fault>"
                          "<soap:Code><soap:Value>soap:%2</soap:Value></soap:Code>"
                          "<soap:Reason><soap:Text xml:lang=\"pt-BR\">%3</soap:Text></soap:Reason>"
                          "</soap:Fault></soap:Body></soap:Envelope>")
        .arg(QLatin1String(NamespaceSoap12), doCliente ? QStringLiteral("Sender") : QStringLiteral("Receiver"),
             motivo.toHtmlEscaped())
        .toUtf8();
}
