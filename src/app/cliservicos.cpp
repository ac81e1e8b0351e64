// obrantel-cli commands that talk to the tax authority's web services.

#include "app/cli.h"

#include "app/documentoscli.h"
#include "engine/common/chavedfe.h"
#include "engine/cte/cteengine.h"
#include "engine/cte/ctewebservices.h"
#include "engine/common/dfetipos.h"
#include "engine/common/engineerror.h"
#include "engine/cte/eventocte.h"
#include "engine/common/eventodfe.h"
#include "common/func.h"
#include "engine/mdfe/manifestos.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfeenvevento.h"
#include "engine/mdfe/mdfewebservices.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

// A whole number in [minimo, maximo] given for `opcao`; an error text otherwise.
QString inteiro(const ArgumentosCli& a, const QString& opcao, int minimo, int maximo, int& valor)
{
    // `valor` is written even when the check fails (0 for text that is no number), so callers must
    // look at the returned text before they use it. With limits 0 and 999, "12" passes, while
    // "1000", "abc" and an empty option give the error text.
    bool ok = false;
    valor = a.valor(opcao).trimmed().toInt(&ok);
    if (!ok || valor < minimo || valor > maximo)
        return QStringLiteral("A opção %1 espera um número de %2 a %3.").arg(opcao).arg(minimo).arg(maximo);
    return {};
}

// Applies the service options; an error text when one is wrong. Files the
// engine writes go to --pasta (the current folder when not given).
QString configurar(TDFeEngine& motor, const ArgumentosCli& a, QTextStream& erros)
{
    // The options are checked before the engine's configuration is touched, and the password is
    // read after the cheaper checks, so a wrong --uf or --ambiente is reported without reading it.
    const QString uf = a.valor("--uf").toUpper();
    if (DFe::UFParaCodigo(uf) == 0)
        return QStringLiteral("Informe --uf com a sigla de um estado (SP, RS, ...).");
    const QString ambiente = a.valor("--ambiente");
    if (ambiente != QLatin1String("1") && ambiente != QLatin1String("2"))
        return QStringLiteral("Informe --ambiente 1 (produção) ou 2 (homologação).");
    const QString pfx = a.valor("--pfx");
    const QString servicos = a.valor("--servicos");
    // The table is optional: an empty path is passed on as it is, and just a path that was given
    // must exist.
    if (!servicos.isEmpty() && !QFile::exists(servicos))
        return QStringLiteral("Tabela de serviços não encontrada: %1").arg(servicos);

    QString senha;
    // SenhaPfx also gets `erros`, so it can give its own reason there; the text returned here
    // becomes the usage error.
    if (!SenhaPfx(a.valor("--senha-arquivo"), senha, erros))
        return QStringLiteral("Não foi possível ler a senha do certificado.");

    TConfiguracoes& c = motor.Configuracoes();
    // PFX files through the certificate-store part, libxml2 for XML.
    c.Geral().setSSLLib(libWinCrypt);
    c.Certificados().setArquivoPFX(pfx);
    c.Certificados().setSenha(senha);
    c.WebServices().setUF(uf);
    c.WebServices().setAmbiente(ambiente == QLatin1String("1") ? taProducao : taHomologacao);
    c.WebServices().setArquivoCA(a.valor("--ca"));
    // General saving is switched off here and in the next line, while the saving of events is
    // switched on below, so event files still go to the folder set by setPathSalvar.
    c.WebServices().setSalvar(false);
    c.Geral().setSalvar(false);
    c.Arquivos().setIniServicos(servicos);
    // The folder given (or its package subfolder), else the one beside the program.
    c.Arquivos().setPathSchemas(a.valor("--schemas"));
    const QString pasta = a.valor("--pasta");
    // consultarDocumento later reads this folder back through PathSalvar() to look for a filed
    // document, so it has to be set before that call.
    c.Arquivos().setPathSalvar(pasta.isEmpty() ? QDir::currentPath() : pasta);
    c.Arquivos().setSalvarEvento(true);
    // Warnings of the transport (an unverified server) go to standard error.
    motor.OnGerarLog = [&erros](const QString& mensagem, bool&) {
        if (mensagem.startsWith(QLatin1String("Aviso")))
            erros << mensagem << "\n";
    };
    return {};
}

