/*
 * Turns a command line into one run of an obrantel-cli command and its exit status. executaCli
 * finds the first argument in the static table of Comandos, reads the rest by that row's
 * declaration and calls its function; the usage texts are built from the same table. Signing,
 * verifying and validating fill a LoteCli with a factory of per-document functions and leave the
 * iteration to ExecutarDocumentos. Results go to `saida` and reasons to `erros`, and the shared
 * helpers print a reason and return its exit status together, so a refusal is one return
 * statement.
 */
#include "app/cli.h"

#include "app/climonitor.h"
#include "app/documentoscli.h"
#include "app/lotecli.h"
#include "common/arquivoduravel.h"
#include "common/func.h"
#include "common/xmlseguro.h"
#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "engine/common/configuracoes.h"
#include "engine/common/engineerror.h"
#include "engine/common/validacaoschema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

int versao(const ArgumentosCli&, QTextStream& saida, QTextStream&)
{
    saida << Func::VersaoPrograma() << "\n";
    return SaidaOk;
}

// The PFX and its password as given, read once for every document.
struct PfxLido {
    // Empty means "not read yet": assinar tests it to decide whether a worker can reuse these
    // bytes or must read the file itself.
    QByteArray pfx;
    QString senha;
};

// The password comes first and && stops there, so an unreadable password file gives one message
// and the PFX is not touched. On false the reason is already on `erros`.
bool lerPfx(const ArgumentosCli& a, PfxLido& lido, QTextStream& erros)
{
    return SenhaPfx(a.valor(QStringLiteral("--senha-arquivo")), lido.senha, erros)
           && LerArquivo(a.valor(QStringLiteral("--pfx")), lido.pfx, erros);
}

// Turns the engine's exception into a null pointer with the reason already printed. The exit
// status of Recusado is dropped here; callers test the pointer and return SaidaRecusada themselves
// without a second message.
std::unique_ptr<TCertificado> abrirPfx(const PfxLido& lido, QTextStream& erros)
{
    try {
        return TCertificado::AbrirPFX(lido.pfx, lido.senha);
    } catch (const EngineError& e) {
        Recusado(erros, e);
        return {};
    }
}

// Reads and opens in one step and keeps neither the bytes nor the password afterwards. It serves
// the certificado command and the assinar workers that find no PFX read in advance.
std::unique_ptr<TCertificado> abrirCertificado(const ArgumentosCli& a, QTextStream& erros)
{
    PfxLido lido;
    if (!lerPfx(a, lido, erros))
        return {};
    return abrirPfx(lido, erros);
}

// The certificate a document is signed with, asked for only once the
// document is known to be signable; nullptr when it cannot be opened (the
// reason on `erros`).
using CertificadoSobDemanda = std::function<const TCertificado*(QTextStream& erros)>;

