/*
 * Takes a manifest from its MDFE_NEW row to an authorised MDF-e and a printed DAMDFE. The path
 * runs from reserving a number, through filling the engine's object from the database, generating,
 * signing and validating the XML and storing the key, to transmission, recording the answer and
 * making the PDF. A second path loads the signed XML again and asks the authority about it when
 * the answer was lost. Both meet in RegistraAutorizacao, which reads the engine's first manifest,
 * so the engine's list must hold the manifest in hand at index 0. The steps share one TRAux
 * transaction object, which is committed before signing and transmission, so no transaction waits
 * on the network.
 */
#include "mdfe/dmfuncoesmdfe.h"

#include "common/func.h"
#include "data/dataerror.h"
#include "data/execucaosql.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/common/engineerror.h"
#include "engine/common/respostaperdida.h"
#include "engine/common/validacaoschema.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfewebservices.h"
#include "engine/print/damdfeprinter.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <exception>

namespace {

const QString Titulo = QStringLiteral("MDFe");

// The largest cMDF the key's eight digits hold.
constexpr qint64 LimiteCodigoNumerico = 100000000;

// Reads and writes here both go through this helper and carry the same message prefix. Callers
// wrap it in a try for DataError and roll TRAux back there.
QSqlQuery executa(QSqlDatabase db, const QString& sql, const QVariantList& valores = {})
{
    return ExecutaSql(db, sql, valores, QStringLiteral("Erro ao ler o MDF-e: "), true);
}

// Copies the whole result into memory before returning. That lets preencher run further queries
// inside a loop over the rows, and lets envia go on using its row after the transaction has been
// committed.
QList<QSqlRecord> linhas(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = executa(db, sql, valores);
    QList<QSqlRecord> r;
    while (q.next())
        r << q.record();
    return r;
}

// A null column gives an empty string, and so does a name that is not in the record, so a misspelt
// column raises no error. Trimming lets padded columns match one-letter tests such as "T".
QString txt(const QSqlRecord& r, const char* campo)
{
    return r.value(QLatin1String(campo)).toString().trimmed();
}

QString digitos(const QSqlRecord& r, const char* campo)
{
    return Func::SomenteDigitos(txt(r, campo));
}

// A plate as the layout takes it: letters and digits, upper case.
QString placa(const QSqlRecord& r, const char* campo)
{
    // Static, so the pattern is built once. "abc-1d23" comes out as "ABC1D23".
    static const QRegularExpression separadores(QStringLiteral("[^A-Za-z0-9]"));
    return txt(r, campo).remove(separadores).toUpper();
}

// Null, empty and non-numeric values all read as 0. A row whose RET_STATUS is null therefore
// counts as not yet sent.
int inteiro(const QSqlRecord& r, const char* campo)
{
    return r.value(QLatin1String(campo)).toInt();
}

// A value that does not convert becomes a default Decimal instead of stopping the build, unlike
// numero below.
Decimal decimal(const QSqlRecord& r, const char* campo)
{
    return Decimal::DoBanco(r.value(QLatin1String(campo))).value_or(Decimal());
}

// A number column holding text (postal and municipality codes): anything but
// digits stops the build before anything is signed.
int numero(const QString& texto, const QString& nome)
{
    // Empty text fails the conversion too, so callers with an optional code pass "0" themselves.
    // Leading zeros are lost in the int: "01310100" becomes 1310100.
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw DataError(QStringLiteral("%1 \"%2\" não é um número. Corrija o cadastro e envie o MDF-e novamente.")
                            .arg(nome, texto));
    return n;
}

// An unknown or empty code silently takes padrao, so the default chosen at each call decides what
// goes into the document: an unrecognised payment component is written as cpOutros, for instance.
template <class E>
E enumDe(const QString& texto, E padrao)
{
    bool ok = false;
    const E e = StrParaEnum<E>(ok, texto);
    return ok ? e : padrao;
}

// "0".."5" of the register to the layout's body codes.
TpcnTipoCarroceria carroceria(const QString& texto)
{
    // Empty text also converts to 0, which is a valid code, hence the separate test for emptiness.
    // "3" is cast to code 3, while "7" and "" give crNaoAplicavel.
    const int n = texto.toInt();
    return n >= 0 && n <= 5 && !texto.isEmpty() ? static_cast<TpcnTipoCarroceria>(n) : crNaoAplicavel;
}

// Shared by the traction vehicle and the trailers, whose owner columns have different names. If
// both tax numbers are filled in, the CPF wins and the CNPJ is ignored.
TPropVeiculo proprietario(const QString& cpf, const QString& cnpj, const QString& rntrc, const QString& nome,
                          const QString& ie, const QString& uf, const QString& tipo)
{
    TPropVeiculo p;
    p.CNPJCPF = !Func::SomenteDigitos(cpf).isEmpty() ? Func::SomenteDigitos(cpf) : Func::SomenteDigitos(cnpj);
    p.RNTRC = rntrc;
    p.xNome = nome;
    // An owner without a state registration is declared "ISENTO", so the field does not go out
    // empty.
    p.IE = ie.isEmpty() ? QStringLiteral("ISENTO") : ie;
    p.UF = uf;
    p.tpProp = enumDe(tipo, tpTACAgregado);
    return p;
}

} // namespace

TDMFuncoesMDFe::TDMFuncoesMDFe(TDM& dm)
    : m_dm(dm)
{
}