// A CT-e engine of the model, set up from the common options.
QString configurarCTe(TCTeEngine& motor, const ArgumentosCli& a, TModeloCTe modelo, QTextStream& erros)
{
    // Model and layout are set ahead of configurar, which changes neither. Version 3.00 is a
    // starting value: executaStatus replaces it from --versao, and ajustarVersao from the document
    // loaded.
    motor.Configuracoes().Geral().setModeloDF(modelo);
    motor.Configuracoes().Geral().setVersaoDF(ve300);
    // Only authorised documents are filed, never a refused one.
    motor.Configuracoes().Arquivos().setSalvarApenasCTeProcessados(true);
    return configurar(motor, a, erros);
}

// The two status lines are always printed, while protocol and file appear only when not empty, so
// callers may pass empty strings for what they lack.
void imprimirResultado(QTextStream& saida, int cStat, const QString& xMotivo, const QString& protocolo = {},
                       const QString& arquivo = {})
{
    saida << "cStat: " << cStat << "\n"
          << "xMotivo: " << xMotivo << "\n";
    if (!protocolo.isEmpty())
        saida << "Protocolo: " << protocolo << "\n";
    if (!arquivo.isEmpty())
        saida << "Arquivo: " << QDir::toNativeSeparators(arquivo) << "\n";
}

// Model of a valid access key (57, 58 or 67); an error text otherwise.
QString modeloDaChave(const QString& chave, int& modelo)
{
    // Validity comes first, so the digits cut out below belong to a checked key. On this return
    // `modelo` is left as the caller set it.
    if (!ChaveAcesso::Valida(chave))
        return QStringLiteral("Chave de acesso inválida: %1").arg(chave);
    // mid counts from 0, so this takes the 21st and 22nd characters: a key with "67" there gives
    // 67, a CT-e OS.
    modelo = chave.mid(20, 2).toInt();
    if (modelo != 57 && modelo != 58 && modelo != 67)
        return QStringLiteral("A chave %1 não é de CT-e, CT-e OS nem MDF-e.").arg(chave);
    return {};
}

// The model of the command's key; the exit status when the key is wrong, -1
// when the command can go on.
int lerChave(const ArgumentosCli& a, int& modelo, QTextStream& erros)
{
    // -1 cannot be mistaken for an exit status, as those run from 0 to 2. Callers therefore stop
    // on any value of 0 or more and return it unchanged.
    const QString problema = modeloDaChave(a.argumento(), modelo);
    return problema.isEmpty() ? -1 : UsoIncorreto(erros, problema);
}

// An event command on a CT-e key: its engine set up.
int prepararEvento(const ArgumentosCli& a, TCTeEngine& motor, QTextStream& erros)
{
    // Keeps the convention of lerChave: -1 to go on, else the exit status. The key is checked
    // before the options, so a wrong key is reported without reading the password.
    int modelo = 0;
    if (const int codigo = lerChave(a, modelo, erros); codigo >= 0)
        return codigo;
    if (modelo == 58)
        return UsoIncorreto(erros, QStringLiteral("Este evento não existe para MDF-e."));
    // 58 has been turned away above, which leaves 57 and 67 as the possible models here.
    const QString problema = configurarCTe(motor, a, modelo == 67 ? moCTeOS : moCTe, erros);
    return problema.isEmpty() ? -1 : UsoIncorreto(erros, problema);
}

// This overload and the next give the templates below one name for the protocol, which the two
// kinds of document keep in different fields.
QString protocolo(const Conhecimento& item)
{
    return item.CTe().procCTe.nProt;
}

QString protocolo(const Manifesto& item)
{
    return item.MDFe().procMDFe.nProt;
}

// The engine takes the layout version of the document it sends.
void ajustarVersao(TCTeEngine& motor, const Conhecimento& item)
{
    // Replaces the 3.00 set by configurarCTe with the version written in the document. It has to
    // run after the load and before the send or query.
    motor.Configuracoes().Geral().setVersaoDF(CTeConversao::VersaoDoDouble(item.CTe().infCTe.versao));
}

// Does nothing for a manifest; it exists so that the shared templates can make the same call for
// both engines.
void ajustarVersao(TMDFeEngine&, const Manifesto&) {}

