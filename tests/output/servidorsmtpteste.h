/*
 * Runs the mail server as a child process for as long as the object lives, and lets a test read
 * back what arrived. The constructor makes key and certificate in a temporary folder, starts the
 * script and waits until it has written its port to a file there. Messages come back through
 * numbered files in the same folder. If anything fails at the start, porta stays 0, so a test has
 * to check it before connecting.
 */
#pragma once
// A real SMTP server on loopback for the e-mail tests (servidorsmtp.py on the
// system's python3 with aiosmtpd): a certificate made with openssl at start,
// STARTTLS required (or TLS from the first byte), AUTH with one known user.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class ServidorSmtpTeste
{
public:
    static inline const QString Usuario = QStringLiteral("remetente@transportadora.test");
    static inline const QString Senha = QStringLiteral("Zq8#senhaSMTP!");

    explicit ServidorSmtpTeste(bool implicito = false)
    {
        QDir(m_pasta.path()).mkdir(QStringLiteral("recebidas"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                       "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", arquivo("chave.pem"),
                       "-out", certificado()});
        // Without a certificate the server is not started at all, and porta keeps its 0.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            qWarning() << "openssl failed:" << openssl.readAllStandardError();
            return;
        }
        QStringList args = {QStringLiteral(OBRANTEL_SERVIDOR_SMTP), "--pasta", pastaRecebidas(), "--certificado",
                            certificado(), "--chave", arquivo("chave.pem"), "--usuario", Usuario, "--senha", Senha,
                            "--arquivo-porta", arquivo("porta")};
        if (implicito)
            args << QStringLiteral("--implicito");
        m_processo.setProcessChannelMode(QProcess::ForwardedChannels);
        m_processo.start(QStringLiteral("/usr/bin/python3"), args);
        QFile arquivoPorta(arquivo("porta"));
        // Waits at most 300 times 50 ms, about 15 seconds, and stops early if the process ends. A
        // file that is still empty converts to 0, so it is closed and read again on the next turn.
        for (int i = 0; i < 300 && porta == 0 && m_processo.state() != QProcess::NotRunning; ++i) {
            QTest::qWait(50);
            if (arquivoPorta.open(QIODevice::ReadOnly)) {
                porta = arquivoPorta.readAll().trimmed().toInt();
                arquivoPorta.close();
            }
        }
        if (porta == 0)
            qWarning() << "SMTP test server did not start:" << m_processo.state() << m_processo.errorString();
    }
    ~ServidorSmtpTeste()
    {
        m_processo.closeWriteChannel(); // the server ends when its input closes
        // Kills the server only if it has not ended within 5 seconds of losing its input.
        if (!m_processo.waitForFinished(5000)) {
            m_processo.kill();
            m_processo.waitForFinished(5000);
        }
    }

    int porta = 0;
    QString certificado() const { return arquivo("certificado.pem"); }
    QString pastaRecebidas() const { return arquivo("recebidas"); }

    // Summaries of the messages received, in arrival order.
    QList<QJsonObject> mensagens() const
    {
        QList<QJsonObject> lista;
        // Numbering starts at 1, and the first missing file ends the list, so a gap would hide the
        // messages after it.
        for (int n = 1;; ++n) {
            QFile f(QDir(pastaRecebidas()).filePath(QStringLiteral("%1.json").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return lista;
            lista << QJsonDocument::fromJson(f.readAll()).object();
        }
    }
    // The raw messages as they arrived.
    QByteArrayList brutas() const
    {
        QByteArrayList lista;
        for (int n = 1;; ++n) {
            QFile f(QDir(pastaRecebidas()).filePath(QStringLiteral("%1.eml").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return lista;
            lista << f.readAll();
        }
    }

private:
    QString arquivo(const char* nome) const { return QDir(m_pasta.path()).filePath(QLatin1String(nome)); }

    // Declared before the process, so the folder is removed after the process object is gone.
    QTemporaryDir m_pasta;
    QProcess m_processo;
};
