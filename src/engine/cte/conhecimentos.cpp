/*
 * Generates, signs, validates, saves, prints and reads back CT-e documents. Each Conhecimento
 * holds a model and two texts made from it: m_xmlOriginal, and m_xmlAssinado, which is filled when
 * the text carries a signature and is then the one the schema and signature checks use. Settings,
 * signing, file writing and error reports go through the owning engine. TConhecimentos runs the
 * same operations over its items and splits a text with several documents into items. Reading
 * throws EngineError inside, and the public loading methods turn that into a report and a false
 * result.
 */
#include "engine/cte/conhecimentos.h"

#include "engine/cte/chave.h"
#include "engine/cte/cteengine.h"
#include "common/func.h"
#include "common/xmlseguro.h"
#include "engine/cte/ctexmlreader.h"
#include "engine/cte/ctexmlwriter.h"

#include "engine/common/engineerror.h"
#include "engine/common/tiposdocumento.h"
#include "engine/common/leitorxml.h"
#include "engine/common/validacaoschema.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

namespace {

// Copies the settings into a plain structure. It is built anew for each new document and each
// GerarXML, so a changed setting takes effect at the next generation.
OpcoesXmlCTe opcoesDoMotor(const TConfiguracoesCTe& c)
{
    OpcoesXmlCTe o;
    o.VersaoDF = c.Geral().VersaoDF();
    o.ModeloDF = c.Geral().ModeloDF();
    o.Ambiente = c.WebServices().Ambiente();
    o.FormaEmissao = c.Geral().FormaEmissao();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos();
    o.RetirarEspacos = c.Geral().RetirarEspacos();
    o.IdentarXML = c.Geral().IdentarXML();
    o.QuebraLinha = c.WebServices().QuebradeLinha();
    o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios();
    o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios();
    o.ModoFusoHorario = c.Geral().ModoFusoHorario();
    o.FusoHorario = c.Geral().FusoHorario();
    o.IdCSRT = c.RespTec().IdCSRT();
    o.CSRT = c.RespTec().CSRT();
    return o;
}

// A signed CT-e kind and the closing tags of its processed forms.
struct TiposDocumento {
    QString documento;
    QStringList envelopes;
};

// Closing tags of each signed CT-e kind and of its processed forms (the
// processed root, and the older wrapper named after its schema), from the
// table of document kinds, in the table's order.
const std::vector<TiposDocumento>& tiposDocumento()
{
    // Built once, on the first call, and kept for the rest of the run. The first pass collects the
    // signed kinds and the second attaches the processed ones, so a processed entry finds its
    // document wherever the two stand in the table.
    static const std::vector<TiposDocumento> tipos = [] {
        std::vector<TiposDocumento> lista;
        for (const TipoDocumentoDFe& t : TiposDFe::Todos())
            if (t.familia == FamiliaDFe::CTe && !t.processado && qstrcmp(t.assinado, "infCte") == 0)
                lista.push_back({QString::fromLatin1(t.raiz), {}});
        for (const TipoDocumentoDFe& t : TiposDFe::Todos())
            for (TiposDocumento& d : lista)
                if (t.processado && d.documento == QLatin1String(t.documento))
                    d.envelopes << QString::fromLatin1(t.raiz) << QString::fromLatin1(t.schema);
        return lista;
    }();
    return tipos;
}

// Position of an opening tag `<nome` (not `<nomeOutro`) from `inicio`, -1 when none.
qsizetype posicaoAbertura(const QString& texto, const QString& nome, qsizetype inicio)
{
    // The character after the name has to be a space, a slash or ">", so "CTe" matches "<CTe
    // xmlns" but not "<CTeOS". The name is escaped because it goes into a pattern.
    const QRegularExpression re(QStringLiteral("<%1[\\s/>]").arg(QRegularExpression::escape(nome)));
    const QRegularExpressionMatch m = re.match(texto, inicio);
    return m.hasMatch() ? m.capturedStart() : -1;
}

bool simplificado(const TIde& ide)
{
    return ide.tpCTe == tcCTeSimp || ide.tpCTe == tcSubstCTeSimpl;
}

// Document element of a document (model 57, 67 or 64); all of them sign infCte.
QString elementoDocumento(const TIde& ide)
{
    // Any model other than 67 and 64 is treated as model 57, where tpCTe chooses between CTe and
    // CTeSimp.
    if (ide.mod == 67)
        return QStringLiteral("CTeOS");
    if (ide.mod == 64)
        return QStringLiteral("GTVe");
    return simplificado(ide) ? QStringLiteral("CTeSimp") : QStringLiteral("CTe");
}

// Signed element and schema of a document, from the table of document kinds.
const TipoDocumentoDFe& tipoDocumento(const TIde& ide)
{
    // The result of the lookup is dereferenced at once: every name elementoDocumento can return
    // needs an entry in the table under the CT-e family.
    return *TiposDFe::PorRaiz(elementoDocumento(ide), FamiliaDFe::CTe);
}

// Also throws for a null owner, since qobject_cast gives null for it. The list can then hold the
// engine by reference.
TCTeEngine& motorDoDono(QObject* owner)
{
    auto* motor = qobject_cast<TCTeEngine*>(owner);
    if (!motor)
        throw EngineError(QStringLiteral("AOwner deve ser do tipo TCTeEngine"));
    return *motor;
}

} // namespace