// The receipt of the lot sent last; a manifest is sent without one.
QString recibo(TCTeEngine& motor)
{
    return motor.WebServices().Enviar().UltimaResposta().Recibo;
}

// An empty receipt makes imprimirFalha leave out the "Recibo" line for manifests.
QString recibo(TMDFeEngine&)
{
    return {};
}

// What a failed send leaves for the user to go on with: the authority's
// code (the document's, else the answer's), the key and any receipt.
template <class Motor, class Item>
void imprimirFalha(QTextStream& saida, Motor& motor, const Item& item)
{
    // The document's own status is more precise than that of the whole answer, so it is tried
    // first. 0 stands for no code received: when both are 0, as when no answer came, no status
    // lines are printed.
    const auto& resposta = motor.WebServices().Enviar().UltimaResposta();
    if (item.cStat() != 0)
        imprimirResultado(saida, item.cStat(), item.Msg());
    else if (resposta.cStat != 0)
        imprimirResultado(saida, resposta.cStat, resposta.xMotivo);
    if (!item.NumID().isEmpty())
        saida << "Chave: " << item.NumID() << "\n";
    if (!recibo(motor).isEmpty())
        saida << "Recibo: " << recibo(motor) << "\n";
}

// Loads the one document of `arquivo` into the engine's list, sends it and
// reports the result; the processed file is filed under --pasta.
template <class Motor, class Lista>
int enviarDocumento(Motor& motor, Lista& lista, const QString& arquivo, QTextStream& saida, QTextStream& erros)
{
    // The outer try covers the load, where there is no item to report on yet; the inner one covers
    // the send, where the item and the last answer can still tell the user something.
    try {
        lista.LoadFromFile(arquivo);
        // Result, protocol and file are reported for one item, so a file with two documents is
        // refused here, before anything is sent.
        if (lista.Count() != 1)
            return Recusado(erros, QStringLiteral("Envie um único documento por arquivo."));
        auto& item = lista.Items(0);
        // `item` refers to the entry in the engine's list, so what the send stores in it can be
        // read below without fetching it again.
        ajustarVersao(motor, item);
        // The input file is never overwritten.
        item.setNomeArq({});
        try {
            motor.Enviar(1);
        } catch (const EngineError& e) {
            imprimirFalha(saida, motor, item);
            return Recusado(erros, e);
        }
        imprimirResultado(saida, item.cStat(), item.Msg(), protocolo(item), item.NomeArq());
        // The send may return without an exception for a document that was not authorised, so
        // Confirmado() decides the exit status.
        if (item.Confirmado())
            return SaidaOk;
        imprimirFalha(saida, motor, item);
        return Recusado(erros, item.Msg());
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
}

// Authorised or cancelled; a manifest may also be closed.
bool situacaoConhecida(const RespostaConsultaCTe& c)
{
    // Overloaded on the answer's type, so that consultarDocumento can make the same call for both
    // families.
    return TCTeEngine::cStatConfirmado(c.cStat) || TCTeEngine::cStatCancelado(c.cStat);
}

bool situacaoConhecida(const RespostaConsultaMDFe& c)
{
    return TMDFeEngine::cStatProcessado(c.cStat) || TMDFeEngine::cStatCancelado(c.cStat) || c.Encerrado;
}

// Situation of `chave`. A document filed under --pasta as `chave` + `sufixo`
// is queried as a document: the answer updates its file.
template <class Motor, class Lista>
int consultarDocumento(Motor& motor, Lista& lista, const QString& chave, const QString& sufixo, QTextStream& saida,
                       QTextStream& erros)
{
    // For a CT-e the name is the 44-digit key followed by "-cte.xml", directly in the --pasta
    // folder; files in its subfolders are not looked for.
    const QString arquivo = QDir(motor.Configuracoes().Arquivos().PathSalvar()).filePath(chave + sufixo);
    // Kept in a variable so that the kind of query and the path reported afterwards rest on the
    // same test, even if files change during the query.
    const bool arquivado = QFile::exists(arquivo);
    // Taken before the query but read after it, so it must stay a reference: a copy made here
    // would hold the state from before the answer.
    const auto& consulta = motor.WebServices().Consulta().UltimaResposta();
    try {
        if (arquivado) {
            // A signed document filed before its send takes its authorisation here.
            lista.LoadFromFile(arquivo);
            // Items(0) is touched only when the file gave exactly one document; otherwise the
            // configured layout version stands.
            if (lista.Count() == 1)
                ajustarVersao(motor, lista.Items(0));
            motor.Consultar();
        } else {
            motor.Consultar(chave);
        }
    } catch (const EngineError& e) {
        // The key is repeated on failure so that the output names the document to query again.
        saida << "Chave: " << chave << "\n";
        return Recusado(erros, e);
    }
    imprimirResultado(saida, consulta.cStat, consulta.xMotivo, consulta.Protocolo, arquivado ? arquivo : QString());
    // An answer that arrived but shows neither an authorised nor a cancelled document (nor a
    // closed manifest) also ends with exit 1, after its status has been printed.
    if (!situacaoConhecida(consulta)) {
        saida << "Chave: " << chave << "\n";
        return Recusado(erros, consulta.xMotivo);
    }
    return SaidaOk;
}

// Sends the one event of the engine's list and reports its result.
int enviarEvento(TCTeEngine& motor, QTextStream& saida, QTextStream& erros)
{
    try {
        motor.EnviarEvento(1);
    } catch (const EngineError& e) {
        // When the send throws, the event's own result is not relied on; the status of the whole
        // answer is shown instead, if there was one.
        const auto& resposta = motor.WebServices().EnvEvento().UltimaResposta();
        if (resposta.cStat != 0)
            imprimirResultado(saida, resposta.cStat, resposta.xMotivo);
        return Recusado(erros, e);
    }
    // The list must hold the event that novoEvento added: its result is read back from the first
    // entry, the same object that was sent.
    const TRetInfEvento& r = motor.EventoCTe().Evento.Items(0).RetInfEvento;
    imprimirResultado(saida, r.cStat, r.xMotivo, r.nProt, r.NomeArquivo);
    // 134, 135 and 136 are accepted; 133 or 137 would be printed and then refused with exit 1.
    if (r.cStat < 134 || r.cStat > 136)
        return Recusado(erros, r.xMotivo);
    return SaidaOk;
}

// Adds an event to the engine's list and returns a reference into it. Callers fill in the details
// through that reference, and it has to be done before enviarEvento.
TInfEvento& novoEvento(TCTeEngine& motor, const QString& chave, TTipoEvento tipo)
{
    TInfEvento& evento = motor.EventoCTe().Evento.New().InfEvento;
    evento.chCTe = chave;
    evento.tpEvento = tipo;
    // The event is stamped with the local time at which the command builds it, not with a time
    // given by the user.
    evento.dhEvento = QDateTime::currentDateTime();
    return evento;
}

// Sends the one event of the MDF-e engine's list and reports its result.
int enviarEvento(TMDFeEngine& motor, QTextStream& saida, QTextStream& erros)
{
    // Same flow as the CT-e overload; the engine passed in picks between them. The difference lies
    // in the final test, which is left to EventoDFe::Registrado instead of a range written here.
    try {
        motor.EnviarEvento(1);
    } catch (const EngineError& e) {
        const auto& resposta = motor.WebServices().EnvEvento().UltimaResposta();
        if (resposta.cStat != 0)
            imprimirResultado(saida, resposta.cStat, resposta.xMotivo);
        return Recusado(erros, e);
    }
    const TRetInfEventoMDFe& r = motor.EventoMDFe().Evento.Items(0).RetInfEvento;
    imprimirResultado(saida, r.cStat, r.xMotivo, r.nProt, r.NomeArquivo);
    return EventoDFe::Registrado(r.cStat) ? SaidaOk : Recusado(erros, r.xMotivo);
}

// The manifest's counterpart of the function above, with its own key field and event type; the
// reference again points into the engine's list.
TInfEventoMDFe& novoEvento(TMDFeEngine& motor, const QString& chave, TTipoEventoMDFe tipo)
{
    TInfEventoMDFe& evento = motor.EventoMDFe().Evento.New().InfEvento;
    evento.chMDFe = chave;
    evento.tpEvento = tipo;
    evento.dhEvento = QDateTime::currentDateTime();
    return evento;
}

// An event command on an MDF-e key: its engine set up.
int prepararEventoMDFe(const ArgumentosCli& a, TMDFeEngine& motor, QTextStream& erros)
{
    // As in prepararEvento, -1 means go on and the key is checked before the options are read.
    int modelo = 0;
    if (const int codigo = lerChave(a, modelo, erros); codigo >= 0)
        return codigo;
    // A key can be valid and still belong to a CT-e; it is refused here, before the engine is
    // configured.
    if (modelo != 58)
        return UsoIncorreto(erros, QStringLiteral("A chave %1 não é de MDF-e.").arg(a.argumento()));
    const QString problema = configurar(motor, a, erros);
    return problema.isEmpty() ? -1 : UsoIncorreto(erros, problema);
}

// Cancels the MDF-e of the key.
int cancelarMDFe(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    TMDFeEngine motor;
    if (const int codigo = prepararEventoMDFe(a, motor, erros); codigo >= 0)
        return codigo;
    // The event is added after the key and options have passed, so the list holds it alone when
    // enviarEvento reads the first entry.
    TInfEventoMDFe& evento = novoEvento(motor, a.argumento(), TTipoEventoMDFe::teCancelamento);
    evento.detEvento.nProt = a.valor("--protocolo").trimmed();
    evento.detEvento.xJust = a.valor("--justificativa").trimmed();
    return enviarEvento(motor, saida, erros);
}

} // namespace

