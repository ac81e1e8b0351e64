#include "app/cli.h"

#include "data/criacaobanco.h"
#include "data/dataerror.h"
#include "common/func.h"
#include "engine/mdfe/mdfexmlreader.h"
#include "engine/mdfe/mdfexmlwriter.h"
#include "engine/cte/regerar.h"

#include "engine/common/assinaturaxml.h"
#include "engine/common/certificado.h"
#include "engine/common/engineerror.h"
#include "engine/common/tiposdocumento.h"
#include "engine/common/validacaoschema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace {

const char* const Uso =
    "Uso: obrantel-cli <comando> [opções]\n"
    "Comandos:\n"
    "  versao                         mostra a versão do programa\n"
    "  criar-banco CAMINHO.fdb [--demo]\n"
    "                                 cria um banco novo com a estrutura completa (motor embarcado);\n"
    "                                 --demo inclui a empresa, o usuário e as tabelas de demonstração\n"
    "  regerar ENTRADA.xml [-o SAIDA.xml]\n"
    "                                 lê um CT-e, CT-e OS ou MDF-e (com ou sem protocolo) e o grava de novo\n"
    "  assinar --pfx ARQ.pfx [--senha-arquivo ARQ] ENTRADA.xml [-o SAIDA.xml]\n"
    "                                 assina CTe, CTeOS, MDFe, eventoCTe, eventoMDFe ou inutCTe\n"
    "  verificar ARQ.xml              confere a assinatura do documento\n"
    "  validar [--schemas PASTA] ARQ.xml\n"
    "                                 valida pelos Schemas (documento e modal, evento e detalhe)\n"
    "  certificado --pfx ARQ.pfx [--senha-arquivo ARQ]\n"
    "                                 mostra os dados do certificado\n"
    "  status --modelo cte|cteos|mdfe --uf UF --ambiente 1|2 --pfx ARQ.pfx [--senha-arquivo ARQ]\n"
    "         [--servicos ARQ.ini] [--ca ARQ.pem] [--schemas PASTA] [--versao 3.00|4.00]\n"
    "                                 consulta o status do serviço da SEFAZ (cStat e xMotivo)\n"
    "Comandos de documento (todos com --uf, --ambiente, --pfx, [--senha-arquivo], [--servicos], [--ca],\n"
    "[--schemas] e [--pasta PASTA], onde o arquivo processado é gravado; sem ela, a pasta atual):\n"
    "  enviar ARQ.xml                 assina, valida e envia um CT-e, CT-e OS ou MDF-e\n"
    "  consultar CHAVE                consulta a situação do CT-e, CT-e OS ou MDF-e na SEFAZ;\n"
    "                                 o arquivo da chave na pasta, se houver, é atualizado\n"
    "  cancelar CHAVE --protocolo N --justificativa TEXTO\n"
    "                                 cancela o CT-e, CT-e OS ou MDF-e por evento\n"
    "  carta-correcao CHAVE --grupo G --campo C --valor V [--item N] [--sequencia N]\n"
    "                                 envia uma carta de correção do CT-e\n"
    "  inutilizar --modelo 57|67 --serie S --inicio N --fim N --ano AA --justificativa TEXTO [--cnpj CNPJ]\n"
    "                                 inutiliza uma faixa de números (sem --cnpj, o do certificado)\n"
    "  encerrar CHAVE --protocolo N --uf UF --municipio IBGE [--data AAAA-MM-DD] [--terceiro sim|nao]\n"
    "                                 encerra o MDF-e na UF e município de encerramento (--uf)\n"
    "  incluir-condutor CHAVE --nome NOME --cpf CPF [--sequencia N]\n"
    "                                 inclui um condutor no MDF-e\n"
    "  nao-encerrados --cnpj CNPJ     lista os MDF-e autorizados e ainda não encerrados do CNPJ\n"
    "  imprimir ARQ.xml -o SAIDA.pdf [--evento EVENTO.xml] [--paisagem] [--cancelada]\n"
    "                                 DACTE, DAMDFE ou a impressão do evento (procEvento) em PDF\n"
    "Saída: cStat, xMotivo, Protocolo e Arquivo; estado 0 só quando a SEFAZ aceitou,\n"
    "1 quando recusou ou falhou (motivo na saída de erros), 2 para uso incorreto.\n"
    "A senha do SYSDBA vem da variável de ambiente OBRANTEL_SYSDBA_PASSWORD.\n"
    "A senha do PFX vem de --senha-arquivo (primeira linha) ou da variável OBRANTEL_SENHA_PFX;\n"
    "ela nunca é aceita na linha de comando.\n";

int usoIncorreto(QTextStream& erros, const QString& motivo)
{
    erros << motivo << "\n\n" << Uso;
    return SaidaUsoIncorreto;
}