// Signs one document. The checks run from the text alone (readable XML, signable root, matching
// key) before the certificate is requested, so a file that cannot be signed costs no PFX opening
// and reports its own problem. Output is written only after signing has succeeded, so a failure in
// any step leaves `destino` untouched.
int assinarUm(const QString& entrada, const QString& destino, const CertificadoSobDemanda& certificadoDe,
              QTextStream& saida, QTextStream& erros)
{
    QString texto;
    QString raiz;
    if (!LerEntradaXml(entrada, texto, erros, &raiz))
        return SaidaRecusada;
    // Null for a root element that is not in the type table, hence the null test ahead of the two
    // field tests.
    const TipoDocumentoCli* tipo = TipoPorRaiz(raiz);
    // A processed file is signed already: only what is sent gets signed.
    if (!tipo || !tipo->assinavel() || tipo->processado)
        return Recusado(erros, QStringLiteral("Elemento raiz \"%1\" não é assinável (CTe, CTeOS, MDFe, eventoCTe, "
                                              "eventoMDFe, inutCTe)")
                                   .arg(raiz));
    // Signed, a key its content does not give would reach the authority.
    if (const QString chave = ChaveQueNaoConfere(texto); !chave.isEmpty())
        return Recusado(erros, chave + QStringLiteral(" Nada foi assinado: corrija o Id ou os dados de identificação."));
    const TCertificado* certificado = certificadoDe(erros);
    // The provider has already printed why, so only the status is returned.
    if (!certificado)
        return SaidaRecusada;
    QString assinado;
    try {
        assinado = AssinaturaXml::Assinar(texto, QString::fromLatin1(tipo->documento),
                                          QString::fromLatin1(tipo->assinado), *certificado);
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
    return Entregar(assinado, destino, saida, erros);
}

// Sets up the batch in two stages: antesDoLote fills the shared PfxLido, then each call of
// novoTrabalho makes a worker with a certificate slot of its own. The lambdas hold `a` by
// reference, which is valid because ExecutarDocumentos is called while this function is still
// active.
int assinar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    // A batch checks the PFX once, up front: a wrong password is one
    // message, not one per document. Each worker opens its own copy, since
    // a certificate keeps its signing contexts.
    auto pfx = std::make_shared<PfxLido>();
    LoteCli lote;
    lote.saida = SaidaLote::MesmoNome;
    lote.paralelos = ParalelosPadrao();
    // The certificate opened here is a trial and is discarded at once; only the bytes and password
    // stay in `pfx` for the workers. Returning false means that the reason has been printed.
    lote.antesDoLote = [&](QTextStream& e) { return lerPfx(a, *pfx, e) && abrirPfx(*pfx, e) != nullptr; };
    lote.novoTrabalho = [&a, pfx]() -> TrabalhoDocumento {
        // A shared_ptr around the unique_ptr, because std::function needs a copyable callable and
        // a unique_ptr cannot be copied. All copies of one worker's lambdas then share the same
        // slot.
        auto certificado = std::make_shared<std::unique_ptr<TCertificado>>();
        const CertificadoSobDemanda certificadoDe = [&a, pfx, certificado](QTextStream& e) -> const TCertificado* {
            // Opened on the first signable document and reused for the worker's later ones. If
            // antesDoLote has not filled `pfx`, file and password are read here instead. A failed
            // opening leaves the slot null, so the next document tries again.
            if (!*certificado)
                *certificado = pfx->pfx.isEmpty() ? abrirCertificado(a, e) : abrirPfx(*pfx, e);
            return certificado->get();
        };
        return [certificadoDe](const QString& entrada, const QString& destino, QTextStream& s, QTextStream& e) {
            return assinarUm(entrada, destino, certificadoDe, s, e);
        };
    };
    return ExecutarDocumentos(a, lote, saida, erros);
}

// Checks one document and prints its signatory. There are two kinds of refusal: when
// VerificarDocumento returns false nothing has gone to `saida`, but when only the chain is
// untrusted the signatory's data is printed first and the status is still SaidaRecusada. Callers
// must therefore go by the status, not by the presence of output.
int verificarUm(const QString& entrada, const QString& arquivoCA, QTextStream& saida, QTextStream& erros)
{
    QString texto;
    QString raiz;
    if (!LerEntradaXml(entrada, texto, erros, &raiz))
        return SaidaRecusada;
    const TipoDocumentoCli* tipo = TipoPorRaiz(raiz);
    // Unlike assinarUm, this accepts processed files: they carry a signed document inside, and
    // their protocol is reported below.
    if (!tipo || !tipo->assinavel())
        return Recusado(erros, QStringLiteral("Elemento raiz \"%1\" não traz documento assinado").arg(raiz));
    VerificacaoDocumento v;
    QString erro;
    if (!AssinaturaXml::VerificarDocumento(texto, v, erro, arquivoCA))
        return Recusado(erros, erro);
    const auto data = [](const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); };
    saida << "Signatário: " << v.signatario.SubjectName << "\n"
          << "CNPJ: " << (v.signatario.CNPJ.isEmpty() ? QStringLiteral("(não informado)") : v.signatario.CNPJ) << "\n"
          << "Validade: " << data(v.signatario.DataInicioValidade) << " a " << data(v.signatario.DataVenc) << "\n"
          << "Emissor: " << v.signatario.IssuerName << "\n";
    if (!v.protocolo.isEmpty())
        saida << "Protocolo: " << v.protocolo << " (confere com o documento)\n";
    // A valid signature by a key nobody vouches for proves nothing about
    // who signed: it is refused, with the way to trust a private CA.
    if (!v.cadeiaNaoConfiavel.isEmpty())
        return Recusado(erros, QStringLiteral("Assinatura íntegra, mas o certificado do signatário não é confiável: "
                                              "%1. Se a autoridade certificadora for confiável, informe-a com "
                                              "--ca ARQ.pem.")
                                   .arg(v.cadeiaNaoConfiavel));
    saida << "Cadeia: confiável\n"
          << "Assinatura válida\n";
    return SaidaOk;
}