// ---------------------------------------------------------------- Conhecimento

Conhecimento::Conhecimento(TConhecimentos& lista)
    : DocumentoDFe(lista)
{
    // A new document starts from the settings in force when it is created. The print format comes
    // from the printer component, if one is attached.
    InicializarCTe(m_modelo, opcoesDoMotor(motor().Configuracoes()));
    if (DactePrinterBase* dacte = motor().DACTE())
        m_modelo.ide.tpImp = dacte->TipoDACTE();
}

QString Conhecimento::GerarXML()
{
    // Taken before writing because the writer works on the model itself and may change its Id; the
    // comparison below needs the old one.
    const QString idAnterior = m_modelo.infCTe.Id;
    TCTeXmlWriter escritor(m_modelo, opcoesDoMotor(motor().Configuracoes()));
    escritor.GerarXml();
    setXMLOriginal(escritor.Xml());
    // The regenerated text is the signed one only when it still carries the
    // signature; an older signed text no longer matches the model.
    m_xmlAssinado = m_modelo.signature.Preenchida() && m_xmlOriginal.contains(QLatin1String("<Signature"))
        ? m_xmlOriginal
        : QString();
    m_alertas = escritor.ListaDeAlertas().join(u'\n');
    // Empty when the key agrees with the content, otherwise the key that the content would give.
    m_chaveDivergente = escritor.ChaveConfere() ? QString() : escritor.ChaveDoConteudo();
    // A document that already has a file name follows its new key, in the same folder. A first
    // name is not given here, and an invalid key leaves the old name alone.
    if (!m_nomeArq.isEmpty() && m_modelo.infCTe.Id != idAnterior && ChaveAcesso::Valida(NumID()))
        m_nomeArq = QFileInfo(m_nomeArq).path() + u'/' + NumID() + QStringLiteral("-cte.xml");
    return m_xmlOriginal;
}