int executaStatus(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    const QString modelo = a.valor("--modelo");
    // tem() tells an absent option from an empty one: without --versao the layout is 3.00, while
    // an empty value is refused below.
    const QString versao = a.tem(QStringLiteral("--versao")) ? a.valor("--versao") : QStringLiteral("3.00");
    if (modelo != QLatin1String("cte") && modelo != QLatin1String("cteos") && modelo != QLatin1String("mdfe"))
        return UsoIncorreto(erros, QStringLiteral("Informe --modelo cte, cteos ou mdfe."));
    // 3.00 suits the three models, 4.00 just cte and cteos, so mdfe with 4.00 is refused. The
    // comparison is by text: "4" or "3.0" is refused as well.
    if (versao != QLatin1String("3.00") && (versao != QLatin1String("4.00") || modelo == QLatin1String("mdfe")))
        return UsoIncorreto(erros, QStringLiteral("Versão de layout não suportada: %1").arg(versao));

    const bool mdfe = modelo == QLatin1String("mdfe");
    QString problema;
    // Held by the base class because the engine is chosen at run time; `mdfe` remembers which one
    // was made.
    std::unique_ptr<TDFeEngine> motor;
    if (mdfe) {
        motor = std::make_unique<TMDFeEngine>();
        problema = configurar(*motor, a, erros);
    } else {
        auto cte = std::make_unique<TCTeEngine>();
        problema = configurarCTe(*cte, a, modelo == QLatin1String("cteos") ? moCTeOS : moCTe, erros);
        // Has to follow configurarCTe, which sets 3.00 and would undo the choice if it ran later.
        cte->Configuracoes().Geral().setVersaoDF(versao == QLatin1String("4.00") ? ve400 : ve300);
        motor = std::move(cte);
    }
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);

    try {
        // The casts are unchecked and hold because the same `mdfe` flag chose the engine that was
        // built above.
        const RespostaStatusServico status = mdfe
            ? static_cast<TMDFeEngine&>(*motor).WebServices().StatusServico().Executar()
            : static_cast<TCTeEngine&>(*motor).WebServices().StatusServico().Executar();
        imprimirResultado(saida, status.cStat, status.xMotivo);
        // The exit status follows `ok` of the answer; a service that replies but is not in
        // operation by that flag ends with exit 1, its status already printed.
        return status.ok ? SaidaOk : SaidaRecusada;
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
}