// Workers keep no state between documents; the extra CA path is looked up again for each one. The
// destination parameter is unnamed because verifying writes no file.
int verificar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    LoteCli lote;
    lote.paralelos = ParalelosPadrao();
    lote.novoTrabalho = [&a]() -> TrabalhoDocumento {
        return [&a](const QString& entrada, const QString&, QTextStream& s, QTextStream& e) {
            return verificarUm(entrada, a.valor(QStringLiteral("--ca")), s, e);
        };
    };
    return ExecutarDocumentos(a, lote, saida, erros);
}

// Validates one document against the schema folder chosen for its root element. An empty `schemas`
// (no --schemas given) is passed on as it is, and PastaSchemasPacote settles the folder.
int validarUm(const QString& entrada, const QString& schemas, QTextStream& saida, QTextStream& erros)
{
    QString texto;
    if (!LerEntradaXml(entrada, texto, erros))
        return SaidaRecusada;
    // The folder given (or its package subfolder), else the package beside the program.
    const QString pasta = TArquivosConf::PastaSchemasPacote(schemas, ValidacaoSchema::PacotePorRaiz(texto));
    QString erro;
    // Failure arrives in two ways, a false return with the text in `erro` or an EngineError, and
    // both must end as a refusal of this document.
    try {
        if (!ValidacaoSchema::ValidarPorRaiz(texto, pasta, erro))
            return Recusado(erros, erro);
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
    saida << "XML válido\n";
    // Here a key that disagrees with the content is only a warning and the status stays SaidaOk,
    // since the schemas did accept the file. assinarUm refuses the same document.
    if (const QString chave = ChaveQueNaoConfere(texto); !chave.isEmpty())
        erros << QStringLiteral("Aviso: ") << chave << "\n";
    return SaidaOk;
}

int validar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    LoteCli lote;
    lote.paralelos = ParalelosPadrao();
    lote.novoTrabalho = [&a]() -> TrabalhoDocumento {
        return [&a](const QString& entrada, const QString&, QTextStream& s, QTextStream& e) {
            return validarUm(entrada, a.valor(QStringLiteral("--schemas")), s, e);
        };
    };
    return ExecutarDocumentos(a, lote, saida, erros);
}

// Prints one "label: value" line per field, with dates in ISO format, unlike the dd/MM/yyyy of
// verificarUm. It takes no document, so it opens the certificate directly instead of going through
// a batch.
int certificado(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    const auto cert = abrirCertificado(a, erros);
    if (!cert)
        return SaidaRecusada;
    const TDadosCertificado& d = cert->Dados();
    const auto data = [](const QDateTime& t) { return t.toString(Qt::ISODate); };
    saida << "NumeroSerie: " << d.NumeroSerie << "\n"
          << "ThumbPrint: " << d.ThumbPrint << "\n"
          << "SubjectName: " << d.SubjectName << "\n"
          << "RazaoSocial: " << d.RazaoSocial << "\n"
          << "CNPJ: " << d.CNPJ << "\n"
          << "ValidoDesde: " << data(d.DataInicioValidade) << "\n"
          << "DataVenc: " << data(d.DataVenc) << "\n"
          << "IssuerName: " << d.IssuerName << "\n"
          << "Certificadora: " << d.Certificadora << "\n"
          << "Tipo: A" << d.Tipo << "\n";
    return SaidaOk;
}