// Generates the text twice: once to be signed, and once more after the signature and the QR code
// have entered the model, so that text and model agree. An EngineError on the way is passed on
// with the certificate stage, and nothing is written to disk.
void Conhecimento::Assinar()
{
    TDFeSSL& ssl = motor().SSL();
    const TConfiguracoesCTe& conf = motor().Configuracoes();
    try {
        // A hook may sign by other means; the CNPJ check is then its business.
        if (!ssl.AntesDeAssinar)
            ssl.ValidarCNPJCertificado(m_modelo.emit_.CNPJ);
        GerarXML();
        ExigirChaveConfere();
        const QString assinado =
            ssl.Assinar(m_xmlOriginal, elementoDocumento(m_modelo.ide), QLatin1String(tipoDocumento(m_modelo.ide).assinado));
        setXMLOriginal(assinado);
        m_xmlAssinado = m_xmlOriginal;
        // The signature has to be in the model before the second GerarXML, which writes from the
        // model and would otherwise drop it. GetURLQRCode also receives the model with its
        // signature.
        m_modelo.signature = LerAssinaturaXml(m_xmlAssinado);
        // The QR-code supplement lies outside infCte: written after signing,
        // it leaves the signature valid.
        m_modelo.infCTeSupl.qrCodCTe = motor().GetURLQRCode(m_modelo);
        GerarXML();
        m_xmlAssinado = m_xmlOriginal;
    } catch (const EngineError& e) {
        RepassarErro(e, EtapaErro::Certificado);
        return;
    }
    // Signing again never replaces the processed file of the key; the
    // sending goes on, and its answer is what the user needs to see.
    if (conf.Arquivos().Salvar() && !conf.Arquivos().SalvarApenasCTeProcessados()) {
        // An existing name is kept, so a document loaded from a file is saved back to that file. A
        // newly calculated name is stored only when the write succeeds.
        const QString nome = m_nomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : m_nomeArq;
        if (!nome.isEmpty() && motor().GravarDocumento(nome, m_xmlAssinado, true))
            m_nomeArq = nome;
    }
}

// Checks in three steps and stops at the first failure: the expected document element is there,
// the modal fits its schema, the whole document fits its own. The error texts are cleared only
// when all of them pass.
void Conhecimento::Validar()
{
    const TConfiguracoesCTe& conf = motor().Configuracoes();
    const QString xml = m_xmlAssinado.isEmpty() ? m_xmlOriginal : m_xmlAssinado;
    const QString pasta = conf.Arquivos().PathSchemas();
    const QString documento = elementoDocumento(m_modelo.ide);
    const TIde& ide = m_modelo.ide;

    // Fills the short and the full error text and reports one of them, as ExibirErroSchema says.
    // It does not end Validar by itself, so every call is followed by a return.
    const auto falhar = [&](const QString& curto, const QString& detalhe) {
        m_erroValidacao = curto + QString::number(ide.nCT) + u'\n' + m_alertas;
        m_erroValidacaoCompleto = m_erroValidacao + u'\n' + detalhe;
        motor().GerarException(EngineError(conf.Geral().ExibirErroSchema() ? m_erroValidacaoCompleto : m_erroValidacao,
                                           {EtapaErro::Validacao, DocumentoDoErro(), detalhe.trimmed()}));
    };

    QString erro;
    try {
        if (posicaoAbertura(xml, documento, 0) < 0) {
            falhar(QStringLiteral("Falha na validação dos dados do Conhecimento: "),
                   documento + QStringLiteral(" não encontrada no XML"));
            return;
        }
        // The document schema skips infModal, so the modal is checked on its
        // own first.
        const bool normal = ide.tpCTe == tcNormal || ide.tpCTe == tcSubstituto || simplificado(ide);
        // A model 57 document of a normal, substitute or simplified type has its modal checked.
        // Model 67 has it only for road transport other than tsTranspValores, and model 64 never
        // does.
        const bool validaModal = normal
            && (ide.mod == 57 || (ide.mod == 67 && ide.modal == mdRodoviario && ide.tpServ != tsTranspValores));
        if (validaModal) {
            QString nome;
            QString versao;
            const QString modal =
                ValidacaoSchema::ExtrairFilho(xml, QStringLiteral("infModal"), QStringLiteral("versaoModal"), nome, versao);
            // A document without a modal element is not refused here; it goes on to the document
            // schema.
            if (!modal.isEmpty()) {
                // The modal's file name is built exactly from the version in the XML: "rodo" with
                // versaoModal "4.00" gives "cteModalRodoviario_v4.00.xsd". The document schema
                // below goes through AchaArquivoSchema instead, which can settle for a lower
                // version.
                const QString arquivo = QDir(pasta).filePath(ValidacaoSchema::NomeSchemaModal(nome, false)
                                                             + QStringLiteral("_v") + versao + QStringLiteral(".xsd"));
                if (!motor().SSL().Validar(modal, arquivo, erro)) {
                    falhar(QStringLiteral("Falha na validação do Modal do Conhecimento: "), erro);
                    return;
                }
            }
        }
        // A model without a version is looked up as 3.00. The variable cannot be const, because
        // AchaArquivoSchema writes the version it found into it.
        double versao = m_modelo.infCTe.versao > 0 ? m_modelo.infCTe.versao : 3.0;
        const QString arquivo = ValidacaoSchema::AchaArquivoSchema(pasta, QLatin1String(tipoDocumento(ide).schema), versao);
        if (!motor().SSL().Validar(xml, arquivo, erro)) {
            falhar(QStringLiteral("Falha na validação dos dados do Conhecimento: "), erro);
            return;
        }
    } catch (const EngineError& e) {
        RepassarErro(e, EtapaErro::Validacao);
        return;
    }
    m_erroValidacao.clear();
    m_erroValidacaoCompleto.clear();
}

