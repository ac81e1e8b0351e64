/*
 * Builds one MIME message with libcurl and delivers it over SMTP, turning a failure into a
 * Portuguese text for the user; an empty text means success. enviarEmailAgora checks the message
 * before any network use, then calls umaTentativa, going round again only while the failure came
 * before a connection was made. One Etapas object serves all the attempts and is handed to
 * libcurl's debug callback, which reports the login and sending steps. enviarEmailEmSegundoPlano
 * makes the same call on a worker thread and posts the status lines and the result to the
 * application object, so window code runs on its thread.
 */
#include "output/envioemail.h"

#include "data/dm.h"
#include "data/enviaemail.h"
#include "data/interfaceusuario.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// Header texts come from settings and typed fields: a line break there would
// start a header of the typist's choosing.
QString semQuebras(QString texto)
{
    // Each break character becomes its own space, so "a\r\nb" ends up with two spaces between the
    // letters.
    texto.replace(u'\r', u' ').replace(u'\n', u' ');
    return texto.trimmed();
}

// RFC 2047 encoded words for non-ASCII text, in chunks that keep each word
// under the line limit and never split a character.
QByteArray cabecalho(const QString& texto)
{
    // Control characters count as non-ASCII here, so a single tab sends the whole text through the
    // encoding below. An empty text is returned empty.
    bool ascii = true;
    for (QChar c : texto)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii)
        return texto.toLatin1();
    QByteArrayList palavras;
    QByteArray pedaco;
    for (int i = 0; i < texto.size(); ++i) {
        QString c(texto[i]);
        // QString holds UTF-16, so a character above U+FFFF takes two units. Both halves must be
        // converted together, because a lone half has no valid UTF-8 form.
        if (texto[i].isHighSurrogate() && i + 1 < texto.size())
            c += texto[++i];
        const QByteArray bytes = c.toUtf8();
        // 45 bytes become 60 base64 characters, and the 12 of the wrapper make 72, under the 75
        // that RFC 2047 allows. With 44 bytes collected, a two-byte "ã" would make 46, so the word
        // is closed first and "ã" starts the next one.
        if (pedaco.size() + bytes.size() > 45) {
            palavras << "=?UTF-8?B?" + pedaco.toBase64() + "?=";
            pedaco.clear();
        }
        pedaco += bytes;
    }
    if (!pedaco.isEmpty())
        palavras << "=?UTF-8?B?" + pedaco.toBase64() + "?=";
    // A line break followed by a space folds the header. Readers drop the white space between
    // neighbouring encoded words, so the text joins up again without gaps.
    return palavras.join("\r\n ");
}

// Requires exactly one "@" with at least one character on each side; a domain without a dot
// passes. Angle brackets and commas are refused because the address is later put between "<" and
// ">" and joined into the comma-separated To header.
bool enderecoValido(const QString& endereco)
{
    static const QRegularExpression re(QStringLiteral("^[^\\s<>\"(),;:@]+@[^\\s<>\"(),;:@]+$"));
    return re.match(endereco).hasMatch();
}

// Accepts a plain name or IPv4 address, or an IPv6 address in square brackets such as "[::1]". A
// "/", "@" or bare ":" would change how the URL built in umaTentativa splits into host, port and
// path; the port has its own field.
bool hostValido(const QString& host)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9_.-]+|\\[[0-9A-Fa-f:.]+\\])$"));
    return re.match(host).hasMatch();
}

// Goes by the text after the last dot, in any letter case: "NOTA.XML" gives application/xml.
// Unknown or missing suffixes get the generic binary type.
QByteArray tipoAnexo(const QString& caminho)
{
    const QString ext = QFileInfo(caminho).suffix().toLower();
    if (ext == u"xml")
        return "application/xml";
    if (ext == u"pdf")
        return "application/pdf";
    if (ext == u"txt")
        return "text/plain";
    return "application/octet-stream";
}

