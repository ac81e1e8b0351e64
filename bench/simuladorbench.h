/*
 * Prepares a live service for derived benchmark fixtures: the constructor creates the
 * certificates, passes their CA file to the simulator, and returns once the file porta exists in
 * the state folder. Derived types then use Arquivo to point an engine at files in that folder.
 */
#pragma once
// sefaz-sim started for a benchmark: test certificates in a temporary folder,
// the simulator on loopback, stopped at the end. Any failure ends the run.

#include "tests/assinatura/certificadosteste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

struct SimuladorBench {
    // Declared first so that it is destroyed last: the certificates and the simulator's state live
    // in this folder, which must outlast the process.
    QTemporaryDir dir;
    CertificadosTeste certificados;
    QProcess simulador;
    QString estado;

    SimuladorBench()
    {
        certificados = GerarCertificadosTeste(dir.path());
        if (!certificados.erro.isEmpty())
            falhar("certificados de teste: " + certificados.erro);
        estado = dir.filePath(QStringLiteral("sim"));
        simulador.start(QStringLiteral(OBRANTEL_BIN_DIR "/sefaz-sim"),
                        {QStringLiteral("--estado"), estado, QStringLiteral("--ca-clientes"), certificados.caPem});
        const QString porta = QDir(estado).filePath(QStringLiteral("porta"));
        // 600 waits of 50 ms give the simulator about 30 seconds to start.
        for (int i = 0; i < 600 && !QFile::exists(porta); ++i)
            QThread::msleep(50);
        if (!QFile::exists(porta))
            falhar(QStringLiteral("o simulador não iniciou"));
    }

    ~SimuladorBench()
    {
        simulador.terminate();
        simulador.waitForFinished(10000);
    }

    QString Arquivo(const QString& nome) const { return QDir(estado).filePath(nome); }

    [[noreturn]] static void falhar(const QString& motivo)
    {
        std::fprintf(stderr, "%s\n", qPrintable(motivo));
        std::exit(1);
    }
};
