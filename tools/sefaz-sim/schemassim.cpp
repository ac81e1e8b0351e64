#include "tools/sefaz-sim/schemassim.h"

#include "common/xmlseguro.h"
#include "tools/sefaz-sim/estadosim.h"
#include "tools/sefaz-sim/soap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlversion.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

struct PastaVersao {
    const char* familia;
    const char* versao;
    const char* pasta;
};
const PastaVersao Pastas[] = {
    {"cte", "3.00", "SchemasCTe"},
    {"cte", "4.00", "SchemasCTe400"},
    {"mdfe", "3.00", "SchemasMDFe"},
};

// Root element -> schema file, as the manuals' lists of layouts give them.
struct SchemaDaRaiz {
    const char* familia;
    const char* versao;
    const char* raiz;
    const char* arquivo;
};
const SchemaDaRaiz Raizes[] = {
    {"cte", "3.00", "CTe", "cte_v3.00.xsd"},
    {"cte", "3.00", "CTeOS", "cteOS_v3.00.xsd"},
    {"cte", "3.00", "enviCTe", "enviCTe_v3.00.xsd"},
    {"cte", "3.00", "retEnviCte", "retEnviCTe_v3.00.xsd"},
    {"cte", "3.00", "consReciCTe", "consReciCTe_v3.00.xsd"},
    {"cte", "3.00", "retConsReciCTe", "retConsReciCTe_v3.00.xsd"},
    {"cte", "3.00", "retCTeOS", "retCTeOS_v3.00.xsd"},
    {"cte", "3.00", "consSitCTe", "consSitCTe_v3.00.xsd"},
    {"cte", "3.00", "retConsSitCTe", "retConsSitCTe_v3.00.xsd"},
    {"cte", "3.00", "consStatServCte", "consStatServCTe_v3.00.xsd"},
    {"cte", "3.00", "retConsStatServCte", "retConsStatServCTe_v3.00.xsd"},
    {"cte", "3.00", "inutCTe", "inutCTe_v3.00.xsd"},
    {"cte", "3.00", "retInutCTe", "retInutCTe_v3.00.xsd"},
    {"cte", "3.00", "eventoCTe", "eventoCTe_v3.00.xsd"},
    {"cte", "3.00", "retEventoCTe", "retEventoCTe_v3.00.xsd"},
    {"cte", "3.00", "procEventoCTe", "procEventoCTe_v3.00.xsd"},
    {"cte", "4.00", "CTe", "cte_v4.00.xsd"},
    {"cte", "4.00", "retCTe", "retCTe_v4.00.xsd"},
    {"cte", "4.00", "CTeOS", "cteOS_v4.00.xsd"},
    {"cte", "4.00", "retCTeOS", "retCTeOS_v4.00.xsd"},
    {"cte", "4.00", "consSitCTe", "consSitCTe_v4.00.xsd"},
    {"cte", "4.00", "retConsSitCTe", "retConsSitCTe_v4.00.xsd"},
    {"cte", "4.00", "consStatServCTe", "consStatServCTe_v4.00.xsd"},
    {"cte", "4.00", "retConsStatServCTe", "retConsStatServCTe_v4.00.xsd"},
    {"cte", "4.00", "eventoCTe", "eventoCTe_v4.00.xsd"},
    {"cte", "4.00", "retEventoCTe", "retEventoCTe_v4.00.xsd"},
    {"cte", "4.00", "procEventoCTe", "procEventoCTe_v4.00.xsd"},
    {"mdfe", "3.00", "MDFe", "mdfe_v3.00.xsd"},
    {"mdfe", "3.00", "retMDFe", "retMDFe_v3.00.xsd"},
    {"mdfe", "3.00", "consSitMDFe", "consSitMDFe_v3.00.xsd"},
    {"mdfe", "3.00", "retConsSitMDFe", "retConsSitMDFe_v3.00.xsd"},
    {"mdfe", "3.00", "consStatServMDFe", "consStatServMDFe_v3.00.xsd"},
    {"mdfe", "3.00", "retConsStatServMDFe", "retConsStatServMDFe_v3.00.xsd"},
    {"mdfe", "3.00", "eventoMDFe", "eventoMDFe_v3.00.xsd"},
    {"mdfe", "3.00", "retEventoMDFe", "retEventoMDFe_v3.00.xsd"},
    {"mdfe", "3.00", "consMDFeNaoEnc", "consMDFeNaoEnc_v3.00.xsd"},
    {"mdfe", "3.00", "retConsMDFeNaoEnc", "retConsMDFeNaoEnc_v3.00.xsd"},
};