// The system's bundle followed by the extra certificates, as one PEM blob.
QByteArray confiaveis(CURL* c, const QString& extra)
{
    QByteArray pem;
    char* padrao = nullptr;
    // libcurl may have no default bundle file to name, which leaves the pointer null. The added
    // line break keeps the last line of the bundle apart from the first line of the extra file.
    if (curl_easy_getinfo(c, CURLINFO_CAINFO, &padrao) == CURLE_OK && padrao) {
        QFile f(QFile::decodeName(padrao));
        if (f.open(QIODevice::ReadOnly))
            pem = f.readAll() + '\n';
    }
    // A file that cannot be opened adds nothing, and an empty result tells the caller to leave
    // libcurl's own trust settings as they are.
    QFile f(extra);
    if (f.open(QIODevice::ReadOnly))
        pem += f.readAll();
    return pem;
}

// State shared with the debug callback. The pointer is borrowed, so the function it refers to must
// outlive the transfer; the two flags make each step report at most once, also across repeated
// attempts.
struct Etapas {
    const std::function<void(EtapaEmail)>* avisa = nullptr;
    bool login = false, envio = false;
};

// Watches the commands libcurl sends only to tell the steps apart; nothing of
// what passes here is kept (the AUTH lines carry the password).
int observa(CURL*, curl_infotype tipo, char* dados, size_t tamanho, void* ponteiro)
{
    auto* e = static_cast<Etapas*>(ponteiro);
    // Only outgoing commands matter here; replies, message data and libcurl's own notes are
    // skipped. The callback has to return 0.
    if (tipo != CURLINFO_HEADER_OUT || !e->avisa || !*e->avisa)
        return 0;
    // The buffer is not null-terminated, so its size bounds the view. Nine bytes are enough for
    // the longest prefix compared, "MAIL FROM".
    const QByteArray inicio = QByteArray::fromRawData(dados, int(std::min<size_t>(tamanho, 9))).toUpper();
    // Login is never reported after sending has begun. Without a user name there is no AUTH
    // command, and the report goes straight to the sending step.
    if (!e->login && !e->envio && inicio.startsWith("AUTH ")) {
        e->login = true;
        (*e->avisa)(EtapaEmail::Login);
    } else if (!e->envio && inicio.startsWith("MAIL FROM")) {
        e->envio = true;
        (*e->avisa)(EtapaEmail::Envio);
    }
    return 0;
}

// Turns a libcurl code into advice the user can act on. The wording stays general, since
// umaTentativa appends the technical detail and the server's reply code.
QString explicaErro(CURLcode codigo, const MensagemEmail& m)
{
    const QString servidor = QStringLiteral("%1:%2").arg(m.host).arg(m.porta);
    switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("O servidor SMTP \"%1\" não foi encontrado. Confira o nome do servidor nas "
                              "configurações de e-mail e a conexão com a internet.").arg(m.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor SMTP %1. Confira o servidor e a porta nas "
                              "configurações de e-mail e se um firewall bloqueia a conexão.").arg(servidor);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor SMTP %1 não respondeu a tempo. Confira a porta e o tipo de autenticação "
                              "e tente de novo.").arg(servidor);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor SMTP recusou o login. Confira o usuário e a senha nas configurações de "
                              "e-mail (alguns provedores exigem uma senha de aplicativo).");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor SMTP %1 não oferece TLS. Confira a porta e o tipo de autenticação nas "
                              "configurações de e-mail.").arg(servidor);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O certificado do servidor SMTP %1 não é confiável ou não corresponde ao nome do "
                              "servidor. Confira o nome do servidor nas configurações de e-mail.").arg(servidor);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha na conexão segura com o servidor SMTP %1. Confira a porta e o tipo de "
                              "autenticação (SSL costuma usar a porta 465; TLS, a 587).").arg(servidor);
    // Covers the remaining codes, such as a refused recipient or a connection lost halfway.
    default:
        return QStringLiteral("O servidor SMTP %1 não aceitou a mensagem. Confira as configurações de e-mail e "
                              "tente de novo.").arg(servidor);
    }
}

// Failures before a connection was made: worth another attempt.
bool valeRepetir(CURLcode codigo, CURL* curl)
{
    if (codigo == CURLE_COULDNT_RESOLVE_HOST || codigo == CURLE_COULDNT_CONNECT)
        return true;
    // The connect time stays 0 until a connection is made, which tells the two kinds of time-out
    // apart. After connecting, the server may already have taken the message, and a second attempt
    // could deliver it twice.
    curl_off_t conectou = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &conectou);
    return codigo == CURLE_OPERATION_TIMEDOUT && conectou == 0;
}