// Shares m_erroValidacao with Validar: a good signature clears the message of an earlier failed
// validation, and a bad one replaces it.
bool Conhecimento::VerificarAssinatura()
{
    const QString xml = m_xmlAssinado.isEmpty() ? m_xmlOriginal : m_xmlAssinado;
    QString erro;
    const bool ok = motor().SSL().VerificarAssinatura(xml, QLatin1String(tipoDocumento(m_modelo.ide).assinado), erro);
    m_erroValidacao = ok ? QString() : erro;
    return ok;
}

// Runs every rule and gathers all the messages, so the user sees them together. It reads only the
// model and the settings, not the XML text.
bool Conhecimento::ValidarRegrasdeNegocios()
{
    const TConfiguracoesCTe& conf = motor().Configuracoes();
    const TIde& ide = m_modelo.ide;
    QStringList erros;

    // The key's year and month are those of the issuer state's legal time.
    const QDateTime emissao = ide.dhEmi.isValid()
        ? ide.dhEmi.toOffsetFromUtc(CTeConversao::OffsetUF(DFe::CodigoParaUF(ide.cUF)))
        : QDateTime();
    const QString esperada = ChaveAcesso::Montar(ide.cUF, emissao.date(), m_modelo.emit_.CNPJ, ide.mod, ide.serie,
                                                 ide.nCT, EnumParaStr(ide.tpEmis).toInt(), ide.cCT);
    const QString chave = NumID();
    // Compares the first 43 characters; the last one is the check digit and is left out. The
    // length is tested too, because a longer key could share those 43.
    if (chave.size() != 44 || chave.left(43) != esperada.left(43))
        erros << QStringLiteral("502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos "
                                "campos correspondentes");
    if (!ChaveAcesso::CodigoNumericoAceitavel(ide.cCT, ide.nCT))
        erros << QStringLiteral("897-Rejeição: Código numérico em formato inválido ");
    if (ide.tpAmb != conf.WebServices().Ambiente())
        erros << QStringLiteral("252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do "
                                "ambiente do CT-e difere do ambiente do Web Service)");
    if (ide.serie > 889)
        erros << QStringLiteral("503-Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)");
    // The first two digits of a municipality code are its state's code: 3550308 gives 35.
    if (QString::number(m_modelo.emit_.enderEmit.cMun).left(2) != QString::number(conf.WebServices().UFCodigo()))
        erros << QStringLiteral("226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");

    if (erros.isEmpty()) {
        m_erroRegrasdeNegocios.clear();
        return true;
    }
    m_erroRegrasdeNegocios = QStringLiteral("Erro(s) nas Regras de negócios do Conhecimento: ")
        + QString::number(ide.nCT) + u'\n' + erros.join(u'\n');
    return false;
}