// The modal inside infModal; its file is the name + "_v" + versaoModal + ".xsd".
struct SchemaDoModal {
    const char* familia;
    const char* modal;
    const char* schema;
};
const SchemaDoModal Modais[] = {
    {"cte", "rodo", "cteModalRodoviario"},      {"cte", "rodoOS", "cteModalRodoviarioOS"},
    {"cte", "aereo", "cteModalAereo"},          {"cte", "aquav", "cteModalAquaviario"},
    {"cte", "ferrov", "cteModalFerroviario"},   {"cte", "duto", "cteModalDutoviario"},
    {"cte", "multimodal", "cteMultiModal"},     {"mdfe", "rodo", "mdfeModalRodoviario"},
    {"mdfe", "aereo", "mdfeModalAereo"},        {"mdfe", "aquav", "mdfeModalAquaviario"},
    {"mdfe", "ferrov", "mdfeModalFerroviario"},
};

// The detail each event type carries in detEvento; its file is the schema
// name + "_v" + versaoEvento + ".xsd". The type, not the detail's own name,
// picks the schema.
struct DetalheDoEvento {
    const char* familia;
    const char* tpEvento;
    const char* detalhe;
    const char* schema;
};
const DetalheDoEvento Detalhes[] = {
    {"cte", "110110", "evCCeCTe", "evCCeCTe"},
    {"cte", "110111", "evCancCTe", "evCancCTe"},
    {"cte", "110113", "evEPECCTe", "evEPECCTe"},
    {"cte", "110160", "evRegMultimodal", "evRegMultimodal"},
    {"cte", "110170", "evGTV", "evGTV"},
    {"cte", "110180", "evCECTe", "evCECTe"},
    {"cte", "110181", "evCancCECTe", "evCancCECTe"},
    {"cte", "110190", "evIECTe", "evIECTe"},
    {"cte", "110191", "evCancIECTe", "evCancIECTe"},
    {"cte", "610110", "evPrestDesacordo", "evPrestDesacordo"},
    {"cte", "610111", "evCancPrestDesacordo", "evCancPrestDesacordo"},
    {"mdfe", "110111", "evCancMDFe", "evCancMDFe"},
    {"mdfe", "110112", "evEncMDFe", "evEncMDFe"},
    {"mdfe", "110114", "evIncCondutorMDFe", "evIncCondutorMDFe"},
    {"mdfe", "110115", "evIncDFeMDFe", "evInclusaoDFeMDFe"},
    {"mdfe", "110116", "evPagtoOperMDFe", "evPagtoOperMDFe"},
    {"mdfe", "110117", "evConfirmaServMDFe", "evConfirmaServMDFe"},
    {"mdfe", "110118", "evAlteracaoPagtoServMDFe", "evAlteracaoPagtoServMDFe"},
};

const char* namespaceDe(const char* familia)
{
    return qstrcmp(familia, "mdfe") == 0 ? "http://www.portalfiscal.inf.br/mdfe" : "http://www.portalfiscal.inf.br/cte";
}

// "3.00": the only form a layout version takes, and so safe inside a file name.
bool versaoValida(const QString& v)
{
    return v.size() == 4 && v[0].isDigit() && v[1] == u'.' && v[2].isDigit() && v[3].isDigit();
}

struct LiberaSchema {
    void operator()(xmlSchemaPtr s) const { xmlSchemaFree(s); }
};

struct UltimoErro {
    int codigo = 0;
    QString mensagem;
    QString texto() const { return QStringLiteral(" --> %1 - %2").arg(codigo).arg(mensagem); }
};

// libxml2 2.12 made the callback's error const.
#if LIBXML_VERSION >= 21200
void guardarErro(void* dados, const xmlError* e)
#else
void guardarErro(void* dados, xmlErrorPtr e)
#endif
{
    auto* u = static_cast<UltimoErro*>(dados);
    u->codigo = e->code;
    u->mensagem = e->message ? QString::fromUtf8(e->message).trimmed() : QString();
}

// Compiled once per file for the simulator's run.
xmlSchemaPtr schemaDe(const QString& arquivo)
{
    static std::mutex trava;
    static std::map<QString, std::unique_ptr<xmlSchema, LiberaSchema>> compilados;
    const QString chave = QFileInfo(arquivo).absoluteFilePath();
    std::lock_guard<std::mutex> lock(trava);
    if (auto it = compilados.find(chave); it != compilados.end())
        return it->second.get();
    if (!QFileInfo::exists(chave))
        throw FalhaSimulador(QStringLiteral("Schema não encontrado: %1").arg(chave));
    UltimoErro u;
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(QFile::encodeName(chave).constData());
    if (!ctx)
        throw FalhaSimulador(QStringLiteral("Sem memória para ler o schema %1").arg(chave));
    xmlSchemaSetParserStructuredErrors(ctx, guardarErro, &u);
    xmlSchemaPtr schema = xmlSchemaParse(ctx);
    xmlSchemaFreeParserCtxt(ctx);
    if (!schema)
        throw FalhaSimulador(QStringLiteral("Schema inválido %1:%2").arg(chave, u.texto()));
    compilados[chave].reset(schema);
    return schema;
}

DocXml ler(const QString& xml, QString& erro)
{
    QString erroParse;
    DocXml doc = LerXmlSeguro(xml.toUtf8(), erroParse);
    if (!doc)
        erro = QStringLiteral("XML mal formado") + erroParse;
    return doc;
}