int criarBanco(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    QString caminho;
    bool demo = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (a.startsWith(u'-'))
            return usoIncorreto(erros, QStringLiteral("Opção desconhecida: %1").arg(a));
        else if (caminho.isEmpty())
            caminho = a;
        else
            return usoIncorreto(erros, QStringLiteral("Informe um único caminho de banco."));
    }
    if (caminho.isEmpty())
        return usoIncorreto(erros, QStringLiteral("Informe o caminho do banco a criar."));

    ConexaoBanco conexao;
    conexao.caminhoBanco = caminho;
    conexao.senha = qEnvironmentVariable("OBRANTEL_SYSDBA_PASSWORD");
    try {
        CriacaoBanco::criaBanco(conexao, demo);
    } catch (const DataError& e) {
        erros << e.mensagem() << "\n";
        return SaidaRecusada;
    }
    saida << "Banco criado: " << caminho << (demo ? " (com dados de demonstração)" : "") << "\n";
    return SaidaOk;
}

// A signed kind of document by root element; processed files carry the
// signed document inside.
const TipoDocumentoDFe* porRaiz(const QString& raiz, bool incluirProcessados)
{
    const TipoDocumentoDFe* tipo = TiposDFe::PorRaiz(raiz);
    if (!tipo || !*tipo->assinado || (tipo->processado && !incluirProcessados))
        return nullptr;
    return tipo;
}

bool lerArquivo(const QString& caminho, QByteArray& conteudo, QTextStream& erros)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        erros << "Não foi possível ler " << caminho << ": " << f.errorString() << "\n";
        return false;
    }
    conteudo = f.readAll();
    return true;
}

// Text of a file, UTF-8 with any byte-order mark dropped.
QString textoXml(const QByteArray& bytes)
{
    QString texto = QString::fromUtf8(bytes);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

// Writes `texto` to `caminho`, or to standard output when no path is given.
int entregar(const QString& texto, const QString& caminho, QTextStream& saida, QTextStream& erros)
{
    if (caminho.isEmpty()) {
        saida << texto << "\n";
        return SaidaOk;
    }
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto.toUtf8()) < 0) {
        erros << "Não foi possível gravar " << caminho << ": " << f.errorString() << "\n";
        return SaidaRecusada;
    }
    return SaidaOk;
}

struct OpcoesPfx {
    QString pfx;
    QString arquivoSenha;
    QString saida;
    QString schemas;
    QStringList posicionais;
};

// Parses the shared options; an error message when the usage is wrong.
QString lerOpcoes(const QStringList& args, OpcoesPfx& o, const QStringList& aceitas)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a.startsWith(u'-') && a.size() > 1) {
            if (!aceitas.contains(a)) {
                if (a == QLatin1String("--senha"))
                    return QStringLiteral("A senha não é aceita na linha de comando: use --senha-arquivo ou "
                                          "OBRANTEL_SENHA_PFX.");
                return QStringLiteral("Opção desconhecida: %1").arg(a);
            }
            if (i + 1 >= args.size())
                return QStringLiteral("A opção %1 precisa de um valor.").arg(a);
            const QString valor = args.at(++i);
            if (a == QLatin1String("--pfx"))
                o.pfx = valor;
            else if (a == QLatin1String("--senha-arquivo"))
                o.arquivoSenha = valor;
            else if (a == QLatin1String("-o"))
                o.saida = valor;
            else if (a == QLatin1String("--schemas"))
                o.schemas = valor;
        } else {
            o.posicionais << a;
        }
    }
    return {};
}

bool senhaPfx(const OpcoesPfx& o, QString& senha, QTextStream& erros)
{
    return SenhaPfx(o.arquivoSenha, senha, erros);
}

} // namespace

QString ElementoRaiz(const QByteArray& xml)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.name().toString();
    return {};
}

bool SenhaPfx(const QString& arquivoSenha, QString& senha, QTextStream& erros)
{
    if (arquivoSenha.isEmpty()) {
        senha = qEnvironmentVariable("OBRANTEL_SENHA_PFX");
        return true;
    }
    QByteArray bytes;
    if (!lerArquivo(arquivoSenha, bytes, erros))
        return false;
    const qsizetype fim = bytes.indexOf('\n');
    senha = QString::fromUtf8(fim < 0 ? bytes : bytes.left(fim));
    if (senha.endsWith(u'\r'))
        senha.chop(1);
    bytes.fill('\0');
    return true;
}