// Reads into a temporary model and throws when that fails, leaving model and texts as they were.
// The loading of the list calls this one instead of LerXML, so that the exception reaches
// carregarComErro and the whole load can be undone.
void Conhecimento::lerXmlOuLancar(const QString& xml)
{
    TCTe lido;
    TCTeXmlReader leitor(lido);
    if (!leitor.LerXml(xml)) {
        const QString detalhe = leitor.Erro().trimmed();
        throw EngineError(QStringLiteral("XML do CT-e inválido") + (detalhe.isEmpty() ? QString() : QStringLiteral(": ") + detalhe),
                          {EtapaErro::Leitura, m_nomeArq, detalhe});
    }
    // Only a model that was read completely replaces the current one.
    m_modelo = std::move(lido);
    setXMLOriginal(xml);
    // A text without a signature empties m_xmlAssinado, so the signed text of the document held
    // before does not outlive it.
    m_xmlAssinado = m_modelo.signature.Preenchida() ? m_xmlOriginal : QString();
}

bool Conhecimento::LerXML(const QString& xml)
{
    try {
        lerXmlOuLancar(xml);
    } catch (const EngineError& e) {
        RepassarErro(e, EtapaErro::Leitura);
        return false;
    }
    return true;
}

QString Conhecimento::CalcularPathArquivo()
{
    TArquivosConfCTe& arquivos = motor().Configuracoes().Arquivos();
    // Uses the issue date only when the setting asks for it and the model has a valid one,
    // otherwise today. With the date of today, the folder can change from one call to the next.
    const QDate data = arquivos.EmissaoPathCTe() && m_modelo.ide.dhEmi.isValid() ? m_modelo.ide.dhEmi.date()
                                                                               : QDate::currentDate();
    return arquivos.GetPathCTe(m_modelo.emit_.CNPJ, m_modelo.emit_.IE, 0, data);
}

// A name with a slash is taken as a full path, and `pasta` is then ignored. "a.xml" with "/x"
// gives "/x/a.xml"; without a folder the document's own is calculated. Returns an empty string
// when no name was given and none can be calculated.
QString Conhecimento::CalcularNomeArquivoCompleto(const QString& nomeArquivo, const QString& pasta)
{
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
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + nome;
}

bool Conhecimento::GravarXML(const QString& nomeArquivo, const QString& pasta)
{
    // The text is generated only when there is none, so a loaded document is written as it was
    // read. Changes made to the model after that need a GerarXML first.
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    const QString completo = CalcularNomeArquivoCompleto(nomeArquivo, pasta);
    if (completo.isEmpty())
        return false;
    // Stored before the write, so the document keeps this name even when the write fails.
    m_nomeArq = completo;
    return motor().GravarDocumento(completo, m_xmlOriginal);
}

bool Conhecimento::GravarStream(QIODevice& destino)
{
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    const QByteArray bytes = m_xmlOriginal.toUtf8();
    // The comparison is in bytes of UTF-8, not characters, and a partial write counts as a
    // failure.
    if (destino.write(bytes) != bytes.size()) {
        motor().GerarException(QStringLiteral("Erro ao salvar.\n") + destino.errorString());
        return false;
    }
    return true;
}

void Conhecimento::Imprimir()
{
    if (motor().ExigirDACTE())
        motor().DACTE()->ImprimirDACTE(&m_modelo);
}

void Conhecimento::ImprimirPDF()
{
    if (motor().ExigirDACTE())
        motor().DACTE()->ImprimirDACTEPDF(&m_modelo);
}

void Conhecimento::EnviarEmail(const MensagemEmail& mensagem)
{
    motor().EnviarEmail(mensagem);
}

// ---------------------------------------------------------------- TConhecimentos

TConhecimentos::TConhecimentos(QObject* owner)
    : ListaDFe(motorDoDono(owner))
{
}

TConhecimentos::~TConhecimentos() = default;

