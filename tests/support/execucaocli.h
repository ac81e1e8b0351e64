#pragma once
// obrantel-cli run as a user runs it, for the tests that check its exit
// status, standard output and standard error apart.

#include <QString>
#include <QStringList>

struct ResultadoCli {
    int codigo = -1; // -1 when it crashed or did not end in time
    QString saida;
    QString erros;
};

// Runs build/bin/obrantel-cli with `argumentos`, stdin closed, the
// environment plus `ambienteExtra` ("NOME=valor" items).
ResultadoCli ExecutarCli(const QStringList& argumentos, const QStringList& ambienteExtra = {});

// The value of a "Nome: valor" line of the output; empty when absent.
QString CampoSaida(const QString& saida, const QString& nome);
