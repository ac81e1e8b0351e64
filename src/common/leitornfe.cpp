#include "common/leitornfe.h"

#include "common/xmlseguro.h"

#include <QFileInfo>

#include <libxml/tree.h>

namespace {

// An NF-e is a few hundred KB at most; anything far larger is not one.
constexpr qint64 TamanhoMaximoNFe = 10LL * 1024 * 1024;

const char* const NamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

bool eh(const xmlNode* no, const char* nome)
{
    return no && no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, BAD_CAST nome) == 0 && no->ns
           && xmlStrcmp(no->ns->href, BAD_CAST NamespaceNFe) == 0;
}

// The first child element named `nome`; null when there is none.
xmlNode* filho(const xmlNode* pai, const char* nome)
{
    if (!pai)
        return nullptr;
    for (xmlNode* n = pai->children; n; n = n->next)
        if (eh(n, nome))
            return n;
    return nullptr;
}

// Follows a path of child elements, e.g. {"emit", "enderEmit", "UF"}.
xmlNode* caminho(const xmlNode* de, std::initializer_list<const char*> nomes)
{
    const xmlNode* atual = de;
    for (const char* nome : nomes)
        if (!(atual = filho(atual, nome)))
            return nullptr;
    return const_cast<xmlNode*>(atual);
}

QString texto(const xmlNode* no)
{
    if (!no)
        return {};
    xmlChar* conteudo = xmlNodeGetContent(no);
    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(conteudo)).trimmed();
    xmlFree(conteudo);
    return t;
}

bool somenteDigitos(const QString& t, int tamanho)
{
    if (t.size() != tamanho)
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

bool LeitorNFe::Ler(const QString& arquivo, NotaFiscalLida& nota, QString& erro)
{
    const QFileInfo info(arquivo);
    if (!info.isFile()) {
        erro = QStringLiteral("Arquivo não encontrado: %1").arg(arquivo);
        return false;
    }
    if (info.size() > TamanhoMaximoNFe) {
        erro = QStringLiteral("O arquivo tem %1 MB; um XML de NF-e não passa de %2 MB.")
                   .arg(info.size() / (1024 * 1024))
                   .arg(TamanhoMaximoNFe / (1024 * 1024));
        return false;
    }
    QString xml;
    if (!LerArquivoXml(arquivo, xml, erro))
        return false;
    QString erroXml;
    const DocXml doc = LerXmlSeguro(xml.toUtf8(), erroXml);
    if (!doc) {
        erro = QStringLiteral("XML inválido") + erroXml;
        return false;
    }

    // <nfeProc><NFe>…</NFe><protNFe/></nfeProc> or <NFe> alone.
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const xmlNode* nfe = eh(raiz, "nfeProc") ? filho(raiz, "NFe") : eh(raiz, "NFe") ? raiz : nullptr;
    const xmlNode* inf = filho(nfe, "infNFe");
    if (!inf) {
        erro = QStringLiteral("O arquivo não é uma NF-e.");
        return false;
    }

    NotaFiscalLida lida;
    xmlChar* id = xmlGetProp(inf, BAD_CAST "Id");
    const QString valorId = QString::fromUtf8(reinterpret_cast<const char*>(id));
    xmlFree(id);
    lida.chave = valorId.startsWith(QLatin1String("NFe")) ? valorId.mid(3) : QString();
    if (!somenteDigitos(lida.chave, 44)) {
        erro = QStringLiteral("A NF-e não tem uma chave de acesso de 44 dígitos.");
        return false;
    }

    const auto vNF = Decimal::Ler(texto(caminho(inf, {"total", "ICMSTot", "vNF"})));
    if (!vNF) {
        erro = QStringLiteral("A NF-e não tem o valor total (vNF).");
        return false;
    }
    lida.vNF = *vNF;

    const auto pesoB = Decimal::Ler(texto(caminho(inf, {"transp", "vol", "pesoB"})));
    if (!pesoB) {
        erro = QStringLiteral("A NF-e não tem o peso bruto do primeiro volume (transp/vol/pesoB).");
        return false;
    }
    lida.pesoB = *pesoB;

    lida.ufEmitente = texto(caminho(inf, {"emit", "enderEmit", "UF"}));
    lida.municipioEmitente = texto(caminho(inf, {"emit", "enderEmit", "cMun"}));
    lida.ufDestinatario = texto(caminho(inf, {"dest", "enderDest", "UF"}));
    lida.municipioDestinatario = texto(caminho(inf, {"dest", "enderDest", "cMun"}));
    if (lida.ufEmitente.size() != 2 || !somenteDigitos(lida.municipioEmitente, 7)) {
        erro = QStringLiteral("A NF-e não tem o estado e o município do emitente.");
        return false;
    }
    if (lida.ufDestinatario.size() != 2 || !somenteDigitos(lida.municipioDestinatario, 7)) {
        erro = QStringLiteral("A NF-e não tem o estado e o município do destinatário.");
        return false;
    }
    nota = lida;
    return true;
}