int executaEnviar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    const QString arquivo = a.argumento();
    QString texto;
    QString raiz;
    // The file is judged before the options, so a wrong document is reported (exit 1) before the
    // password is read.
    if (!LerEntradaXml(arquivo, texto, erros, &raiz))
        return SaidaRecusada;
    const TipoDocumentoCli* tipo = TipoPorRaiz(raiz);
    // What is sent is the plain document; a processed one was sent already.
    if (!tipo || tipo->forma != FormaDocumento::Documento || tipo->processado)
        return Recusado(erros, QStringLiteral("Elemento raiz \"%1\" não é de um CT-e, CT-e OS ou MDF-e a enviar.")
                                   .arg(raiz));
    QString problema;
    if (tipo->familia == FamiliaDocumento::MDFe) {
        TMDFeEngine motor;
        // Only authorised manifests are filed, never a refused one.
        motor.Configuracoes().Arquivos().setSalvarApenasMDFeProcessados(true);
        // configurar does not touch the filing rule set just above, so the two can stand in this
        // order.
        problema = configurar(motor, a, erros);
        if (!problema.isEmpty())
            return UsoIncorreto(erros, problema);
        return enviarDocumento(motor, motor.Manifestos(), arquivo, saida, erros);
    }
    TCTeEngine motor;
    problema = configurarCTe(motor, a, tipo->familia == FamiliaDocumento::CTeOS ? moCTeOS : moCTe, erros);
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    // The path is passed on, not the text read above: enviarDocumento has the engine load the file
    // itself.
    return enviarDocumento(motor, motor.Conhecimentos(), arquivo, saida, erros);
}

