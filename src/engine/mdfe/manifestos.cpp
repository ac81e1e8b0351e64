/*
 * Turns manifest models into XML and back, signs, checks and saves them, and keeps the list they
 * are loaded into. Each item holds its model beside a current text and a signed text; generating,
 * signing and reading update the texts, while the checks use the signed one and fall back to the
 * current one. Signing generates twice, because the QR code can only be added once the signature
 * exists. Failures are reported through the engine, and the list methods mostly repeat an item's
 * operation over all items.
 */
#include "engine/mdfe/manifestos.h"

#include "engine/common/chavedfe.h"
#include "engine/common/engineerror.h"
#include "common/func.h"
#include "common/xmlseguro.h"
#include "engine/common/leitorxml.h"
#include "engine/common/tiposdocumento.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfexmlreader.h"
#include "engine/mdfe/mdfexmlwriter.h"
#include "engine/common/validacaoschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Built anew for each generation, so a changed setting takes effect the next time GerarXML runs.
OpcoesXmlMDFe opcoesDoMotor(const TConfiguracoesMDFe& c)
{
    OpcoesXmlMDFe o;
    o.Ambiente = c.WebServices().Ambiente();
    o.FormaEmissao = c.Geral().FormaEmissao();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos();
    o.RetirarEspacos = c.Geral().RetirarEspacos();
    o.IdentarXML = c.Geral().IdentarXML();
    o.QuebraLinha = c.WebServices().QuebradeLinha();
    o.IdCSRT = c.RespTec().IdCSRT();
    o.CSRT = c.RespTec().CSRT();
    return o;
}

// The type table must hold an MDFe entry, since the result is dereferenced during static
// initialisation. The two names below are taken from it and must stay after it.
const TipoDocumentoDFe& TipoMDFe = *TiposDFe::PorRaiz(u"MDFe", FamiliaDFe::MDFe);
const QString ElementoDocumento = QLatin1String(TipoMDFe.documento);
const QString ElementoAssinado = QLatin1String(TipoMDFe.assinado);

} // namespace

// ---------------------------------------------------------------- Manifesto

Manifesto::Manifesto(TManifestos& lista)
    : DocumentoDFe(lista)
{
    // These are starting values only: later changes to the settings do not reach this model, and
    // LerXML replaces it whole.
    const TConfiguracoesMDFe& c = motor().Configuracoes();
    m_modelo.ide.tpAmb = c.WebServices().Ambiente();
    m_modelo.ide.tpEmis = c.Geral().FormaEmissao();
    m_modelo.ide.cUF = c.WebServices().UFCodigo();
}

QString Manifesto::GerarXML()
{
    TMDFeXmlWriter escritor(m_modelo, opcoesDoMotor(motor().Configuracoes()));
    escritor.GerarXml();
    setXMLOriginal(escritor.Xml());
    // The signed text is kept only if the model has a signature and the writer really put it in
    // the text. Otherwise it is emptied, so a signed text from before a change cannot outlive the
    // new one.
    m_xmlAssinado = m_modelo.signature.Preenchida() && m_xmlOriginal.contains(QLatin1String("<Signature"))
        ? m_xmlOriginal
        : QString();
    m_alertas = escritor.ListaDeAlertas().join(u'\n');
    // Empty means that the key agrees with the content; otherwise this holds the key derived from
    // the content.
    m_chaveDivergente = escritor.ChaveConfere() ? QString() : escritor.ChaveDoConteudo();
    return m_xmlOriginal;
}

void Manifesto::Assinar()
{
    TDFeSSL& ssl = motor().SSL();
    const TConfiguracoesMDFe& conf = motor().Configuracoes();
    try {
        // The certificate's CNPJ is compared with the issuer's only when no AntesDeAssinar hook is
        // set.
        if (!ssl.AntesDeAssinar)
            ssl.ValidarCNPJCertificado(m_modelo.emit_.CNPJCPF);
        // The QR code is not signed: a stale one must not reach the signer's text.
        m_modelo.infMDFeSupl.qrCodMDFe.clear();
        // Brings the text and the key check up to date with the model, so that a divergent key is
        // caught before anything is signed.
        GerarXML();
        ExigirChaveConfere();
        setXMLOriginal(ssl.Assinar(m_xmlOriginal, ElementoDocumento, ElementoAssinado));
        // The signature goes back into the model because the next GerarXML rebuilds the text from
        // it; without this step the second text would lose the signature.
        m_modelo.signature = LerAssinaturaXml(m_xmlOriginal);
        m_modelo.infMDFeSupl.qrCodMDFe = motor().GetURLQRCode(m_modelo);
        GerarXML();
        m_xmlAssinado = m_xmlOriginal;
    } catch (const EngineError& e) {
        RepassarErro(e, EtapaErro::Certificado);
        return;
    }
    // Signing again never replaces the processed file of the key; the
    // sending goes on, and its answer is what the user needs to see.
    if (conf.Arquivos().Salvar() && !conf.Arquivos().SalvarApenasMDFeProcessados()) {
        const QString nome = m_nomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : m_nomeArq;
        // The name is remembered only after a successful write. An item that already has a name is
        // written to that same path again.
        if (!nome.isEmpty() && motor().GravarDocumento(nome, m_xmlAssinado, true))
            m_nomeArq = nome;
    }
}