bool TDMFuncoesMDFe::EnviaMDFe(int codigo)
{
    return envia(codigo);
}

// Takes the same path as EnviaMDFe. Normal or contingency emission is decided in preencher from
// the TP_EMISSAO parameter, not by which of the two was called.
bool TDMFuncoesMDFe::EnviaMDFeCont(int codigo)
{
    return envia(codigo);
}

// Returns true only when the manifest ends with cStat 100. The false exits have already shown the
// clerk a message, apart from the one where RegistraAutorizacao finds nothing confirmed, so
// callers need not add their own.
bool TDMFuncoesMDFe::envia(int codigo)
{
    // The results of an earlier send are cleared first, so an early exit cannot leave another
    // manifest's data behind. A filled chave alone does not mean authorised: it is set before
    // transmission, while protocolo and status are set once an authorisation is held.
    chave.clear();
    protocolo.clear();
    status = 0;
    arquivoPDF.clear();
    TMDFeEngine& motor = m_dm.MDFe();
    motor.Configuracoes().WebServices().setVisualizar(false);
    // The destructor runs on each return below and on an escaping exception, so the progress
    // window cannot stay open after a failure.
    struct AoSair {
        TMDFeEngine& motor;
        ~AoSair()
        {
            motor.Configuracoes().WebServices().setVisualizar(false);
            UI().fechaStatus();
        }
    } aoSair{motor};

    QSqlDatabase db;
    QSqlRecord linha;
    const QString selecao = QStringLiteral(
        "select M.CODIGO, M.SERIE, M.NUMERO, M.DH_SAIDA, M.RET_STATUS, M.RET_CHAVE from MDFE_NEW M "
        "where M.COD_EMP = ? and M.CODIGO = ? and M.MODULO = 1");
    try {
        m_dm.TRAux.reinicia();
        db = m_dm.TRAux.db();
        const auto r = linhas(db, selecao, {iEmp, codigo});
        if (r.isEmpty()) {
            m_dm.TRAux.confirma();
            KDialog(QStringLiteral("MDFe já não Localizada!"), Titulo, QStringLiteral("ERRO"));
            return false;
        }
        linha = r.first();
        // A status of 1 or more means an authorisation was already recorded, so the manifest must
        // not be transmitted again. A failed attempt leaves the column untouched and can be
        // repeated.
        if (inteiro(linha, "RET_STATUS") >= 1) {
            m_dm.TRAux.confirma();
            KDialog(QStringLiteral("MDFe já foi enviada!"), Titulo, QStringLiteral("INFO"));
            return false;
        }
        // The departure time is filled in once. The "is null" in the update keeps a value that
        // another workstation wrote after this row was read.
        if (linha.value(QStringLiteral("DH_SAIDA")).isNull())
            executa(db, QStringLiteral("update MDFE_NEW set DH_SAIDA = ? where CODIGO = ? and DH_SAIDA is null"),
                    {QDateTime::currentDateTime(), codigo});
        m_dm.TRAux.confirma();

        // The number is taken and committed in one step, then bound to this
        // row only while it has none: a row never gets a second number, not
        // even when two workstations send it at once.
        if (linha.value(QStringLiteral("SERIE")).isNull()) {
            const TDM::NumeroDocumento n = m_dm.PegaProximoNumero(TDM::Numeracao::MDFe, iEmp);
            m_dm.TRAux.reinicia();
            // If the other workstation won, this update changes no row and the number just taken
            // is not used. The send still goes on correctly, because preencher reads SERIE and
            // NUMERO back from the row instead of using n.
            executa(db, QStringLiteral("update MDFE_NEW set SERIE = ?, NUMERO = ? where CODIGO = ? and SERIE is null"),
                    {n.serie, n.numero, codigo});
            m_dm.TRAux.confirma();
        }
    } catch (const DataError& e) {
        m_dm.TRAux.desfaz();
        KDialog(QStringLiteral("Não foi possível preparar o MDF-e para o envio."), Titulo, QStringLiteral("ERRO"),
                e.mensagem() + QStringLiteral("\nVerifique a conexão com o banco de dados e tente novamente."));
        return false;
    }

    m_dm.CarregaParametros(false);
    // Set again because the parameters have just been reloaded; the send must run with it off.
    motor.Configuracoes().WebServices().setVisualizar(false);
    // The list is emptied so that the new manifest is the first and only one, which
    // RegistraAutorizacao relies on. The reference item points into that list, so nothing may
    // clear it before this method ends.
    motor.Manifestos().Clear();
    Manifesto& item = motor.Manifestos().Add();
    int qCTe = 0;
    int qNFe = 0;
    try {
        // The counters start at 0 because preencher only increments them. It also leaves the
        // rollback to its caller, which the catch below does.
        preencher(codigo, item.MDFe(), qCTe, qNFe);
        etapa("linhas");
    } catch (const DataError& e) {
        m_dm.TRAux.desfaz();
        KDialog(QStringLiteral("Não foi possível montar o MDF-e."), Titulo, QStringLiteral("ERRO"), e.mensagem());
        return false;
    }

    UI().status(QStringLiteral("Assinando e validando o MDF-e..."));
    try {
        // The order matters: the signature covers the generated XML, and the schema check needs
        // the signed result. A field changed after GerarMDFe would not be in what is sent. A
        // failure here keeps the series and number already bound to the row for the next attempt.
        motor.Manifestos().GerarMDFe();
        etapa("montagem");
        motor.Manifestos().Assinar();
        etapa("assinatura");
        motor.Manifestos().Validar();
        etapa("validacao");
    } catch (const EngineError& e) {
        // The schema's verdicts join the writer's alerts: one entry per field.
        QStringList alertas = item.Alertas().split(u'\n', Qt::SkipEmptyParts);
        // The third part of each alert, split at "|", is its tag: "a|b|c" gives "c". The tags go
        // to AlertasDoErro so that a field the writer has already reported is not listed twice.
        QStringList tags;
        for (const QString& alerta : std::as_const(alertas))
            tags << alerta.section(u'|', 2, 2);
        alertas << ValidacaoSchema::AlertasDoErro(item.ErroValidacaoCompleto(),
                                                  motor.Configuracoes().Geral().FormatoAlerta(), tags);
        ShowErrosValidacao(alertas.join(u'\n'), item.ErroValidacaoCompleto(), e.mensagem());
        return false;
    } catch (const std::exception& e) {
        ShowErrosValidacao(item.Alertas(), item.ErroValidacaoCompleto(), QString::fromUtf8(e.what()));
        return false;
    }

    // The key is committed before transmission, so if the program stops or the answer is lost, the
    // row still holds the key of the document that may have been authorised.
    chave = item.NumID();
    try {
        m_dm.TRAux.reinicia();
        executa(db, QStringLiteral("update MDFE_NEW set RET_CHAVE = ? where CODIGO = ?"), {chave, codigo});
        m_dm.TRAux.confirma();
    } catch (const DataError& e) {
        // Nothing was sent yet: the clerk can simply try again.
        m_dm.TRAux.desfaz();
        KDialog(QStringLiteral("Não foi possível gravar a chave do MDF-e; nada foi enviado."), Titulo,
                QStringLiteral("ERRO"), e.mensagem() + QStringLiteral("\nTente enviar novamente."));
        return false;
    }

    bool enviado = false;
    QString falha;
    // Exceptions derived from std::exception are turned into text here, so they do not have to
    // cross whatever executaEnvio uses to run the call. The outcome is handed back through enviado
    // and falha.
    const auto envio = [&] {
        try {
            enviado = motor.Enviar(1, false, true);
        } catch (const std::exception& e) {
            const auto* erro = dynamic_cast<const EngineError*>(&e);
            falha = erro ? erro->mensagem() : QString::fromUtf8(e.what());
        }
    };
    // The lambda captures locals by reference and its results are read straight afterwards, so
    // executaEnvio must run it to the end before returning. Without a hook the send runs directly.
    if (executaEnvio)
        executaEnvio(envio);
    else
        envio();
    etapa("envio");
    // The engine may hold an authorisation even when it reports a failure
    // (recovered after a lost answer): the row records it before anything
    // is said to the clerk.
    if (item.Confirmado()) {
        // On failure the method has already told the clerk that the authorisation exists but was
        // not stored, so nothing is added here.
        if (!RegistraAutorizacao(codigo))
            return false;
        etapa("registro");
    } else {
        // The name lookup failure is recognised by its number in the text. Its dialog is an extra
        // hint: the full error list below is shown afterwards in that case too.
        if (!falha.isEmpty()) {
            if (falha.contains(QLatin1String("12007")))
                KDialog(QStringLiteral("Não foi possível encontrar o servidor da sefaz, verifique sua internet ou a "
                                       "disponibilidade da sefaz"),
                        Titulo, QStringLiteral("ERRO"));
            // A refusal the authority answered is corrected and sent again;
            // without an answer it may have been authorised all the same.
            const int cStat = motor.WebServices().Enviar().UltimaResposta().cStat;
            // A cStat of 0 means no answer arrived. A duplicate status is left out as well,
            // because it says the authority already holds this manifest; correcting and resending
            // would be the wrong advice, so both cases tell the clerk to consult first.
            const bool recusado = cStat != 0 && !RespostaPerdida::Duplicidade(cStat);
            ShowErrosValidacao(item.Alertas(), QString(),
                               falha + (recusado ? QStringLiteral("\nCorrija o MDF-e e envie novamente; a série e o "
                                                                  "número são mantidos.")
                                                 : QStringLiteral("\nConsulte o MDF-e antes de reenviar: a sefaz pode "
                                                                  "tê-lo autorizado sem que a resposta chegasse.")));
        } else if (!enviado) {
            // Reached when the engine raised no error but reported the send as unsuccessful; the
            // status and message then come from the manifest itself.
            KDialog(QStringLiteral("MDF-e não autorizado."), Titulo, QStringLiteral("ERRO"),
                    QStringLiteral("%1 - %2\nCorrija o MDF-e e envie novamente; a série e o número são mantidos.")
                        .arg(item.cStat())
                        .arg(item.Msg()));
        }
        return false;
    }
    // The lost-answer text needs both conditions: the send returned no success and left an error,
    // yet the manifest is confirmed.
    if (enviado || falha.isEmpty())
        KDialog(QStringLiteral("MDF-e Autorizado."), Titulo, QStringLiteral("INFO"));
    else
        KDialog(QStringLiteral("MDF-e Autorizado."), Titulo, QStringLiteral("INFO"),
                QStringLiteral("A resposta do envio se perdeu; a autorização foi obtida pela consulta do MDF-e."));

    UI().status(QStringLiteral("Gerando o DAMDFE..."));
    TDAMDFEPrinter& damdfe = m_dm.MDFeDAMDFE();
    try {
        // The name is set just for this PDF. The printer object belongs to the data module, so the
        // name is cleared on success and in the catch, or the next document would inherit it.
        damdfe.setNomeDocumento(chave + QStringLiteral("-mdfe.pdf"));
        damdfe.ImprimirDAMDFePDF(&item.MDFe());
        // Taken before the optional printing, so a printer error still leaves the caller with the
        // path of the finished PDF.
        arquivoPDF = damdfe.ArquivoPDF();
        damdfe.setNomeDocumento({});
        // The preview and the printer dialog are the clerk's: no progress over them.
        UI().fechaStatus();
        if (imprimir)
            damdfe.ImprimirDAMDFe(&item.MDFe());
        etapa("pdf");
    } catch (const std::exception& e) {
        damdfe.setNomeDocumento({});
        KDialog(QStringLiteral("O MDF-e foi autorizado, mas o DAMDFE não pôde ser gerado."), Titulo,
                QStringLiteral("ERRO"),
                QString::fromUtf8(e.what()) + QStringLiteral("\nImprima o DAMDFE novamente pela tela do MDF-e."));
    }
    // A failed DAMDFE does not change the result: the authorisation is already recorded.
    return item.cStat() == 100;
}