namespace {

std::unique_ptr<TCertificado> abrirCertificado(const OpcoesPfx& o, QTextStream& erros)
{
    QString senha;
    QByteArray pfx;
    if (!senhaPfx(o, senha, erros) || !lerArquivo(o.pfx, pfx, erros))
        return {};
    try {
        return TCertificado::AbrirPFX(pfx, senha);
    } catch (const EngineError& e) {
        erros << e.mensagem() << "\n";
        return {};
    }
}

int assinar(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    OpcoesPfx o;
    const QString problema =
        lerOpcoes(args, o, {QStringLiteral("--pfx"), QStringLiteral("--senha-arquivo"), QStringLiteral("-o")});
    if (!problema.isEmpty())
        return usoIncorreto(erros, problema);
    if (o.pfx.isEmpty() || o.posicionais.size() != 1)
        return usoIncorreto(erros, QStringLiteral("Informe --pfx ARQ.pfx e um único arquivo XML."));

    QByteArray bytes;
    if (!lerArquivo(o.posicionais.first(), bytes, erros))
        return SaidaRecusada;
    const QString raiz = ElementoRaiz(bytes);
    const TipoDocumentoDFe* alvo = porRaiz(raiz, false);
    if (!alvo) {
        erros << "Elemento raiz \"" << raiz
              << "\" não é assinável (CTe, CTeOS, GTVe, CTeSimp, MDFe, eventoCTe, eventoMDFe, inutCTe)\n";
        return SaidaRecusada;
    }
    const auto certificado = abrirCertificado(o, erros);
    if (!certificado)
        return SaidaRecusada;
    QString assinado;
    try {
        assinado = AssinaturaXml::Assinar(textoXml(bytes), QString::fromLatin1(alvo->documento),
                                          QString::fromLatin1(alvo->assinado), *certificado);
    } catch (const EngineError& e) {
        erros << e.mensagem() << "\n";
        return SaidaRecusada;
    }
    return entregar(assinado, o.saida, saida, erros);
}

int verificar(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    if (args.size() != 1 || args.first().startsWith(u'-'))
        return usoIncorreto(erros, QStringLiteral("Informe um único arquivo XML."));
    QByteArray bytes;
    if (!lerArquivo(args.first(), bytes, erros))
        return SaidaRecusada;
    const QString raiz = ElementoRaiz(bytes);
    const TipoDocumentoDFe* alvo = porRaiz(raiz, true);
    if (!alvo) {
        erros << "Elemento raiz \"" << raiz << "\" não traz documento assinado\n";
        return SaidaRecusada;
    }
    QString erro;
    if (!AssinaturaXml::Verificar(textoXml(bytes), QString::fromLatin1(alvo->assinado), erro)) {
        erros << erro << "\n";
        return SaidaRecusada;
    }
    saida << "Assinatura válida\n";
    return SaidaOk;
}

QString pastaSchemas(const QString& informada, const QByteArray& xml)
{
    const TipoDocumentoDFe* tipo = TiposDFe::PorRaiz(ElementoRaiz(xml));
    return PastaSchemas(informada, tipo ? tipo->familia == FamiliaDFe::MDFe
                                        : xml.contains("http://www.portalfiscal.inf.br/mdfe"));
}

} // namespace

QString PastaSchemas(const QString& informada, bool mdfe)
{
    const QString sub = TiposDFe::PastaSchemas(mdfe ? FamiliaDFe::MDFe : FamiliaDFe::CTe);
    QString base = informada;
    if (base.isEmpty()) {
        // Beside the program as installed; a build tree uses the schema
        // folder it was configured with.
        base = QCoreApplication::applicationDirPath();
        if (!QDir(base).exists(sub))
            base = QStringLiteral(OBRANTEL_SCHEMAS_DIR);
    }
    const QDir dir(base);
    return dir.exists(sub) ? dir.filePath(sub) : base;
}