void Manifesto::Validar()
{
    const TConfiguracoesMDFe& conf = motor().Configuracoes();
    const QString xml = m_xmlAssinado.isEmpty() ? m_xmlOriginal : m_xmlAssinado;
    const QString pasta = conf.Arquivos().PathSchemas();

    // Stores both messages before raising the error, so they can be read afterwards. For manifest
    // 12 the short one is the given text followed by 12, then the writer's alerts on the next
    // line; the complete one adds the detail. ExibirErroSchema chooses which is raised.
    const auto falhar = [&](const QString& curto, const QString& detalhe) {
        m_erroValidacao = curto + QString::number(m_modelo.ide.nMDF) + u'\n' + m_alertas;
        m_erroValidacaoCompleto = m_erroValidacao + u'\n' + detalhe;
        motor().GerarException(EngineError(conf.Geral().ExibirErroSchema() ? m_erroValidacaoCompleto : m_erroValidacao,
                                           {EtapaErro::Validacao, DocumentoDoErro(), detalhe.trimmed()}));
    };

    QString erro;
    try {
        if (!xml.contains(QLatin1String("<MDFe"))) {
            falhar(QStringLiteral("Falha na validação dos dados do Manifesto: "),
                   QStringLiteral("MDFe não encontrada no XML"));
            return;
        }
        // The document's own version selects the schema; the engine's version stands in only when
        // the model has zero or less.
        double versao = m_modelo.infMDFe.versao > 0 ? m_modelo.infMDFe.versao : TMDFeEngine::VersaoLayout;
        if (!motor().SSL().Validar(xml, ValidacaoSchema::AchaArquivoSchema(pasta, QLatin1String(TipoMDFe.schema), versao),
                                   erro)) {
            falhar(QStringLiteral("Falha na validação dos dados do Manifesto: "), erro);
            return;
        }
        // The document schema takes any modal: the modal is checked on its own.
        QString nome;
        QString versaoModal;
        const QString modal = ValidacaoSchema::ExtrairFilho(xml, QStringLiteral("infModal"),
                                                            QStringLiteral("versaoModal"), nome, versaoModal);
        if (!modal.isEmpty()) {
            // The modal's own version names its schema: a versaoModal of "3.00" gives a file name
            // ending in "_v3.00.xsd".
            const QString arquivo = QDir(pasta).filePath(ValidacaoSchema::NomeSchemaModal(nome, true)
                                                         + QStringLiteral("_v") + versaoModal + QStringLiteral(".xsd"));
            if (!motor().SSL().Validar(modal, arquivo, erro)) {
                falhar(QStringLiteral("Falha na validação do Modal do Manifesto: "), erro);
                return;
            }
        }
    } catch (const EngineError& e) {
        RepassarErro(e, EtapaErro::Validacao);
        return;
    }
    // Reached only when both checks pass; each failure returns earlier and leaves its messages in
    // place.
    m_erroValidacao.clear();
    m_erroValidacaoCompleto.clear();
}

bool Manifesto::VerificarAssinatura()
{
    const QString xml = m_xmlAssinado.isEmpty() ? m_xmlOriginal : m_xmlAssinado;
    QString erro;
    // A bad signature raises nothing here: the reason goes to m_erroValidacao, where the list's
    // check collects it. Success clears that field.
    const bool ok = motor().SSL().VerificarAssinatura(xml, ElementoAssinado, erro);
    m_erroValidacao = ok ? QString() : QStringLiteral("Falha na validação da assinatura do Manifesto: ")
            + QString::number(m_modelo.ide.nMDF) + u'\n' + erro;
    return ok;
}