// Writes the authorisation held by the engine's first manifest to the row `codigo`. The caller
// must make sure both are the same document, since only the confirmation is checked here.
bool TDMFuncoesMDFe::RegistraAutorizacao(int codigo)
{
    TMDFeEngine& motor = m_dm.MDFe();
    // Nothing to record: returns without a message and leaves the public result fields as they
    // were.
    if (motor.Manifestos().isEmpty() || !motor.Manifestos().Items(0).Confirmado())
        return false;
    const Manifesto& item = motor.Manifestos().Items(0);
    const TProcMDFe& prot = item.MDFe().procMDFe;
    chave = item.NumID();
    protocolo = prot.nProt;
    status = prot.cStat;
    // The synchronous send has no receipt: its answer's protocol stands for
    // it (empty when the authorisation came back by consultation).
    const QString recibo = motor.WebServices().Enviar().UltimaResposta().Protocolo;
    try {
        m_dm.TRAux.reinicia();
        // STATUS_GERAL changes only for status 100; another confirmed status is stored without it.
        // Both statements take the same five values in the same order, so a column added to one
        // must be added to the other.
        const QString sql = status == 100
            ? QStringLiteral("update MDFE_NEW set STATUS_GERAL = 1, RET_PROTOCOLO = ?, RET_STATUS = ?, "
                             "RET_RECIBO_MENS = ?, RET_CHAVE = ? where CODIGO = ?")
            : QStringLiteral("update MDFE_NEW set RET_PROTOCOLO = ?, RET_STATUS = ?, RET_RECIBO_MENS = ?, "
                             "RET_CHAVE = ? where CODIGO = ?");
        QSqlQuery q = executa(m_dm.TRAux.db(), sql, {protocolo, status, recibo, chave, codigo});
        // An update that matches no row is not an SQL error, so the count is checked. Throwing
        // sends this case through the same rollback and message as a database failure.
        if (q.numRowsAffected() != 1)
            throw DataError(QStringLiteral("O MDF-e %1 não foi encontrado no banco de dados.").arg(codigo));
        m_dm.TRAux.confirma();
    } catch (const DataError& e) {
        m_dm.TRAux.desfaz();
        // The clerk gets the key, protocol and file path because the database has none of this
        // answer. chave, protocolo and status also stay filled although false is returned.
        KDialog(QStringLiteral("O MDF-e foi autorizado pela sefaz, mas a autorização não pôde ser gravada."), Titulo,
                QStringLiteral("ERRO"),
                QStringLiteral("%1\nChave %2, protocolo %3. O XML autorizado está guardado em %4.\nEnvie o MDF-e "
                               "novamente: a autorização será registrada sem usar outro número.")
                    .arg(e.mensagem(), chave, protocolo, item.NomeArq()));
        return false;
    }
    return true;
}