// Lets unique_ptr release the handle with curl_easy_cleanup on every return path.
struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Makes a single delivery and returns an empty text on success. The recipient list, header list
// and MIME tree are attached to the handle by pointer, so their guards must stay in scope until
// curl_easy_perform has returned.
QString umaTentativa(const MensagemEmail& m, Etapas& etapas, bool& repetir)
{
    // Cleared first, so that the early return below does not ask for another attempt.
    repetir = false;
    std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
    if (!curl)
        return QStringLiteral("Não foi possível iniciar o envio de e-mail. Feche o programa e tente de novo.");
    CURL* c = curl.get();
    char erroCurl[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erroCurl);
    const QByteArray url = QStringLiteral("%1://%2:%3/")
                               .arg(m.ssl ? QStringLiteral("smtps") : QStringLiteral("smtp"), m.host)
                               .arg(m.porta > 0 ? m.porta : (m.ssl ? 465 : 25))
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for its time-outs, which do not go together with sending
    // from a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(TEnviaEmail::TimeOutMs));
    // This option counts in seconds, while the connect time-out above is in milliseconds: 30000
    // there would be 30 here.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(TEnviaEmail::TimeOutMs / 1000));
    // A stalled transfer ends after the same time; a large attachment on a slow
    // line that keeps moving does not.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(TEnviaEmail::TimeOutMs / 1000));
    // CURLUSESSL_ALL makes the send fail with CURLE_USE_SSL_FAILED when the server offers no TLS,
    // instead of going on in plain text. With neither flag set, TLS is not tried.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(m.ssl || m.tlsAutomatico ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // A certificate blob replaces libcurl's default bundle, so confiaveis reads that bundle in as
    // well. Without an extra file the defaults stay in force.
    const QByteArray pem = m.arquivoCA.isEmpty() ? QByteArray() : confiaveis(c, m.arquivoCA);
    if (!pem.isEmpty()) {
        curl_blob blob{const_cast<char*>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    const QByteArray usuario = m.usuario.toUtf8();
    QByteArray senha = m.senha.texto().toUtf8();
    // Without a user name no credentials are set and no login takes place.
    if (!m.usuario.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData()); // libcurl keeps its own copy
    }
    // Overwrites this local copy. It must stay after the CURLOPT_PASSWORD call, which reads it.
    senha.fill('\0');
    // libcurl calls the debug function only in verbose mode, so the step reports depend on this
    // line.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, observa);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &etapas);

    const QByteArray de = "<" + m.remetente.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData());
    curl_slist* rcpt = nullptr;
    QByteArrayList para;
    for (const QString& d : m.destinatarios) {
        // curl_slist_append copies the text, so a temporary is enough.
        rcpt = curl_slist_append(rcpt, ("<" + d.toUtf8() + ">").constData());
        para << d.toUtf8();
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guardaRcpt(rcpt, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);

    const QString nome = semQuebras(m.nomeRemetente);
    // Takes what follows the "@", for use in the Message-ID. enderecoValido has already made sure
    // that there is exactly one.
    const QByteArray dominio = m.remetente.section(u'@', 1).toUtf8();
    // The lines are built anew for each attempt, so a repeated one carries a fresh date and
    // Message-ID. The To line shows every recipient to the others.
    const QByteArrayList linhas = {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "From: " + (nome.isEmpty() ? QByteArray() : cabecalho(nome) + " ") + de,
        "To: " + para.join(", "),
        "Subject: " + cabecalho(semQuebras(m.assunto)),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + dominio + ">",
    };
    curl_slist* cab = nullptr;
    for (const QByteArray& l : linhas)
        cab = curl_slist_append(cab, l.constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guardaCab(cab, curl_slist_free_all);
    // For a MIME message sent by SMTP, these lines become the message headers; libcurl adds the
    // MIME version and content type itself.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab);

    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), curl_mime_free);
    curl_mimepart* corpo = curl_mime_addpart(mime.get());
    const QByteArray texto = m.corpo.toUtf8();
    // The data is copied, and the explicit size makes the call independent of a terminator.
    curl_mime_data(corpo, texto.constData(), size_t(texto.size()));
    curl_mime_type(corpo, m.corpoHtml ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    curl_mime_encoder(corpo, "quoted-printable");
    for (const QString& arquivo : m.anexos) {
        curl_mimepart* parte = curl_mime_addpart(mime.get());
        // Only the path is recorded here. The file is read during curl_easy_perform, so it must
        // still exist then.
        curl_mime_filedata(parte, QFile::encodeName(arquivo).constData());
        // Replaces the name that curl_mime_filedata took from the path. Double quotes become
        // apostrophes because the name is written between double quotes in the part's header.
        curl_mime_filename(parte, semQuebras(QFileInfo(arquivo).fileName()).replace(u'"', u'\'').toUtf8().constData());
        curl_mime_type(parte, tipoAnexo(arquivo).constData());
        curl_mime_encoder(parte, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode codigo = curl_easy_perform(c);
    if (codigo == CURLE_OK)
        return {};
    // Must run while the handle is alive, because the connect time is read from it.
    repetir = valeRepetir(codigo, c);
    long resposta = 0;
    // Gives the last SMTP reply code, or 0 when no reply arrived, in which case the code is left
    // out of the text.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resposta);
    QString tecnico = QString::fromUtf8(erroCurl).trimmed();
    if (tecnico.isEmpty())
        tecnico = QString::fromUtf8(curl_easy_strerror(codigo));
    const QString senhaClara = m.senha.texto();
    // The technical text can quote the server, so the password is masked in it. An empty password
    // must be skipped: replacing an empty text would insert the mask around each character.
    if (!senhaClara.isEmpty())
        tecnico.replace(senhaClara, QStringLiteral("****"));
    QString detalhe = explicaErro(codigo, m) + QStringLiteral("\n\nDetalhe técnico: ") + tecnico;
    if (resposta > 0)
        detalhe += QStringLiteral(" (resposta do servidor: %1)").arg(resposta);
    return detalhe;
}

QString textoEtapa(EtapaEmail e)
{
    switch (e) {
    case EtapaEmail::Inicio:
        return QStringLiteral("Enviando e-mail...");
    case EtapaEmail::Login:
        return QStringLiteral("SMTP - Login...");
    case EtapaEmail::Envio:
        break;
    }
    return QStringLiteral("Enviando...");
}

} // namespace

// Copies the stored settings only. Recipients, attachments and the extra certificate file are left
// for the caller, and corpoHtml keeps its default of true, which suits the HTML body taken here.
MensagemEmail MensagemEmail::de(const TEnviaEmail& config)
{
    MensagemEmail m;
    m.host = config.Host;
    m.porta = config.Porta;
    m.usuario = config.Usuario;
    m.senha.definir(config.Senha());
    m.remetente = config.Remetente;
    m.nomeRemetente = config.NomeRemetente;
    m.assunto = config.Assunto;
    m.corpo = config.CorpoHtml;
    m.ssl = config.SSL;
    m.tlsAutomatico = config.TLSAutomatico;
    return m;
}

QString arquivoCAEmail(const TDM& dm)
{
    const QString arquivo = dm.LeIni(TDM::ArquivoIni, QStringLiteral("Email"), QStringLiteral("ArquivoCA")).trimmed();
    // absoluteFilePath leaves an absolute path as it is and puts a relative one, such as
    // "certs/mail.pem", under the program's folder.
    return arquivo.isEmpty() ? arquivo : QDir(dm.pastaExecutavel()).absoluteFilePath(arquivo);
}

QString enviarEmailAgora(const MensagemEmail& m, const std::function<void(EtapaEmail)>& etapa)
{
    static std::once_flag uma;
    // libcurl's global set-up must happen once per process. call_once also makes a second thread
    // wait until the first has finished it.
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (etapa)
        etapa(EtapaEmail::Inicio);
    // From here to the loop, the first check that fails decides the text returned, and no
    // connection has been opened yet.
    if (m.host.trimmed().isEmpty())
        return QStringLiteral("O servidor SMTP não está configurado. Preencha as configurações de e-mail da empresa "
                              "(Config → Configurações de email).");
    if (!hostValido(m.host))
        return QStringLiteral("O servidor SMTP \"%1\" não é um nome válido. Corrija-o nas configurações de e-mail.")
            .arg(semQuebras(m.host));
    if (!enderecoValido(m.remetente))
        return QStringLiteral("O e-mail do remetente \"%1\" não é válido. Corrija-o nas configurações de e-mail.")
            .arg(semQuebras(m.remetente));
    if (m.destinatarios.isEmpty())
        return QStringLiteral("Nenhum destinatário informado. Informe o e-mail de quem vai receber a mensagem.");
    for (const QString& d : m.destinatarios)
        if (!enderecoValido(d))
            return QStringLiteral("O e-mail do destinatário \"%1\" não é válido. Corrija o endereço e envie de novo.")
                .arg(semQuebras(d));
    // Checked here because confiaveis skips a file it cannot open without reporting it.
    if (!m.arquivoCA.isEmpty() && !QFileInfo(m.arquivoCA).isReadable())
        return QStringLiteral("O arquivo de certificados confiáveis do e-mail \"%1\" não foi encontrado. Corrija a "
                              "chave ArquivoCA da seção Email no arquivo de configuração ou apague-a.")
            .arg(QDir::toNativeSeparators(m.arquivoCA));
    // One missing attachment, or a folder in place of a file, stops the whole message.
    for (const QString& arquivo : m.anexos) {
        const QFileInfo info(arquivo);
        if (!info.isFile() || !info.isReadable())
            return QStringLiteral("O anexo \"%1\" não foi encontrado ou não pode ser lido. Confira se o arquivo "
                                  "existe e envie de novo.").arg(QDir::toNativeSeparators(arquivo));
    }
    Etapas etapas;
    etapas.avisa = &etapa;
    QString erro;
    // Attempts follow each other without a pause. Success or a failure not worth repeating ends
    // the loop, and if all attempts fail the last error is returned.
    for (int tentativa = 1; tentativa <= TEnviaEmail::Tentativas; ++tentativa) {
        bool repetir = false;
        erro = umaTentativa(m, etapas, repetir);
        if (erro.isEmpty() || !repetir)
            break;
    }
    return erro;
}

// Call it on the window thread, since the first status line is shown directly. The message and the
// callback are taken by value because the send outlasts this call.
void enviarEmailEmSegundoPlano(MensagemEmail m, std::function<void(const QString& erro)> aoTerminar)
{
    QCoreApplication* app = QCoreApplication::instance();
    UI().status(textoEtapa(EtapaEmail::Inicio));
    QThread* t = QThread::create([app, m = std::move(m), aoTerminar = std::move(aoTerminar)] {
        const QString erro = enviarEmailAgora(m, [app](EtapaEmail e) {
            // The first step is already on screen. The others are queued to the application object
            // and run there in the order posted, so the final report comes after them.
            if (e != EtapaEmail::Inicio)
                QMetaObject::invokeMethod(app, [e] { UI().status(textoEtapa(e)); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            app,
            [erro, aoTerminar] {
                // Runs on the application's thread, possibly after the worker has ended, which is
                // why the error and the callback are captured by copy.
                UI().fechaStatus();
                if (erro.isEmpty())
                    KDialog(QStringLiteral("Mensagem enviada com sucesso!"), QStringLiteral("Envio de e-mail"),
                            QStringLiteral("INFO"));
                else
                    KDialog(QStringLiteral("Erro ao enviar e-mail"), QStringLiteral("Erro no envio de e-mail"),
                            QStringLiteral("ERRO"), erro);
                if (aoTerminar)
                    aoTerminar(erro);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    // Closing the program waits for a send under way (its time-outs bound the
    // wait): the worker still reports to the application object.
    QObject::connect(app, &QCoreApplication::aboutToQuit, t, [t] { t->wait(); });
    // Started last, so that even a send that fails at once finds both connections in place.
    t->start();
}