bool Manifesto::LerXML(const QString& xml)
{
    // Reading fills a local model, so a text that fails leaves the item's model and texts as they
    // were.
    TMDFe lido;
    TMDFeXmlReader leitor(lido);
    if (!xml.contains(QLatin1String("<MDFe"))) {
        motor().GerarException(QStringLiteral("MDFe não encontrada no XML"));
        return false;
    }
    if (!leitor.LerXml(xml)) {
        motor().GerarException(EngineError(QStringLiteral("XML do MDF-e inválido: ") + leitor.Erro(),
                                           {EtapaErro::Leitura, m_nomeArq, leitor.Erro().trimmed()}));
        return false;
    }
    m_modelo = std::move(lido);
    setXMLOriginal(xml);
    m_xmlAssinado = m_modelo.signature.Preenchida() ? m_xmlOriginal : QString();
    return true;
}

QString Manifesto::CalcularPathArquivo()
{
    TArquivosConfMDFe& arquivos = motor().Configuracoes().Arquivos();
    // The emission date counts only when the setting is on and the date is valid; otherwise
    // today's date is passed on.
    const QDate data = arquivos.EmissaoPathMDFe() && m_modelo.ide.dhEmi.isValid() ? m_modelo.ide.dhEmi.date()
                                                                                 : QDate::currentDate();
    return arquivos.GetPathMDFe(m_modelo.emit_.CNPJCPF, m_modelo.emit_.IE, data);
}

QString Manifesto::CalcularNomeArquivoCompleto(const QString& nomeArquivo, const QString& pasta)
{
    // A name containing a slash is returned as it is and the folder is ignored. A bare "a.xml"
    // with folder "/tmp" gives "/tmp/a.xml", and a blank name is calculated. The result is empty
    // when no name can be calculated.
    QString nome = QDir::fromNativeSeparators(nomeArquivo.trimmed());
    if (nome.isEmpty()) {
        nome = CalcularNomeArquivo();
        if (nome.isEmpty())
            return {};
    } else if (nome.contains(u'/')) {
        return nome;
    }
    QString dir = QDir::fromNativeSeparators(pasta.trimmed());
    if (dir.isEmpty())
        dir = CalcularPathArquivo();
    return QDir(dir).filePath(nome);
}

bool Manifesto::GravarXML(const QString& nomeArquivo, const QString& pasta)
{
    // An existing text is saved as it stands. After changing the model, call GerarXML first, or
    // the change will not be in the file.
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    const QString completo = CalcularNomeArquivoCompleto(nomeArquivo, pasta);
    if (completo.isEmpty())
        return false;
    m_nomeArq = completo;
    return motor().GravarDocumento(completo, m_xmlOriginal);
}

// ---------------------------------------------------------------- TManifestos

TManifestos::TManifestos(TMDFeEngine& owner)
    : ListaDFe(owner)
{
}

TManifestos::~TManifestos() = default;

void TManifestos::GerarMDFe()
{
    for (auto& item : m_itens)
        item->GerarXML();
}

bool TManifestos::VerificarAssinatura(QString& erros)
{
    erros.clear();
    if (m_itens.empty()) {
        erros = QStringLiteral("Nenhum MDFe carregado");
        return false;
    }
    bool ok = true;
    // Does not stop at the first bad signature: each failing manifest adds its message to the
    // text.
    for (auto& item : m_itens)
        if (!item->VerificarAssinatura()) {
            ok = false;
            erros += item->ErroValidacao() + u'\n';
        }
    return ok;
}

bool TManifestos::GravarXML(const QString& pasta)
{
    bool ok = true;
    // The save stands on the left of the && so that it still runs after an earlier item has
    // failed.
    for (auto& item : m_itens)
        ok = item->GravarXML({}, pasta) && ok;
    return ok;
}

bool TManifestos::LoadFromString(const QString& xml)
{
    // The item must exist before it can read, so it is added first and taken off the end again
    // when the reading returns false.
    Manifesto& item = Add();
    if (item.LerXML(xml))
        return true;
    m_itens.pop_back();
    return false;
}

bool TManifestos::LoadFromFile(const QString& arquivo)
{
    QString texto;
    QString erro;
    if (!LerArquivoXml(arquivo, texto, erro)) {
        m_owner.GerarException(QStringLiteral("Arquivo \"%1\": %2").arg(QDir::toNativeSeparators(arquivo), erro));
        return false;
    }
    if (!LoadFromString(texto))
        return false;
    // Set only after a successful load. Assinar then uses this path when it saves the signed text.
    m_itens.back()->setNomeArq(arquivo);
    return true;
}