// Asks the authority about a manifest whose answer was lost, without transmitting it again. The
// signed file from the send is what is consulted; the row is used only to work out that file's
// name.
bool TDMFuncoesMDFe::ConsultaAutorizacao(int codigo)
{
    TMDFeEngine& motor = m_dm.MDFe();
    QString arquivo;
    try {
        m_dm.TRAux.reinicia();
        const auto r = linhas(m_dm.TRAux.db(),
                              QStringLiteral("select SERIE, RET_STATUS from MDFE_NEW where COD_EMP = ? and CODIGO = ? "
                                             "and MODULO = 1"),
                              {iEmp, codigo});
        // This short transaction ends here because preencher starts its own.
        m_dm.TRAux.confirma();
        if (r.isEmpty()) {
            KDialog(QStringLiteral("MDFe já não Localizada!"), Titulo, QStringLiteral("ERRO"));
            return false;
        }
        if (inteiro(r.first(), "RET_STATUS") >= 1) {
            KDialog(QStringLiteral("MDFe já foi enviada!"), Titulo, QStringLiteral("INFO"));
            return false;
        }
        // The series is bound at the start of a send, so a row without one has never reached
        // transmission and there is nothing to ask about.
        if (r.first().value(QStringLiteral("SERIE")).isNull()) {
            KDialog(QStringLiteral("Este MDF-e ainda não foi enviado."), Titulo, QStringLiteral("INFO"),
                    QStringLiteral("Use \"Enviar\" para transmiti-lo."));
            return false;
        }
        m_dm.CarregaParametros(false);
        motor.Manifestos().Clear();
        Manifesto& item = motor.Manifestos().Add();
        int qCTe = 0;
        int qNFe = 0;
        preencher(codigo, item.MDFe(), qCTe, qNFe);
        // The manifest is generated only so that its file name can be computed; it is neither
        // signed nor sent.
        motor.Manifestos().GerarMDFe();
        // The name the send filed it under.
        arquivo = item.CalcularNomeArquivoCompleto();
    } catch (const DataError& e) {
        m_dm.TRAux.desfaz();
        KDialog(QStringLiteral("Não foi possível ler o MDF-e."), Titulo, QStringLiteral("ERRO"), e.mensagem());
        return false;
    } catch (const EngineError& e) {
        KDialog(QStringLiteral("Não foi possível montar o MDF-e."), Titulo, QStringLiteral("ERRO"), e.mensagem());
        return false;
    }
    // The rebuilt manifest is dropped so that the signed one loaded from disk takes index 0. The
    // load is attempted only if the file exists.
    motor.Manifestos().Clear();
    if (!QFile::exists(arquivo) || !motor.Manifestos().LoadFromFile(arquivo)) {
        KDialog(QStringLiteral("O XML assinado deste MDF-e não foi encontrado."), Titulo, QStringLiteral("ERRO"),
                QStringLiteral("Procurado em %1. Envie o MDF-e novamente: a série e o número são mantidos.").arg(arquivo));
        return false;
    }
    UI().status(QStringLiteral("Consultando MDF-e..."));
    QString falha;
    try {
        // An engine error is kept as text instead of ending the method, because the confirmation
        // test below comes first, as it does after a send.
        motor.Consultar();
    } catch (const EngineError& e) {
        falha = e.mensagem();
    }
    UI().fechaStatus();
    const Manifesto& item = motor.Manifestos().Items(0);
    if (item.Confirmado()) {
        if (!RegistraAutorizacao(codigo))
            return false;
        KDialog(QStringLiteral("MDF-e Autorizado."), Titulo, QStringLiteral("INFO"));
        return item.cStat() == 100;
    }
    // With no engine error, the authority's own code and reason are shown; otherwise the error
    // text takes their place.
    const auto& resposta = motor.WebServices().Consulta().UltimaResposta();
    KDialog(QStringLiteral("O MDF-e não consta como autorizado."), Titulo, QStringLiteral("ERRO"),
            (falha.isEmpty() ? QStringLiteral("%1 - %2").arg(resposta.cStat).arg(resposta.xMotivo) : falha)
                + QStringLiteral("\nSe a sefaz não o recebeu, envie o MDF-e novamente: a série e o número são "
                                 "mantidos."));
    return false;
}