using ExecucaoCli = int (*)(const ArgumentosCli&, QTextStream&, QTextStream&);

// One row of the command table. `executar` and `pesado` are filled together by the PESADO and LEVE
// macros, so a null function occurs only in a row marked heavy.
struct ComandoCli {
    QString nome;
    DeclaracaoCli declaracao;
    QString descricao; // usage lines after the syntax
    ExecucaoCli executar; // none in the light program for a heavy command
    bool pesado;
};

// A heavy command needs the database, HTTP or printing. The light program
// links none of them: there such a command is only named, with its options
// for the usage text, and main() hands it to obrantel-cli-completo. This
// table is the one place that says which command is which.
#ifdef OBRANTEL_CLI_LEVE
#define PESADO(executar) nullptr, true
#else
// Expands to two initializers, for `executar` and `pesado`, so those fields must remain the last
// two of ComandoCli and in that order. The light variant ignores its argument, so the function is
// never referenced and need not be linked.
#define PESADO(executar) executar, true
#endif
// The same in both programs: a light command's function must link without the database, HTTP or
// printing.
#define LEVE(executar) executar, false

// Differs from opcional in the third field, which is true here. `faltando` lets an option bring
// its own message, such as "Informe --modelo cte, cteos ou mdfe."; left out, it is an empty
// string.
OpcaoCli obrigatoria(const QString& nome, const QString& valor, const QString& faltando = {})
{
    return {nome, valor, true, false, faltando};
}

// Without `valor` the option is declared as a bare switch, as --demo and --uma-vez are.
OpcaoCli opcional(const QString& nome, const QString& valor = {})
{
    return {nome, valor, false, false, {}};
}

// Certificate, state, environment, service table, extra CA and schema folder.
const GrupoOpcoesCli OpcoesServico = {
    QStringLiteral("<serviço>"),
    {obrigatoria(QStringLiteral("--uf"), QStringLiteral("UF")),
     obrigatoria(QStringLiteral("--ambiente"), QStringLiteral("1|2")),
     obrigatoria(QStringLiteral("--pfx"), QStringLiteral("ARQ.pfx")),
     opcional(QStringLiteral("--senha-arquivo"), QStringLiteral("ARQ")),
     opcional(QStringLiteral("--servicos"), QStringLiteral("ARQ.ini")),
     opcional(QStringLiteral("--ca"), QStringLiteral("ARQ.pem")),
     opcional(QStringLiteral("--schemas"), QStringLiteral("PASTA"))}};

// This constant and the two below are copied into the table when Comandos is first called, while
// OpcoesServico is referred to by address. Comandos must therefore not be called during static
// initialization, before they are constructed.
const OpcaoCli Pasta = opcional(QStringLiteral("--pasta"), QStringLiteral("PASTA"));
const QString Chave = QStringLiteral("CHAVE");
const QString SemChave = QStringLiteral("Informe a chave de acesso.");

