#pragma once

#include <QStringList>
#include <QTextStream>

// Exit statuses of obrantel-cli.
enum CodigoSaida : int { SaidaOk = 0, SaidaRecusada = 1, SaidaUsoIncorreto = 2 };

// Runs one sub-command; `argumentos` excludes the program name.
int executaCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