int executaConsultar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    int modelo = 0;
    // The key alone tells the model, so this command needs no --modelo option.
    if (const int codigo = lerChave(a, modelo, erros); codigo >= 0)
        return codigo;
    const QString chave = a.argumento();
    if (modelo == 58) {
        TMDFeEngine motor;
        const QString problema = configurar(motor, a, erros);
        if (!problema.isEmpty())
            return UsoIncorreto(erros, problema);
        // The suffix completes the file name under which a filed manifest is looked for; CT-e and
        // CT-e OS share "-cte.xml" below.
        return consultarDocumento(motor, motor.Manifestos(), chave, QStringLiteral("-mdfe.xml"), saida, erros);
    }
    TCTeEngine motor;
    const QString problema = configurarCTe(motor, a, modelo == 67 ? moCTeOS : moCTe, erros);
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    return consultarDocumento(motor, motor.Conhecimentos(), chave, QStringLiteral("-cte.xml"), saida, erros);
}

int executaCancelar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    // The key's model (positions 21-22) chooses the family.
    if (a.argumento().mid(20, 2) == QLatin1String("58"))
        return cancelarMDFe(a, saida, erros);
    // Malformed keys arrive here too, since a short text gives an empty model above;
    // prepararEvento then reports them as invalid.
    TCTeEngine motor;
    if (const int codigo = prepararEvento(a, motor, erros); codigo >= 0)
        return codigo;
    TInfEvento& evento = novoEvento(motor, a.argumento(), teCancelamento);
    evento.detEvento.nProt = a.valor("--protocolo").trimmed();
    evento.detEvento.xJust = a.valor("--justificativa").trimmed();
    return enviarEvento(motor, saida, erros);
}

int executaCartaCorrecao(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    TCTeEngine motor;
    if (const int codigo = prepararEvento(a, motor, erros); codigo >= 0)
        return codigo;
    // The correction is built apart from the engine's list, so that a usage error in --item or
    // --sequencia returns before an event has been added.
    TInfCorrecao correcao;
    correcao.grupoAlterado = a.valor("--grupo").trimmed();
    correcao.campoAlterado = a.valor("--campo").trimmed();
    // Unlike group and field, the new value is not trimmed: blanks at its ends may belong to the
    // corrected text.
    correcao.valorAlterado = a.valor("--valor");
    QString problema;
    // Without --item the number keeps the default of TInfCorrecao; when given, it must be from 1
    // to 99.
    if (a.tem(QStringLiteral("--item")))
        problema = inteiro(a, QStringLiteral("--item"), 1, 99, correcao.nroItemAlterado);
    // Each further letter on the same document takes the next sequence.
    int sequencia = 1;
    if (problema.isEmpty() && a.tem(QStringLiteral("--sequencia")))
        problema = inteiro(a, QStringLiteral("--sequencia"), 1, 20, sequencia);
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    TInfEvento& evento = novoEvento(motor, a.argumento(), teCCe);
    evento.nSeqEvento = sequencia;
    // New() returns the added entry, which is overwritten with the correction; the letter carries
    // one correction per run.
    evento.detEvento.infCorrecao.New() = correcao;
    return enviarEvento(motor, saida, erros);
}