// The table is built once, on the first call, and never changes, so pointers to its rows stay
// valid until the program ends. Row order is the order of the usage text.
const std::vector<ComandoCli>& Comandos()
{
    // Decodes the literals as UTF-8, which keeps the accents of the messages intact.
    const auto q = [](const char* texto) { return QString::fromUtf8(texto); };
    // In a declaration the braces hold the positional argument, the message for its absence, the
    // command's own options, the shared option group and whether several files are accepted.
    // Trailing parts left out keep their defaults, so a command without a group that accepts
    // several files must write nullptr before true. A line break inside a description is indented
    // by usoCompleto.
    static const std::vector<ComandoCli> comandos = {
        {q("versao"), {}, q("mostra a versão do programa"), LEVE(versao)},
        {q("criar-banco"),
         {q("CAMINHO.fdb"), q("Informe o caminho do banco a criar."), {opcional(q("--demo"))}},
         q("cria um banco novo com a estrutura completa (motor embarcado);\n"
           "--demo inclui a empresa, o usuário e as tabelas de demonstração"),
         PESADO(executaCriarBanco)},
        {q("regerar"),
         {q("ENTRADA.xml"), q("Informe o arquivo XML de entrada."), {opcional(q("-o"), q("SAIDA.xml"))}, nullptr, true},
         q("lê um CT-e, CT-e OS ou MDF-e (com ou sem protocolo) e o grava de novo"), LEVE(executaRegerar)},
        {q("assinar"),
         {q("ENTRADA.xml"),
          q("Informe --pfx ARQ.pfx e os arquivos XML (ou uma pasta)."),
          {obrigatoria(q("--pfx"), q("ARQ.pfx"), q("Informe --pfx ARQ.pfx e os arquivos XML (ou uma pasta).")),
           opcional(q("--senha-arquivo"), q("ARQ")), opcional(q("-o"), q("SAIDA.xml"))},
          nullptr, true},
         q("assina CTe, CTeOS, MDFe, eventoCTe, eventoMDFe ou inutCTe"),
         LEVE(assinar)},
        {q("verificar"),
         {q("ARQ.xml"), q("Informe os arquivos XML (ou uma pasta)."), {opcional(q("--ca"), q("ARQ.pem"))}, nullptr, true},
         q("confere a assinatura (e o protocolo) do documento e mostra o signatário;\n"
           "--ca acrescenta uma autoridade certificadora confiável às do sistema"),
         LEVE(verificar)},
        {q("validar"),
         {q("ARQ.xml"), q("Informe os arquivos XML (ou uma pasta)."), {opcional(q("--schemas"), q("PASTA"))}, nullptr,
          true},
         q("valida pelos Schemas (documento e modal, evento e detalhe)"), LEVE(validar)},
        {q("certificado"),
         {{}, {}, {obrigatoria(q("--pfx"), q("ARQ.pfx"), q("Informe somente --pfx ARQ.pfx.")),
                   opcional(q("--senha-arquivo"), q("ARQ"))}},
         q("mostra os dados do certificado"), LEVE(certificado)},
        {q("status"),
         {{}, {}, {obrigatoria(q("--modelo"), q("cte|cteos|mdfe"), q("Informe --modelo cte, cteos ou mdfe.")),
                   opcional(q("--versao"), q("3.00|4.00"))}, &OpcoesServico},
         q("consulta o status do serviço da SEFAZ (cStat e xMotivo)"), PESADO(executaStatus)},
        {q("enviar"), {q("ARQ.xml"), q("Informe o arquivo XML a enviar."), {Pasta}, &OpcoesServico},
         q("assina, valida e envia um CT-e, CT-e OS ou MDF-e"), PESADO(executaEnviar)},
        {q("consultar"), {Chave, SemChave, {Pasta}, &OpcoesServico},
         q("consulta a situação do CT-e, CT-e OS ou MDF-e na SEFAZ;\n"
           "o arquivo da chave na pasta, se houver, é atualizado"),
         PESADO(executaConsultar)},
        {q("cancelar"),
         {Chave, SemChave,
          {obrigatoria(q("--protocolo"), q("N")), obrigatoria(q("--justificativa"), q("TEXTO")), Pasta},
          &OpcoesServico},
         q("cancela o CT-e, CT-e OS ou MDF-e por evento"), PESADO(executaCancelar)},
        {q("carta-correcao"),
         {Chave, SemChave,
          {obrigatoria(q("--grupo"), q("G")), obrigatoria(q("--campo"), q("C")), obrigatoria(q("--valor"), q("V")),
           opcional(q("--item"), q("N")), opcional(q("--sequencia"), q("N")), Pasta},
          &OpcoesServico},
         q("envia uma carta de correção do CT-e"), PESADO(executaCartaCorrecao)},
        {q("inutilizar"),
         {{}, {},
          {obrigatoria(q("--modelo"), q("57|67")), obrigatoria(q("--serie"), q("S")), obrigatoria(q("--inicio"), q("N")),
           obrigatoria(q("--fim"), q("N")), obrigatoria(q("--ano"), q("AA")),
           obrigatoria(q("--justificativa"), q("TEXTO")), opcional(q("--cnpj"), q("CNPJ")), Pasta},
          &OpcoesServico},
         q("inutiliza uma faixa de números (sem --cnpj, o do certificado)"), PESADO(executaInutilizar)},
        {q("encerrar"),
         {Chave, SemChave,
          {obrigatoria(q("--protocolo"), q("N")), obrigatoria(q("--municipio"), q("IBGE")),
           opcional(q("--data"), q("AAAA-MM-DD")), opcional(q("--terceiro"), q("sim|nao")), Pasta},
          &OpcoesServico},
         q("encerra o MDF-e na UF e município de encerramento (--uf)"), PESADO(executaEncerrar)},
        {q("incluir-condutor"),
         {Chave, SemChave,
          {obrigatoria(q("--nome"), q("NOME")), obrigatoria(q("--cpf"), q("CPF")), opcional(q("--sequencia"), q("N")),
           Pasta},
          &OpcoesServico},
         q("inclui um condutor no MDF-e"), PESADO(executaIncluirCondutor)},
        {q("enviar-mdfe"),
         {{}, {},
          {obrigatoria(q("--codigo"), q("N"), q("Informe --codigo N, o código do MDF-e.")), opcional(q("--empresa"), q("N")),
           opcional(q("--servicos"), q("ARQ.ini")), opcional(q("--ca"), q("ARQ.pem")), opcional(q("--schemas"), q("PASTA"))}},
         q("envia o MDF-e gravado no banco de trelvandoso.ini (empresa 1 sem --empresa),\n"
           "grava o retorno no banco e o DAMDFE em PDF"),
         PESADO(executaEnviarMDFe)},
        {q("nao-encerrados"), {{}, {}, {obrigatoria(q("--cnpj"), q("CNPJ")), Pasta}, &OpcoesServico},
         q("lista os MDF-e autorizados e ainda não encerrados do CNPJ"), PESADO(executaNaoEncerrados)},
        {q("imprimir"),
         {q("ARQ.xml"),
          q("Informe o arquivo XML a imprimir."),
          {obrigatoria(q("-o"), q("SAIDA.pdf"), q("Informe o PDF de saída com -o SAIDA.pdf.")),
           opcional(q("--evento"), q("EVENTO.xml")), opcional(q("--paisagem")), opcional(q("--cancelada"))},
          nullptr, true},
         q("DACTE, DAMDFE ou a impressão do evento (procEventoCTe/procEventoMDFe) em PDF"), PESADO(executaImprimir)},
        {q("monitorar"),
         {q("PASTA"), q("Informe a pasta a monitorar."), {opcional(q("--intervalo"), q("MS")), opcional(q("--uma-vez"))},
          &OpcoesServico},
         q("processa os documentos e pedidos deixados em PASTA/entrada (docs/monitor.md);\n"
           "--uma-vez processa o que está lá e termina"),
         PESADO(executaMonitorar)},
    };
    return comandos;
}

