#pragma once

#include <QStringList>
#include <QTextStream>

// Exit statuses of obrantel-cli.
enum CodigoSaida : int { SaidaOk = 0, SaidaRecusada = 1, SaidaUsoIncorreto = 2 };

// Runs one sub-command; `argumentos` excludes the program name.
int executaCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);

// The PFX password: first line of `arquivoSenha`, else OBRANTEL_SENHA_PFX.
bool SenhaPfx(const QString& arquivoSenha, QString& senha, QTextStream& erros);

// Local name of the first element of an XML text; empty when there is none.
QString ElementoRaiz(const QByteArray& xml);

// Web-service commands (cliservicos.cpp).
// A usage error (exit 2) or a refusal (exit 1), the reason on `erros`.
int UsoIncorreto(QTextStream& erros, const QString& motivo);
int Recusado(QTextStream& erros, const QString& motivo);

int executaStatus(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaEnviar(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaConsultar(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaCancelar(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaCartaCorrecao(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaInutilizar(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaEncerrar(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaIncluirCondutor(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaNaoEncerrados(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
int executaImprimir(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
