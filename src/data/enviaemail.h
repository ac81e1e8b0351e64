#pragma once
// The mail settings of the data module: what the SMTP client needs to send the
// company's documents, loaded from its PARAMETROS row by TDM::ConfigurarEmail.
// The engines reach it as their MAIL component.

#include "engine/common/segredoembaralhado.h"

#include <QObject>
#include <QString>

class TEnviaEmail : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Settings the program never changes.
    static constexpr int TimeOutMs = 10000;
    static constexpr int Tentativas = 3;

    QString Host;
    int Porta = 0;
    QString Usuario;
    // Kept scrambled in memory; the only getter that gives it in clear.
    QString Senha() const { return m_senha.texto(); }
    void setSenha(const QString& senha) { m_senha.definir(senha); }
    QString Remetente;
    QString NomeRemetente;
    QString Assunto;
    // The HTML body: the configured message inside the fixed page template.
    QString CorpoHtml;
    bool SSL = false;       // SMTPS from the start (security 1 or 3)
    bool TLSAutomatico = false; // STARTTLS (security 2 or 3)

    // Empties addresses, body and settings.
    void Limpar()
    {
        Host.clear();
        Porta = 0;
        Usuario.clear();
        m_senha.definir({});
        Remetente.clear();
        NomeRemetente.clear();
        Assunto.clear();
        CorpoHtml.clear();
        SSL = TLSAutomatico = false;
    }

    // The page the message text is put in, unchanged ("%s").
    static QString ModeloHtml()
    {
        return QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"UTF-8\">\r\n"
                              "<title>E-Mail</title>\r\n</head>\r\n<body>\r\n%s\r\n</body>\r\n</html>");
    }

private:
    SegredoEmbaralhado m_senha;
};