#undef PESADO
#undef LEVE

// Exact, case-sensitive match. The pointer leads into the static table and must not be deleted;
// null means there is no such command.
const ComandoCli* procurarComando(const QString& nome)
{
    for (const ComandoCli& c : Comandos())
        if (c.nome == nome)
            return &c;
    return nullptr;
}

QString linhaDeUso(const ComandoCli& c)
{
    const QString sintaxe = SintaxeCli(c.declaracao);
    return sintaxe.isEmpty() ? c.nome : c.nome + u' ' + sintaxe;
}

// The usage of every command, from the table.
QString usoCompleto()
{
    constexpr int Coluna = 33;
    const QString margem(Coluna, u' ');
    QString uso = QStringLiteral("Uso: obrantel-cli <comando> [opções]\nComandos:\n");
    for (const ComandoCli& c : Comandos()) {
        const QString linha = QStringLiteral("  ") + linhaDeUso(c);
        // A short line is padded to the description column and a long one gets a line of its own,
        // with the description below it. With Coluna at 33, a line of 31 characters is padded with
        // two spaces, while one of 32 already breaks; this keeps at least two spaces between the
        // columns.
        uso += linha.size() < Coluna - 1 ? linha.leftJustified(Coluna) : linha + u'\n' + margem;
        // Works on a copy, because replace changes the string in place and the table is const.
        uso += QString(c.descricao).replace(u'\n', u'\n' + margem) + u'\n';
    }
    uso += OpcoesServico.titulo + QStringLiteral(": ") + SintaxeOpcoes(OpcoesServico.opcoes) + u'\n';
    uso += QStringLiteral(
        "assinar, verificar, validar, regerar e imprimir aceitam vários arquivos ou pastas (os *.xml de cada uma):\n"
        "uma linha OK ou ERRO por documento, na ordem, e o resumo; -o é então a pasta de saída.\n"
        "--pasta: onde o arquivo processado é gravado; sem ela, a pasta atual.\n"
        "Saída dos comandos de serviço: cStat, xMotivo, Protocolo e Arquivo; estado 0 só quando a SEFAZ aceitou,\n"
        "1 quando recusou ou falhou (motivo na saída de erros), 2 para uso incorreto.\n"
        "A senha do SYSDBA vem da variável de ambiente OBRANTEL_SYSDBA_PASSWORD.\n"
        "A senha do PFX vem de --senha-arquivo (primeira linha) ou da variável OBRANTEL_SENHA_PFX;\n"
        "ela nunca é aceita na linha de comando.\n");
    return uso;
}

} // namespace

