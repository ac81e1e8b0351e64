#pragma once
// Sends one message over SMTP (libcurl): the company's mail settings, the
// recipients, subject, body and attached files. The send runs on a worker
// thread; progress and the result reach the user on the window thread through
// the user-interface port, as the other long operations do.

#include "engine/common/segredoembaralhado.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDM;
class TEnviaEmail;

struct MensagemEmail
{
    QString host;
    int porta = 0;
    QString usuario;
    SegredoEmbaralhado senha;
    QString remetente;
    QString nomeRemetente;
    QStringList destinatarios;
    QString assunto;
    QString corpo;
    bool corpoHtml = true;
    QStringList anexos; // file paths
    bool ssl = false;          // implicit TLS from the first byte (smtps)
    bool tlsAutomatico = false; // STARTTLS, required
    // Trusted in addition to the system's bundle (PEM); the server is always checked.
    QString arquivoCA;

    // The settings, subject and body loaded in the data module's component.
    static MensagemEmail de(const TEnviaEmail& config);
};

// The steps reported while sending, in this order.
enum class EtapaEmail { Inicio, Login, Envio };

// The optional extra trusted certificates for the mail server, a PEM file set
// in the local INI (section "Email", key "ArquivoCA"; a relative path is
// beside the program). Empty when not set.
QString arquivoCAEmail(const TDM& dm);

// Sends `m` on the calling thread. Returns the error text, empty on success.
// `etapa` is called on the calling thread. The password never appears in what
// is returned or reported.
QString enviarEmailAgora(const MensagemEmail& m, const std::function<void(EtapaEmail)>& etapa = {});

// Sends on a worker thread and reports on the window thread: the status lines
// "Enviando e-mail...", "SMTP - Login...", "Enviando...", then either
// "Mensagem enviada com sucesso!" or "Erro ao enviar e-mail" with the details.
// `aoTerminar` (optional) runs on the window thread after the report.
void enviarEmailEmSegundoPlano(MensagemEmail m, std::function<void(const QString& erro)> aoTerminar = {});
