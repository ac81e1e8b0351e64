#pragma once
// obrantel-cli regerar ENTRADA.xml [-o SAIDA.xml]: reads a CT-e or CT-e OS
// (plain or with its protocol, one or more documents in the file) and writes
// it again through the XML writer; a signed document keeps its signature.

#include <QString>
#include <QStringList>
#include <QTextStream>

// Exit status: 0 written, 1 refused (reason in `erros`), 2 bad usage. Without
// `saida` the XML goes to `saidaPadrao`. Nothing is written when any document
// of the file fails.
int regeraCTe(const QString& entrada, const QString& saida, QTextStream& erros, QTextStream& saidaPadrao);
// Same, writing to the process's standard output when `saida` is empty.
int regeraCTe(const QString& entrada, const QString& saida, QTextStream& erros);

// Reads "ENTRADA.xml [-o SAIDA.xml]" (the arguments after "regerar"); the
// usage error, empty when they are right.
QString lerArgumentosRegerar(const QStringList& argumentos, QString& entrada, QString& saida);

// Parses "ENTRADA.xml [-o SAIDA.xml]" (the arguments after "regerar").
int executaRegerar(const QStringList& argumentos, QTextStream& saidaPadrao, QTextStream& erros);

// Usage line of the sub-command.
QString usoRegerar();