void TConhecimentos::GerarCTe()
{
    for (auto& item : m_itens)
        item->GerarXML();
}

// An empty list is a failure here, with its own message, while ValidarRegrasdeNegocios accepts
// one. Every item is checked even after a bad one, and `erros` gets one line for each failure.
bool TConhecimentos::VerificarAssinatura(QString& erros)
{
    if (m_itens.empty()) {
        erros = QStringLiteral("Nenhum CTe carregado");
        return false;
    }
    QStringList textos;
    for (auto& item : m_itens)
        if (!item->VerificarAssinatura())
            textos << QStringLiteral("Erro na assinatura do Conhecimento %1: %2")
                          .arg(item->CTe().ide.nCT)
                          .arg(item->ErroValidacao());
    erros = textos.join(u'\n');
    return textos.isEmpty();
}

bool TConhecimentos::ValidarRegrasdeNegocios(QString& erros)
{
    QStringList textos;
    for (auto& item : m_itens)
        if (!item->ValidarRegrasdeNegocios())
            textos << item->ErroRegrasdeNegocios();
    erros = textos.join(u'\n');
    return textos.isEmpty();
}

bool TConhecimentos::GravarXML(const QString& caminhoNome)
{
    const QString texto = QDir::fromNativeSeparators(caminhoNome.trimmed());
    // "out/a.xml" splits into "out/" and "a.xml". Without a slash lastIndexOf gives -1 and mid(0)
    // takes the whole text as the name; with a slash at the end the name is empty, and each
    // document calculates its own.
    const qsizetype barra = texto.lastIndexOf(u'/');
    const QString pasta = barra >= 0 ? texto.left(barra + 1) : QString();
    const QString nome = texto.mid(barra + 1);
    if (!nome.isEmpty() && m_itens.size() > 1) {
        Owner().GerarException(
            QStringLiteral("Um único nome de arquivo não serve para %1 CT-e: informe só a pasta.").arg(m_itens.size()));
        return false;
    }
    // Stops at the first document that fails; the files written before it stay.
    for (auto& item : m_itens)
        if (!item->GravarXML(nome, pasta))
            return false;
    return true;
}

// Splits the text into documents and adds one item for each, returning how many. Throws on the
// first problem with the items added so far still in the list; carregarComErro removes them.
int TConhecimentos::carregar(const QString& texto, bool gerarCTe)
{
    QString resto = TDFeEngine::SemDeclaracao(texto.trimmed()).trimmed();

    const TiposDocumento* tipo = nullptr;
    // The first kind in table order whose closing tag occurs decides for the whole text, so all
    // its documents have to be of that kind. The ">" is part of the search, which keeps "</CTe>"
    // from matching "</CTeOS>".
    for (const TiposDocumento& t : tiposDocumento())
        if (resto.contains(QStringLiteral("</") + t.documento + u'>')) {
            tipo = &t;
            break;
        }
    if (!tipo) {
        // No closing tag was found. An opening tag tells a document that was cut off from a text
        // without any, and each gets its own message.
        for (const TiposDocumento& t : tiposDocumento())
            if (posicaoAbertura(resto, t.documento, 0) >= 0)
                throw EngineError(QStringLiteral("Documento incompleto: o %1 não termina no XML.").arg(t.documento));
        throw EngineError(QStringLiteral("Nenhum CT-e ou CT-e OS encontrado no XML."));
    }

    const QString fimDocumento = QStringLiteral("</") + tipo->documento + u'>';
    int adicionados = 0;
    // Each pass consumes at least one closing tag, so the text bounds the loop.
    while (!resto.isEmpty()) {
        const qsizetype fim = resto.indexOf(fimDocumento);
        if (fim < 0)
            break;
        // The cut starts right after the document's closing tag and moves past the wrapper's when
        // that comes before the next document. In "<cteProc><CTe>…</CTe>…</cteProc>" it ends after
        // "</cteProc>", so the protocol stays with its document.
        qsizetype corte = fim + fimDocumento.size();
        // A wrapper closes this document only when no other document starts
        // before it (a plain document followed by a wrapped one).
        const qsizetype proximo = posicaoAbertura(resto, tipo->documento, corte);
        for (const QString& envelope : tipo->envelopes) {
            const QString fimEnvelope = QStringLiteral("</") + envelope + u'>';
            const qsizetype pos = resto.indexOf(fimEnvelope, corte);
            if (pos >= 0 && (proximo < 0 || pos < proximo)) {
                corte = pos + fimEnvelope.size();
                break;
            }
        }
        QString documento = resto.left(corte);
        // Drops whatever stands before the first tag. There is always a "<" to find, because the
        // piece contains at least the closing tag.
        documento.remove(0, documento.indexOf(u'<'));
        // Documents joined in one text may each bring an XML declaration, so it is removed before
        // every pass and not just at the start.
        resto = TDFeEngine::SemDeclaracao(resto.mid(corte).trimmed()).trimmed();

        Conhecimento& item = Add();
        ++adicionados;
        item.lerXmlOuLancar(documento);
        if (gerarCTe)
            item.GerarXML();
    }
    // What remains has no closing tag of this kind. Throwing here, after the loop, means that a
    // cut-off last document also rejects the complete ones before it.
    if (!resto.isEmpty())
        throw EngineError(QStringLiteral("Conteúdo inesperado após o %1: documento incompleto ou de outro tipo.")
                              .arg(tipo->documento));
    return adicionados;
}