int executaInutilizar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    // Each check below runs only while no problem has been found, so the user sees the first error
    // and later checks can rely on the earlier values.
    QString problema;
    int modelo = 0, serie = 0, inicio = 0, fim = 0, ano = 0;
    if (problema.isEmpty()) {
        const QString modeloTexto = a.valor("--modelo").trimmed();
        if (modeloTexto == QLatin1String("57") || modeloTexto == QLatin1String("67"))
            modelo = modeloTexto.toInt();
        else
            problema = QStringLiteral("Informe --modelo 57 (CT-e) ou 67 (CT-e OS).");
    }
    if (problema.isEmpty())
        problema = inteiro(a, QStringLiteral("--serie"), 0, 999, serie);
    if (problema.isEmpty())
        problema = inteiro(a, QStringLiteral("--inicio"), 1, 999999999, inicio);
    // The start serves as the lower limit: --inicio 100 with --fim 99 is refused, and equal
    // numbers make a range of one. This relies on `inicio` having passed its own check just
    // before.
    if (problema.isEmpty())
        problema = inteiro(a, QStringLiteral("--fim"), inicio, 999999999, fim);
    // The length is tested apart because the number alone would let "5" through. "05" passes both
    // checks and gives 5; "2025" is stopped here.
    if (problema.isEmpty() && a.valor("--ano").trimmed().size() != 2)
        problema = QStringLiteral("Informe --ano com os dois últimos dígitos do ano (AA).");
    if (problema.isEmpty())
        problema = inteiro(a, QStringLiteral("--ano"), 0, 99, ano);
    const QString cnpjInformado = Func::SomenteDigitos(a.valor("--cnpj"));
    // Checked when the option is present, even if it holds no digits. Without the option the
    // number stays empty and is taken from the certificate below.
    if (problema.isEmpty() && a.tem(QStringLiteral("--cnpj"))
        && (cnpjInformado.size() != 14 || !Func::ValidaCPFCNPJ(cnpjInformado)))
        problema = QStringLiteral("CNPJ inválido: %1").arg(a.valor("--cnpj"));
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);

    TCTeEngine motor;
    problema = configurarCTe(motor, a, modelo == 67 ? moCTeOS : moCTe, erros);
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    // Bound before the request and read after it, also in the catch block, so it has to remain a
    // reference to the service's last answer.
    const RespostaInutilizacaoCTe& servico = motor.WebServices().Inutilizacao().UltimaResposta();
    try {
        QString cnpj = cnpjInformado;
        if (cnpj.isEmpty()) {
            // The certificate must be loaded before its CNPJ can be read. The step is skipped when
            // --cnpj was given, and it stands inside the try so that an EngineError from loading
            // becomes exit 1.
            motor.SSL().CarregarCertificadoSeNecessario();
            cnpj = motor.SSL().CertCNPJ();
            if (cnpj.isEmpty())
                return Recusado(erros, QStringLiteral("O certificado não traz CNPJ: informe --cnpj."));
        }
        motor.Inutilizar(cnpj, a.valor("--justificativa"), ano, serie, inicio, fim);
    } catch (const EngineError& e) {
        // 0 means there is no status to show, as when the failure came before an answer.
        if (servico.cStat != 0)
            imprimirResultado(saida, servico.cStat, servico.xMotivo);
        return Recusado(erros, e);
    }
    // The file line is printed only for a file that is really on disk.
    imprimirResultado(saida, servico.cStat, servico.xMotivo, servico.Protocolo,
                      QFile::exists(servico.NomeArquivo) ? servico.NomeArquivo : QString());
    // 102 is the one status taken as success; with any other, the reason is repeated on `erros`
    // and the exit status is 1.
    return servico.cStat == 102 ? SaidaOk : Recusado(erros, servico.xMotivo);
}