// Builds the usage of one command: its syntax line, then the options of its shared group if it has
// one, then the batch notes if it accepts several files.
QString UsoDoComando(const QString& comando)
{
    const ComandoCli* c = procurarComando(comando);
    if (!c)
        return {};
    QString uso = QStringLiteral("Uso: obrantel-cli ") + linhaDeUso(*c) + u'\n';
    if (c->declaracao.grupo)
        uso += c->declaracao.grupo->titulo + QStringLiteral(": ") + SintaxeOpcoes(c->declaracao.grupo->opcoes) + u'\n';
    if (c->declaracao.varios) {
        const auto& o = c->declaracao.opcoes;
        // The batch notes depend on whether the command writes files: assinar, regerar and
        // imprimir declare -o, verificar and validar do not.
        uso += UsoLote(std::any_of(o.begin(), o.end(), [](const OpcaoCli& x) { return x.nome == QLatin1String("-o"); }));
    }
    return uso;
}

// False for an unknown name too, so the caller keeps it and executaCli reports it with the full
// usage.
bool ComandoPesado(const QString& comando)
{
    const ComandoCli* c = procurarComando(comando);
    return c && c->pesado;
}

// Finds, reads and runs one command. In the light program a heavy command must be handed over
// beforehand, by ComandoPesado, because `executar` is called here without a null test.
int executaCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros)
{
    const ComandoCli* comando = argumentos.isEmpty() ? nullptr : procurarComando(argumentos.first());
    if (!comando) {
        // value(0) yields an empty string for an empty list, where first() would not be allowed.
        const QString primeiro = argumentos.value(0);
        // Three cases: no argument at all, an option where the command belongs ("--pfx" first) and
        // a name not in the table ("assina"). All of them show the full usage, since no command is
        // known whose own usage could be shown.
        erros << (argumentos.isEmpty()           ? QStringLiteral("Informe um comando.")
                  : primeiro.startsWith(u'-') ? OpcaoDesconhecida(primeiro)
                                              : QStringLiteral("Comando desconhecido: %1").arg(primeiro))
              << "\n\n"
              << usoCompleto();
        return SaidaUsoIncorreto;
    }
    ArgumentosCli lidos;
    // mid(1) drops the command name. An empty result means the arguments satisfied the
    // declaration; otherwise it is the message for the user and the command does not run.
    const QString problema = LerArgumentosCli(comando->declaracao, argumentos.mid(1), lidos);
    const int codigo = problema.isEmpty() ? comando->executar(lidos, saida, erros) : UsoIncorreto(erros, problema);
    // Tested on the final status, so the command's usage also follows when the command itself
    // rejects a value through UsoIncorreto, not only when reading the arguments failed.
    if (codigo == SaidaUsoIncorreto)
        erros << UsoDoComando(comando->nome) << "(obrantel-cli sem argumentos mostra o uso completo)\n";
    return codigo;
}

