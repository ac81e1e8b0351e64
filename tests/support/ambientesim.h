#pragma once
// A sefaz-sim started for a test in a temporary folder, with the test
// certificates made there (the simulator trusts their CA).

#include "tests/assinatura/certificadosteste.h"
#include "tests/support/simuladorsefaz.h"

#include <QTemporaryDir>

struct AmbienteSim {
    QTemporaryDir dir;
    CertificadosTeste c;
    SimuladorSefaz sim;

    bool Iniciar(QString& erro)
    {
        if (!dir.isValid()) {
            erro = QStringLiteral("pasta temporária não criada");
            return false;
        }
        c = GerarCertificadosTeste(dir.path());
        erro = c.erro;
        return erro.isEmpty() && sim.Iniciar(dir.filePath(QStringLiteral("sim")), c.caPem, erro);
    }
};