int executaEncerrar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    TMDFeEngine motor;
    // --uf is both the closing state and the state of the web service: every
    // state is served by the same authorizer for MDF-e.
    if (const int codigo = prepararEventoMDFe(a, motor, erros); codigo >= 0)
        return codigo;
    int municipio = 0;
    // The limits demand a code of exactly seven digits that does not begin with 0.
    QString problema = inteiro(a, QStringLiteral("--municipio"), 1000000, 9999999, municipio);
    // Today's date stands unless --data is given. A date that does not exist, such as 2025-02-30,
    // comes back invalid from fromString and is refused.
    QDate data = QDate::currentDate();
    if (problema.isEmpty() && a.tem(QStringLiteral("--data"))) {
        data = QDate::fromString(a.valor("--data").trimmed(), Qt::ISODate);
        if (!data.isValid())
            problema = QStringLiteral("Informe --data no formato AAAA-MM-DD.");
    }
    const QString terceiro = a.valor("--terceiro");
    // Leaving the option out is allowed and counts as "nao", because the flag set below is true
    // for "sim" alone. The words must be in lower case.
    if (problema.isEmpty() && !terceiro.isEmpty() && terceiro != QLatin1String("sim") && terceiro != QLatin1String("nao"))
        problema = QStringLiteral("Informe --terceiro sim ou nao.");
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    TInfEventoMDFe& evento = novoEvento(motor, a.argumento(), TTipoEventoMDFe::teEncerramento);
    evento.detEvento.nProt = a.valor("--protocolo").trimmed();
    evento.detEvento.dtEnc = data;
    // Cannot be 0 at this point: configurar, called through prepararEventoMDFe, has already
    // refused a --uf without a code.
    evento.detEvento.cUF = DFe::UFParaCodigo(a.valor("--uf").toUpper());
    evento.detEvento.cMun = municipio;
    evento.detEvento.indEncPorTerceiro = terceiro == QLatin1String("sim");
    return enviarEvento(motor, saida, erros);
}

int executaIncluirCondutor(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    TMDFeEngine motor;
    if (const int codigo = prepararEventoMDFe(a, motor, erros); codigo >= 0)
        return codigo;
    // Dots and dashes are dropped first, so a formatted CPF is accepted; eleven digits must remain
    // and pass the check digits.
    const QString cpf = Func::SomenteDigitos(a.valor("--cpf"));
    QString problema;
    if (cpf.size() != 11 || !Func::ValidaCPFCNPJ(cpf))
        problema = QStringLiteral("CPF inválido: %1").arg(a.valor("--cpf"));
    // Each further driver on the same manifest takes the next sequence.
    int sequencia = 1;
    if (problema.isEmpty() && a.tem(QStringLiteral("--sequencia")))
        problema = inteiro(a, QStringLiteral("--sequencia"), 1, 99, sequencia);
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    TInfEventoMDFe& evento = novoEvento(motor, a.argumento(), TTipoEventoMDFe::teInclusaoCondutor);
    // The sequence is 1 when --sequencia is not given; the user has to count further ones, as the
    // command does not look up earlier events.
    evento.nSeqEvento = sequencia;
    evento.detEvento.condutor.xNome = a.valor("--nome").trimmed();
    evento.detEvento.condutor.CPF = cpf;
    return enviarEvento(motor, saida, erros);
}

int executaNaoEncerrados(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    QString problema;
    const QString cnpj = Func::SomenteDigitos(a.valor("--cnpj"));
    // Here the CNPJ is required: unlike executaInutilizar, this command does not fall back on the
    // certificate, so a missing option is refused as an invalid number.
    if (problema.isEmpty() && (cnpj.size() != 14 || !Func::ValidaCPFCNPJ(cnpj)))
        problema = QStringLiteral("CNPJ inválido: %1").arg(a.valor("--cnpj"));
    TMDFeEngine motor;
    // Skipped after a bad CNPJ, so the password is not read for a command that will be refused
    // anyway.
    if (problema.isEmpty())
        problema = configurar(motor, a, erros);
    if (!problema.isEmpty())
        return UsoIncorreto(erros, problema);
    // Refers to the service's last answer, which the query below fills in; status and list are
    // read through it afterwards.
    const RespostaNaoEncerrados& servico = motor.WebServices().ConsMDFeNaoEnc().UltimaResposta();
    try {
        motor.ConsultarMDFeNaoEnc(cnpj);
    } catch (const EngineError& e) {
        return Recusado(erros, e);
    }
    imprimirResultado(saida, servico.cStat, servico.xMotivo);
    // One line per open manifest, key and protocol parted by a blank; an empty list prints nothing
    // after the status.
    for (const auto& m : servico.InfMDFe)
        saida << m.chMDFe << " " << m.nProt << "\n";
    // 112: none open, an answer like any other.
    return servico.cStat == 111 || servico.cStat == 112 ? SaidaOk : Recusado(erros, servico.xMotivo);
}