bool validarDoc(xmlDocPtr doc, const QString& arquivo, QString& erro)
{
    xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(schemaDe(arquivo));
    if (!ctx)
        throw FalhaSimulador(QStringLiteral("Sem memória para validar com %1").arg(arquivo));
    UltimoErro u;
    xmlSchemaSetValidStructuredErrors(ctx, guardarErro, &u);
    const int r = xmlSchemaValidateDoc(ctx, doc);
    xmlSchemaFreeValidCtxt(ctx);
    if (r == 0)
        return true;
    erro = QFileInfo(arquivo).fileName() + u':' + u.texto();
    return false;
}

// The second step: the element below `grupo` against `schema` + "_v" +
// `versao` + ".xsd" in the family's folder. A version without a file is the
// client's fault (a layout the authority does not publish), not the simulator's.
bool validarParte(NoXml parte, const QString& pasta, const char* schema, const QString& versao, QString& erro)
{
    const QString arquivo
        = QDir(pasta).filePath(QLatin1String(schema) + QStringLiteral("_v") + versao + QStringLiteral(".xsd"));
    if (!versaoValida(versao) || !QFileInfo::exists(arquivo)) {
        erro = QStringLiteral("%1 sem schema na versão \"%2\"").arg(QLatin1String(schema), versao);
        return false;
    }
    DocXml doc = ler(DocumentoDoElemento(parte), erro);
    return doc && validarDoc(doc.get(), arquivo, erro);
}

} // namespace

QString SchemasSim::Pasta(const char* familia, const char* versao)
{
    for (const PastaVersao& p : Pastas)
        if (qstrcmp(p.familia, familia) == 0 && qstrcmp(p.versao, versao) == 0)
            return QLatin1String(p.pasta);
    return {};
}

QString SchemasSim::Arquivo(const QString& raizSchemas, const char* familia, const char* versao, const QString& raiz)
{
    for (const SchemaDaRaiz& s : Raizes)
        if (qstrcmp(s.familia, familia) == 0 && qstrcmp(s.versao, versao) == 0 && raiz == QLatin1String(s.raiz))
            return QDir(raizSchemas).filePath(Pasta(familia, versao) + u'/' + QLatin1String(s.arquivo));
    return {};
}

bool SchemasSim::Validar(const QString& xml, const QString& arquivo, QString& erro)
{
    DocXml doc = ler(xml, erro);
    return doc && validarDoc(doc.get(), arquivo, erro);
}

bool SchemasSim::ValidarDocumento(const QString& xml, const QString& raizSchemas, const char* familia,
                                  const char* versao, QString& erro)
{
    DocXml doc = ler(xml, erro);
    if (!doc)
        return false;
    const char* ns = namespaceDe(familia);
    NoXml raiz = xmlDocGetRootElement(doc.get());
    const QByteArray nome = reinterpret_cast<const char*>(raiz->name);
    const QString nomeRaiz = QString::fromUtf8(nome);
    const QString arquivo
        = ElementoE(raiz, nome.constData(), ns) ? Arquivo(raizSchemas, familia, versao, nomeRaiz) : QString();
    if (arquivo.isEmpty()) {
        erro = QStringLiteral("elemento raiz %1 sem schema na versão %2").arg(nomeRaiz, QLatin1String(versao));
        return false;
    }
    if (!validarDoc(doc.get(), arquivo, erro))
        return false;

    const QString pasta = QDir(raizSchemas).filePath(Pasta(familia, versao));
    if (NoXml infModal = Descendente(raiz, "infModal", ns)) {
        NoXml modal = PrimeiroFilho(infModal);
        for (const SchemaDoModal& m : Modais)
            if (qstrcmp(m.familia, familia) == 0 && ElementoE(modal, m.modal, ns))
                return validarParte(modal, pasta, m.schema, Atributo(infModal, "versaoModal"), erro);
        erro = QStringLiteral("modal sem schema conhecido");
        return false;
    }
    if (NoXml detEvento = Descendente(raiz, "detEvento", ns)) {
        const QString tpEvento = Texto(Descendente(raiz, "tpEvento", ns)).trimmed();
        NoXml detalhe = PrimeiroFilho(detEvento);
        for (const DetalheDoEvento& d : Detalhes)
            if (qstrcmp(d.familia, familia) == 0 && tpEvento == QLatin1String(d.tpEvento)) {
                if (!ElementoE(detalhe, d.detalhe, ns)) {
                    erro = QStringLiteral("o evento %1 leva o detalhe %2").arg(tpEvento, QLatin1String(d.detalhe));
                    return false;
                }
                return validarParte(detalhe, pasta, d.schema, Atributo(detEvento, "versaoEvento"), erro);
            }
        erro = QStringLiteral("tipo de evento %1 sem schema conhecido").arg(tpEvento);
        return false;
    }
    return true;
}