bool TConhecimentos::carregarComErro(const QString& texto, bool gerarCTe, const QString& origem,
                                     const QString& nomeArquivo)
{
    // Marks where the new items begin. Documents loaded earlier lie below this index and are
    // untouched by a failure or by the file name.
    const std::size_t antes = m_itens.size();
    try {
        carregar(texto, gerarCTe);
    } catch (const EngineError& e) {
        // All or nothing: a half-read file leaves no documents behind.
        m_itens.resize(antes);
        Owner().GerarException(origem + e.mensagem());
        return false;
    }
    // All the documents from one file receive the same name.
    if (!nomeArquivo.isEmpty())
        for (std::size_t i = antes; i < m_itens.size(); ++i)
            m_itens[i]->setNomeArq(nomeArquivo);
    return !m_itens.empty();
}

bool TConhecimentos::LoadFromString(const QString& xml, bool gerarCTe)
{
    return carregarComErro(xml, gerarCTe, QString(), QString());
}

// A stream has no file name to keep, so the items get none, and error messages carry no origin.
bool TConhecimentos::LoadFromStream(QIODevice& stream, bool gerarCTe)
{
    QString texto;
    QString erro;
    if (!LerXmlDe(stream, texto, erro)) {
        Owner().GerarException(erro);
        return false;
    }
    return LoadFromString(texto, gerarCTe);
}

bool TConhecimentos::LoadFromFile(const QString& arquivo, bool gerarCTe)
{
    const QString nome = QDir::toNativeSeparators(arquivo);
    const QString origem = QStringLiteral("Arquivo \"%1\": ").arg(nome);
    // Tested separately to give a missing file its own message instead of a reading error.
    if (!QFile::exists(arquivo)) {
        Owner().GerarException(origem + QStringLiteral("não encontrado."));
        return false;
    }
    QString texto;
    QString erro;
    if (!LerArquivoXml(arquivo, texto, erro)) {
        Owner().GerarException(origem + erro);
        return false;
    }
    return carregarComErro(texto, gerarCTe, origem, arquivo);
}

void TConhecimentos::Imprimir()
{
    // Passes null where Conhecimento::Imprimir passes its own model, since no single document is
    // chosen here.
    if (Owner().ExigirDACTE())
        Owner().DACTE()->ImprimirDACTE(nullptr);
}

void TConhecimentos::ImprimirPDF()
{
    if (Owner().ExigirDACTE())
        Owner().DACTE()->ImprimirDACTEPDF(nullptr);
}