namespace {

int validar(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    OpcoesPfx o;
    const QString problema = lerOpcoes(args, o, {QStringLiteral("--schemas")});
    if (!problema.isEmpty())
        return usoIncorreto(erros, problema);
    if (o.posicionais.size() != 1)
        return usoIncorreto(erros, QStringLiteral("Informe um único arquivo XML."));
    QByteArray bytes;
    if (!lerArquivo(o.posicionais.first(), bytes, erros))
        return SaidaRecusada;
    QString erro;
    try {
        if (!ValidacaoSchema::ValidarPorRaiz(textoXml(bytes), pastaSchemas(o.schemas, bytes), erro)) {
            erros << erro << "\n";
            return SaidaRecusada;
        }
    } catch (const EngineError& e) {
        erros << e.mensagem() << "\n";
        return SaidaRecusada;
    }
    saida << "XML válido\n";
    return SaidaOk;
}

int certificado(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    OpcoesPfx o;
    const QString problema = lerOpcoes(args, o, {QStringLiteral("--pfx"), QStringLiteral("--senha-arquivo")});
    if (!problema.isEmpty())
        return usoIncorreto(erros, problema);
    if (o.pfx.isEmpty() || !o.posicionais.isEmpty())
        return usoIncorreto(erros, QStringLiteral("Informe somente --pfx ARQ.pfx."));
    const auto cert = abrirCertificado(o, erros);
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

// An MDF-e file read and written again by the writer, as regerar does for
// the CT-e: texts as read, a signed document keeps its signature.
int regeraMDFe(const QString& entrada, const QString& saidaArquivo, QTextStream& saida, QTextStream& erros)
{
    QByteArray bytes;
    if (!lerArquivo(entrada, bytes, erros))
        return SaidaRecusada;
    TMDFe mdfe;
    TMDFeXmlReader leitor(mdfe);
    if (!leitor.LerXml(textoXml(bytes))) {
        erros << leitor.Erro() << "\n";
        return SaidaRecusada;
    }
    const bool assinado = mdfe.signature.Preenchida();
    OpcoesXmlMDFe opcoes;
    opcoes.RetirarAcentos = false;
    opcoes.RetirarEspacos = false;
    TMDFeXmlWriter escritor(mdfe, opcoes);
    if (!escritor.GerarXml())
        erros << QStringLiteral("Avisos do MDF-e %1:\n%2\n")
                     .arg(mdfe.ide.nMDF)
                     .arg(escritor.ListaDeAlertas().join(u'\n'));
    if (assinado && !escritor.Xml().contains(QLatin1String("<Signature"))) {
        erros << QStringLiteral("MDF-e %1: a assinatura não foi mantida; nada foi gravado.\n").arg(mdfe.ide.nMDF);
        return SaidaRecusada;
    }
    return entregar(escritor.Xml(), saidaArquivo, saida, erros);
}

// regerar by root element: the MDF-e here, the CT-e / CT-e OS (and every usage
// error) in the CT-e part.
int regerar(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    QString entrada;
    QString saidaArquivo;
    if (lerArgumentosRegerar(args, entrada, saidaArquivo).isEmpty() && !entrada.trimmed().isEmpty()) {
        QFile f(entrada);
        const QString raiz = f.open(QIODevice::ReadOnly) ? ElementoRaiz(f.read(64 * 1024)) : QString();
        const TipoDocumentoDFe* tipo = TiposDFe::PorRaiz(raiz);
        if (tipo && tipo->familia == FamiliaDFe::MDFe && QLatin1String(tipo->documento) == QLatin1String("MDFe"))
            return regeraMDFe(entrada, saidaArquivo, saida, erros);
    }
    return executaRegerar(args, saida, erros);
}

} // namespace

int executaCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros)
{
    if (argumentos.isEmpty())
        return usoIncorreto(erros, QStringLiteral("Informe um comando."));
    const QString comando = argumentos.first();
    const QStringList resto = argumentos.mid(1);
    if (comando == QLatin1String("versao")) {
        if (!resto.isEmpty())
            return usoIncorreto(erros, QStringLiteral("O comando versao não aceita argumentos."));
        saida << Func::VersaoPrograma() << "\n";
        return SaidaOk;
    }
    if (comando == QLatin1String("criar-banco"))
        return criarBanco(resto, saida, erros);
    if (comando == QLatin1String("regerar"))
        return regerar(resto, saida, erros);
    if (comando == QLatin1String("assinar"))
        return assinar(resto, saida, erros);
    if (comando == QLatin1String("verificar"))
        return verificar(resto, saida, erros);
    if (comando == QLatin1String("validar"))
        return validar(resto, saida, erros);
    if (comando == QLatin1String("certificado"))
        return certificado(resto, saida, erros);
    if (comando == QLatin1String("status"))
        return executaStatus(resto, saida, erros);
    if (comando == QLatin1String("enviar"))
        return executaEnviar(resto, saida, erros);
    if (comando == QLatin1String("consultar"))
        return executaConsultar(resto, saida, erros);
    if (comando == QLatin1String("cancelar"))
        return executaCancelar(resto, saida, erros);
    if (comando == QLatin1String("carta-correcao"))
        return executaCartaCorrecao(resto, saida, erros);
    if (comando == QLatin1String("inutilizar"))
        return executaInutilizar(resto, saida, erros);
    if (comando == QLatin1String("encerrar"))
        return executaEncerrar(resto, saida, erros);
    if (comando == QLatin1String("incluir-condutor"))
        return executaIncluirCondutor(resto, saida, erros);
    if (comando == QLatin1String("nao-encerrados"))
        return executaNaoEncerrados(resto, saida, erros);
    if (comando == QLatin1String("imprimir"))
        return executaImprimir(resto, saida, erros);
    return usoIncorreto(erros, QStringLiteral("Comando desconhecido: %1").arg(comando));
}