int UsoIncorreto(QTextStream& erros, const QString& motivo)
{
    erros << motivo << "\n";
    return SaidaUsoIncorreto;
}

// The fixed return value lets callers write "return Recusado(...)".
int Recusado(QTextStream& erros, const QString& motivo)
{
    erros << motivo << "\n";
    return SaidaRecusada;
}

int Recusado(QTextStream& erros, const EngineError& erro)
{
    erros << erro.mensagem() << "\n";
    const QString detalhes = erro.detalhes();
    if (!detalhes.isEmpty())
        erros << detalhes << "\n";
    return SaidaRecusada;
}

// Opened without text translation, so the bytes arrive unchanged, including any carriage returns
// that SenhaPfx strips. When the file cannot be opened `conteudo` keeps its former value.
bool LerArquivo(const QString& caminho, QByteArray& conteudo, QTextStream& erros)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        erros << "Não foi possível ler " << caminho << ": " << f.errorString() << "\n";
        return false;
    }
    conteudo = f.readAll();
    return true;
}

// Reading and parsing share `erro`, and `doc` stays null if either fails, so one message below
// covers both. `texto` may already be filled when parsing fails, so it counts only when the result
// is true; `raiz` is written only on success.
bool LerEntradaXml(const QString& caminho, QString& texto, QTextStream& erros, QString* raiz)
{
    QString erro;
    DocXml doc;
    if (LerArquivoXml(caminho, texto, erro)) {
        // Parsed from the decoded text encoded again as UTF-8. The tree serves only to prove the
        // text well-formed and to name the root; callers receive the text, not the tree.
        doc = LerXmlSeguro(texto.toUtf8(), erro);
        if (!doc)
            erro = QStringLiteral("O arquivo não é um XML válido%1. Corrija-o ou gere-o de novo.").arg(erro);
    }
    if (!doc) {
        erros << QDir::toNativeSeparators(caminho) << ": " << erro << "\n";
        return false;
    }
    if (raiz)
        *raiz = NomeDaRaiz(doc.get());
    return true;
}

// Text sent to `saida` gets a final line break, while a file receives exactly the UTF-8 bytes of
// `texto`, which matters for a signed document.
int Entregar(const QString& texto, const QString& caminho, QTextStream& saida, QTextStream& erros)
{
    if (caminho.isEmpty()) {
        saida << texto << "\n";
        return SaidaOk;
    }
    QString erro;
    return ArquivoDuravel::Gravar(caminho, texto.toUtf8(), erro) ? SaidaOk : Recusado(erros, erro);
}

// Fails only when a password file was named and cannot be read. Without one the environment
// variable is taken, and if that is unset the password is empty and the result still true; opening
// the PFX then decides.
bool SenhaPfx(const QString& arquivoSenha, QString& senha, QTextStream& erros)
{
    if (arquivoSenha.isEmpty()) {
        senha = qEnvironmentVariable("OBRANTEL_SENHA_PFX");
        return true;
    }
    QByteArray bytes;
    if (!LerArquivo(arquivoSenha, bytes, erros))
        return false;
    // Takes the first line, or the whole file when it has no line break. For "abc\r\nxyz" the
    // break is at index 4, left(4) gives "abc\r" and the chop below leaves "abc". Spaces are kept,
    // as they may belong to the password.
    const qsizetype fim = bytes.indexOf('\n');
    senha = QString::fromUtf8(fim < 0 ? bytes : bytes.left(fim));
    if (senha.endsWith(u'\r'))
        senha.chop(1);
    // Overwrites the file's raw bytes before this buffer is released; the decoded password lives
    // on in `senha`, which belongs to the caller.
    bytes.fill('\0');
    return true;
}