// Fills the engine's manifest from the database within one TRAux transaction. It throws DataError
// when a main record is absent or a required number is malformed, which leaves m half filled, so
// callers must not use it then. qCTe and qNFe are added to and must come in as 0.
void TDMFuncoesMDFe::preencher(int codigo, TMDFe& m, int& qCTe, int& qNFe)
{
    QSqlDatabase db = m_dm.TRAux.db();
    m_dm.TRAux.reinicia();
    const QVariantList chaveMDFe{codigo};

    // The left join keeps a manifest without a matching vehicle; its vehicle columns then read as
    // empty or 0. A lookup by name returns the first column so named, and M.* comes first, so the
    // vehicle capacities have aliases to stay distinct from manifest columns.
    const auto mdfes = linhas(db,
                              QStringLiteral("select M.*, V.PLACA, V.RENAVAM, V.TARA_KG, V.CAPACIDADE_KG AS V_CAP_KG, "
                                             "V.CAPACIDADE_M3 AS V_CAP_M3, V.PROPRIEDADE_VEIC, V.TIPO_RODADO, "
                                             "V.TIPO_CARROCERIA, V.UF_LICENCIADO, V.P_CPF, V.P_CNPJ, V.P_RNTRC, "
                                             "V.P_NOME, V.P_IE, V.P_UF, V.P_TIPO from MDFE_NEW M "
                                             "left join VEICULOS V on V.COD_EMP = M.COD_EMP and V.COD = M.COD_VEIC "
                                             "where M.COD_EMP = ? and M.CODIGO = ? and M.MODULO = 1"),
                              {iEmp, codigo});
    const auto parametros = linhas(db, QStringLiteral("select * from PARAMETROS_CTE where COD_EMP = ?"), {iEmp});
    const auto empresas = linhas(db, QStringLiteral("select * from EMPRESA where COD_EMP = ?"), {iEmp});
    if (mdfes.isEmpty() || parametros.isEmpty() || empresas.isEmpty())
        throw DataError(QStringLiteral("O MDF-e, a empresa ou os parâmetros da empresa não foram encontrados."));
    const QSqlRecord& r = mdfes.first();
    const QSqlRecord& p = parametros.first();
    const QSqlRecord& e = empresas.first();

    // Identification.
    auto& ide = m.ide;
    // The first two digits of a municipality code are its state: 3550308 gives 35.
    ide.cUF = numero(txt(e, "CODIGO_MUNICIPIO").left(2), QStringLiteral("O código do município da empresa"));
    // Zero selects production. A null column also reads as 0, so an unset parameter means
    // production too.
    ide.tpAmb = inteiro(p, "MDFE_HAMBIENTE") == 0 ? taProducao : taHomologacao;
    ide.tpEmit = teTranspCargaPropria;
    const bool terceiro = txt(r, "PROPRIEDADE_VEIC") != u"P";
    ide.tpTransp = terceiro ? ttTAC : ttNenhum;
    ide.mod = 58;
    ide.serie = inteiro(r, "SERIE");
    // Series 12 and number 123456789 join to 12123456789, which leaves 23456789 for cMDF. Nothing
    // random enters, so building the same row again gives the same code; ConsultaAutorizacao
    // depends on such a rebuild to find the signed file.
    ide.nMDF = inteiro(r, "NUMERO");
    // Series then number as one number, kept to the key's eight digits.
    ide.cMDF = static_cast<int>((QString::number(ide.serie) + QString::number(ide.nMDF)).toLongLong()
                                % LimiteCodigoNumerico);
    ide.modal = mmRodoviario;
    ide.dhEmi = r.value(QStringLiteral("DH_EMI")).toDateTime();
    ide.dhIniViagem = r.value(QStringLiteral("DH_SAIDA")).toDateTime();
    ide.tpEmis = txt(p, "TP_EMISSAO") == u"1" ? teContingencia : teNormal;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = sVersao.isEmpty() ? Func::VersaoPrograma() : sVersao;
    ide.UFIni = txt(r, "UF_INI");
    ide.UFFim = txt(r, "UF_FIM");
    for (const QSqlRecord& c :
         linhas(db, QStringLiteral("select distinct D.INI_IBGE, MU.UF, MU.DESCRICAO from MDFE_NEW_MANUAL_DOCS D "
                                   "join MUNICIPIOS MU on MU.CODIGO_MUNICIPIO = D.INI_IBGE where D.COD_CTE = ?"),
                chaveMDFe)) {
        // Loading places outside the starting state are left out of the document without a
        // warning.
        if (txt(c, "UF") != ide.UFIni)
            continue;
        ide.infMunCarrega.New() = {inteiro(c, "INI_IBGE"), txt(c, "DESCRICAO")};
    }
    // ORDEM keeps the states in the sequence of the route; the table's own order would not be
    // guaranteed.
    for (const QSqlRecord& u :
         linhas(db, QStringLiteral("select UF from MDFE_NEW_PERCURSO where COD_MDFE = ? order by ORDEM"), chaveMDFe))
        ide.infPercurso.New().UFPer = txt(u, "UF");

    // Issuer.
    m.emit_.CNPJCPF = Func::SomenteDigitos(sCNPJEmpresa);
    m.emit_.IE = digitos(e, "INSC_EMP");
    m.emit_.xNome = txt(e, "RAZAO_EMP");
    m.emit_.xFant = txt(e, "FANTASIA_EMP");
    auto& end = m.emit_.enderEmit;
    end.xLgr = txt(e, "END_EMP");
    end.nro = txt(e, "NUMERO_EMP");
    end.xBairro = txt(e, "BAI_EMP");
    end.cMun = numero(txt(e, "CODIGO_MUNICIPIO"), QStringLiteral("O código do município da empresa"));
    end.xMun = txt(e, "CID_EMP");
    // Reduced to digits first, so a hyphen in the register does no harm: "01310-100" becomes
    // 1310100.
    end.CEP = numero(digitos(e, "CEP_EMP"), QStringLiteral("O CEP da empresa"));
    end.UF = txt(e, "EST_EMP");
    end.fone = digitos(e, "TEL_EMP");

    // Road modal.
    auto& rodo = m.infModal.rodo;
    rodo.RNTRC = txt(p, "RNTRC");
    rodo.infANTT.RNTRC = rodo.RNTRC;
    for (const QSqlRecord& c : linhas(db, QStringLiteral("select * from MDFE_CIOT where COD_MDFE = ? order by CODIGO"),
                                      chaveMDFe))
        rodo.infANTT.infCIOT.New() = {txt(c, "CIOT"), digitos(c, "CNPJ")};
    for (const QSqlRecord& v :
         linhas(db, QStringLiteral("select * from MDFE_VALE_PEDAGIO where COD_MDFE = ? order by CODIGO"), chaveMDFe)) {
        TDispValePed& d = rodo.infANTT.valePed.disp.New();
        d.CNPJForn = digitos(v, "CNPJ_FORNE");
        d.CNPJPg = digitos(v, "CNPJ_RESPONSAVEL");
        d.nCompra = txt(v, "NUM_COMPROVANTE");
        d.vValePed = decimal(v, "VALOR");
        d.tpValePed = enumDe(txt(v, "TPVALEPED"), tvNenhum);
        // The category exists once for the whole voucher group, while the table has it on each
        // row, so the last row by CODIGO decides.
        rodo.infANTT.valePed.categCombVeic = txt(v, "CATEGCOMBVEIC");
    }
    for (const QSqlRecord& c :
         linhas(db, QStringLiteral("select * from MDFE_CONTRATANTE where COD_MDFE = ? order by CODIGO"), chaveMDFe))
        rodo.infANTT.infContratante.New().CNPJCPF = digitos(c, "CNPJ");
    for (const QSqlRecord& pg :
         linhas(db, QStringLiteral("select * from MDFE_NEW_INF_PAG where COD_MDFE = ? order by INFPG_COD"), chaveMDFe)) {
        TInfPag& pag = rodo.infANTT.infPag.New();
        pag.xNome = txt(pg, "INFPG_XNOME");
        pag.idEstrangeiro = txt(pg, "INFPG_ID_ESTRANGEIRO");
        pag.CNPJCPF = digitos(pg, "INFPG_CNPJ");
        pag.vContrato = decimal(pg, "INFPG_VCONTRATO");
        pag.indPag = enumDe(txt(pg, "INFPG_INDPAG"), ipVista);
        pag.indAntecipaAdiant = tiNao;
        // Components and instalments hang on the payment's own code, not on the manifest's.
        const QVariantList chavePag{pg.value(QStringLiteral("INFPG_COD"))};
        for (const QSqlRecord& c :
             linhas(db, QStringLiteral("select * from MDFE_NEW_COMP_PG_FRETE where INFPG_COD = ? order by CPGF_COD"),
                    chavePag)) {
            TCompPag& comp = pag.Comp.New();
            comp.tpComp = enumDe(txt(c, "CPGF_TPCOMP"), cpOutros);
            comp.vComp = decimal(c, "CPGF_VCOMP");
            comp.xComp = txt(c, "CPGF_XCOMP");
        }
        // Instalment rows of a payment that is not ipPrazo stay in the table but are not written
        // to the document.
        if (pag.indPag == ipPrazo) {
            for (const QSqlRecord& c : linhas(db,
                                              QStringLiteral("select * from MDFE_NEW_INF_PG_PRAZO where IPGP_INFPG_COD "
                                                             "= ? order by IPGP_NPARCELA, IPGP_COD"),
                                              chavePag)) {
                TInfPrazo& prazo = pag.infPrazo.New();
                prazo.nParcela = inteiro(c, "IPGP_NPARCELA");
                prazo.dVenc = c.value(QStringLiteral("IPGP_DVENC")).toDate();
                prazo.vParcela = decimal(c, "IPGP_VPARCELA");
            }
        }
        // The layout takes one of IPEF, bank and agency, or PIX: the IPEF
        // first, then bank and agency, then the PIX key.
        pag.infBanc.CNPJIPEF = digitos(pg, "INFPG_CNPJIPEF");
        if (pag.infBanc.CNPJIPEF.isEmpty()) {
            pag.infBanc.codBanco = txt(pg, "INFPG_CODBANCO");
            pag.infBanc.codAgencia = txt(pg, "INFPG_CODAGENCIA");
            if (pag.infBanc.codBanco.isEmpty())
                pag.infBanc.PIX = txt(pg, "INFPG_PIX");
        }
    }

    // Traction vehicle.
    auto& veic = rodo.veicTracao;
    veic.cInt = txt(r, "COD_VEIC");
    veic.placa = placa(r, "PLACA");
    veic.RENAVAM = digitos(r, "RENAVAM");
    veic.tara = inteiro(r, "TARA_KG");
    veic.capKG = inteiro(r, "V_CAP_KG");
    veic.capM3 = inteiro(r, "V_CAP_M3");
    const int rodado = inteiro(r, "TIPO_RODADO");
    // tpRod has no "not applicable" code in the layout: anything else is "other".
    veic.tpRod = rodado >= 1 && rodado <= 6 ? static_cast<TpcnTipoRodado>(rodado) : trOutros;
    veic.tpCar = carroceria(txt(r, "TIPO_CARROCERIA"));
    veic.UF = txt(r, "UF_LICENCIADO");
    if (txt(r, "PROPRIEDADE_VEIC") == u"T") {
        // The register number is padded to eight digits, "1234567" becoming "01234567"; a longer
        // one is not cut. The trailers below take theirs as stored.
        veic.prop = proprietario(txt(r, "P_CPF"), txt(r, "P_CNPJ"), txt(r, "P_RNTRC").rightJustified(8, u'0'),
                                 txt(r, "P_NOME"), txt(r, "P_IE"), txt(r, "P_UF"), txt(r, "P_TIPO"));
        if (veic.prop.CNPJCPF.size() == 11)
            ide.tpTransp = ttTAC;
    }
    for (const QSqlRecord& c :
         linhas(db, QStringLiteral("select * from MDFE_CONDUTORES where COD_MDFE = ? order by CODIGO"), chaveMDFe))
        veic.condutor.New() = {txt(c, "NOME_COND"), digitos(c, "CPF_COND")};

    // Trailers.
    for (const QSqlRecord& c :
         linhas(db, QStringLiteral("select * from MDFE_REBOQUE where COD_MDFE = ? order by CODIGO"), chaveMDFe)) {
        TVeicReboque& reb = rodo.veicReboque.New();
        // A trailer's internal code is the CODIGO of its own row, whereas the traction vehicle
        // uses COD_VEIC.
        reb.cInt = txt(c, "CODIGO");
        reb.placa = placa(c, "PLACA");
        reb.RENAVAM = digitos(c, "RENAVAM");
        reb.tara = inteiro(c, "TARA");
        reb.capKG = inteiro(c, "CAPACIDADE_KG");
        reb.capM3 = inteiro(c, "CAPACIDADE_M3");
        if (txt(c, "PROPRIETARIO") == u"T")
            reb.prop = proprietario(txt(c, "CPF"), txt(c, "CNPJ"), txt(c, "RNTRC"), txt(c, "NOME_PROP"), txt(c, "IE"),
                                    txt(c, "UF"), txt(c, "TP_PROPRIETARIO"));
        reb.tpCar = carroceria(txt(c, "TIPO_CARROCERIA"));
        reb.UF = txt(c, "UF_LIC");
    }

    // Documents by unloading municipality.
    const auto descargas = linhas(
        db,
        QStringLiteral("select distinct X.FIM_IBGE, MU.UF, MU.DESCRICAO from ("
                       "select C.FIM_IBGE from CTE C join MDFE_NEW_CTE L on L.CHAVE = C.ENVIO_CHAVE where L.COD_CTE = ? "
                       "union select D.MUNICIPIO from MDFE_NEW_MANUAL_DOCS D where D.COD_CTE = ?) X "
                       "join MUNICIPIOS MU on MU.CODIGO_MUNICIPIO = X.FIM_IBGE"),
        {codigo, codigo});
    // The query binds the manifest code twice, once for each half of the union. The union merges a
    // place found in both halves, so each municipality gets a single group.
    for (const QSqlRecord& d : descargas) {
        TInfMunDescarga& mun = m.infDoc.infMunDescarga.New();
        mun.cMunDescarga = inteiro(d, "FIM_IBGE");
        mun.xMunDescarga = txt(d, "DESCRICAO");
        for (const QSqlRecord& doc :
             linhas(db, QStringLiteral("select * from MDFE_NEW_MANUAL_DOCS where COD_CTE = ? and MUNICIPIO = ? order by ORDEM"),
                    {codigo, mun.cMunDescarga})) {
            // Upper-cased so that "nfe" and "NFE" are the same; a row of another type is skipped
            // and not counted.
            const QString tipo = txt(doc, "TIPO").toUpper();
            if (tipo == u"NFE") {
                mun.infNFe.New().chNFe = digitos(doc, "CHAVE");
                // Counted as the key is added, so the totals written further down agree with the
                // lists.
                ++qNFe;
            } else if (tipo == u"CTE") {
                mun.infCTe.New().chCTe = digitos(doc, "CHAVE");
                ++qCTe;
            }
        }
    }

    // Insurance.
    for (const QSqlRecord& s : linhas(db, QStringLiteral("select * from MDFE_SEGURO where COD_MDFE = ? order by CODIGO"),
                                      chaveMDFe)) {
        TSegMDFe& seg = m.seg.New();
        seg.infResp.CNPJCPF = digitos(s, "CNPJ_RESPONSAVEL");
        // The issuer is the responsible party when both tax numbers match. Both sides are digits
        // only, so punctuation does not matter, but the issuer block must be filled before this
        // loop.
        seg.infResp.respSeg = seg.infResp.CNPJCPF == m.emit_.CNPJCPF ? rmEmitente : rmContratante;
        seg.infSeg.xSeg = txt(s, "SEGURADORA");
        seg.infSeg.CNPJ = digitos(s, "CNPJ_SEGURADORA");
        seg.nApol = txt(s, "NUM_APOLICE");
        seg.aver.New().nAver = txt(s, "NUM_AVERBACAO");
    }

    // Predominant product, totals, seals, additional information.
    m.prodPred.tpCarga = enumDe(txt(r, "TP_CARGA"), caCargaGeral);
    m.prodPred.xProd = txt(r, "DESCRICAO_PROD");
    m.prodPred.cEAN = txt(r, "EAN");
    m.prodPred.NCM = txt(r, "NCM");
    // An absent postal code is written as 0. Other text that is not a number still stops the
    // build, with the field named in the message.
    m.prodPred.infLocalCarrega.CEP =
        numero(txt(r, "CEP_CARREGAMENTO").isEmpty() ? QStringLiteral("0") : txt(r, "CEP_CARREGAMENTO"),
               QStringLiteral("O CEP do local de carregamento"));
    m.prodPred.infLocalDescarrega.CEP =
        numero(txt(r, "CEP_DESCARREGAMENTO").isEmpty() ? QStringLiteral("0") : txt(r, "CEP_DESCARREGAMENTO"),
               QStringLiteral("O CEP do local de descarregamento"));
    m.tot.qCTe = qCTe;
    m.tot.qNFe = qNFe;
    m.tot.vCarga = decimal(r, "CARGA_VALOR");
    // Code 2 is tonnes; anything else, null included, is taken as kilograms.
    m.tot.cUnid = inteiro(r, "CARGA_UNID") == 2 ? uTON : uKG;
    m.tot.qCarga = decimal(r, "CARGA_QUANT");
    for (const QSqlRecord& l : linhas(db, QStringLiteral("select NUM_LACRE from MDFE_LACRES where COD_MDFE = ? order by CODIGO"),
                                      chaveMDFe))
        m.lacres.New().nLacre = txt(l, "NUM_LACRE");
    m.infAdic.infCpl = txt(r, "INFO_ADD");
    // Nothing was written; this just ends the read transaction before the caller starts signing.
    m_dm.TRAux.confirma();
}
