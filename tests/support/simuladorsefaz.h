#pragma once
// The tax-authority simulator (sefaz-sim) as a test starts and stops it: its
// own state folder, a free port published in the "porta" file, the client
// CA it accepts. Stopped with SIGTERM when the holder goes.

#include "tests/support/pastasteste.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

class SimuladorSefaz
{
public:
    ~SimuladorSefaz() { Parar(); }

    bool Iniciar(const QString& pasta, const QString& caClientes, QString& erro)
    {
        m_pasta = pasta;
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(PastasTeste::Bin() + QStringLiteral("/sefaz-sim"),
                         {QStringLiteral("--estado"), pasta, QStringLiteral("--ca-clientes"), caClientes});
        const QString arquivo = Arquivo(QStringLiteral("porta"));
        if (!QTest::qWaitFor([&] { return QFile::exists(arquivo) || m_processo.state() == QProcess::NotRunning; },
                             30000)) {
            erro = QStringLiteral("o simulador não publicou a porta em %1 no prazo").arg(arquivo);
            return false;
        }
        QFile f(arquivo);
        porta = f.open(QIODevice::ReadOnly) ? static_cast<quint16>(f.readAll().trimmed().toUInt()) : 0;
        if (porta == 0)
            erro = QStringLiteral("o simulador não publicou a porta em %1").arg(arquivo);
        return porta != 0;
    }

    // Stops with SIGTERM; true when it ended on its own with status 0.
    bool Parar()
    {
        if (m_processo.state() == QProcess::NotRunning)
            return m_processo.exitStatus() == QProcess::NormalExit && m_processo.exitCode() == 0;
        m_processo.terminate();
        if (!m_processo.waitForFinished(15000)) {
            m_processo.kill();
            m_processo.waitForFinished(5000);
            return false;
        }
        return m_processo.exitStatus() == QProcess::NormalExit && m_processo.exitCode() == 0;
    }

    // Queues a fault for the next request (see sefaz-sim's falhas.txt).
    bool Falha(const QByteArray& linha) const
    {
        QFile f(Arquivo(QStringLiteral("falhas.txt")));
        return f.open(QIODevice::Append) && f.write(linha + '\n') == linha.size() + 1;
    }

    QString Arquivo(const QString& nome) const { return QDir(m_pasta).filePath(nome); }
    QString caServidor() const { return Arquivo(QStringLiteral("ca.pem")); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(porta); }

    quint16 porta = 0;

private:
    QString m_pasta;
    QProcess m_processo;
};
