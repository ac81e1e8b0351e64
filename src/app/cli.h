#pragma once
// obrantel-cli: the table of commands with their options (cli.cpp) and what
// the command files share.

#include "app/opcoescli.h"

#include <QStringList>
#include <QTextStream>

class EngineError;

// Exit statuses of obrantel-cli.
enum CodigoSaida : int { SaidaOk = 0, SaidaRecusada = 1, SaidaUsoIncorreto = 2 };

// Runs one command; `argumentos` excludes the program name.
int executaCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);

// True for a command that needs the database, HTTP or printing: the light
// obrantel-cli hands it to obrantel-cli-completo, which links them.
bool ComandoPesado(const QString& comando);

// "Uso: obrantel-cli <comando> <sintaxe>"; empty for an unknown command.
QString UsoDoComando(const QString& comando);

// The PFX password: first line of `arquivoSenha`, else OBRANTEL_SENHA_PFX.
bool SenhaPfx(const QString& arquivoSenha, QString& senha, QTextStream& erros);

// The reason of a usage error (exit 2; the command's usage follows it) or of
// a refusal (exit 1), on `erros`.
int UsoIncorreto(QTextStream& erros, const QString& motivo);
int Recusado(QTextStream& erros, const QString& motivo);
// An engine failure: its message, then its stage, document and the
// library's reason, one per line.
int Recusado(QTextStream& erros, const EngineError& erro);

// The commands, each given its arguments as read by its declaration.
// Web-service commands (cliservicos.cpp).
int executaStatus(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaEnviar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaConsultar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaCancelar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaCartaCorrecao(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaInutilizar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaEncerrar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaIncluirCondutor(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
int executaNaoEncerrados(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
// Printing to PDF (cliimprimir.cpp).
int executaImprimir(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
// A stored manifest sent from the database (clienviarmdfe.cpp).
int executaEnviarMDFe(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
// A new database file (clicriarbanco.cpp).
int executaCriarBanco(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);
// Reading and writing a document again (cliregerar.cpp).
int executaRegerar(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros);

// Reads a CT-e or CT-e OS file (plain or with its protocol, one or more
// documents) and writes it again through the XML writer to `saidaArquivo`,
// or to `saida` when none is given; a signed document keeps its signature.
// Nothing is written when any document of the file fails (exit 1, the
// reason on `erros`).
int regeraCTe(const QString& entrada, const QString& saidaArquivo, QTextStream& erros, QTextStream& saida);

// The user's text when the Id of a CT-e, CT-e OS or MDF-e names another key
// than its identification gives; empty when they agree or the text is no
// such document (its reader or validator says so).
QString ChaveQueNaoConfere(const QString& xml);

// File helpers of the commands: the reason on `erros` when they fail.
bool LerArquivo(const QString& caminho, QByteArray& conteudo, QTextStream& erros);
// Text of an XML input file, taken only when it is one well-formed document:
// its size checked before reading, decoded by its declared encoding
// (LerArquivoXml) and parsed (LerXmlSeguro). `raiz`, when given, gets the
// local name of its root element.
bool LerEntradaXml(const QString& caminho, QString& texto, QTextStream& erros, QString* raiz = nullptr);
// Writes `texto` to `caminho` (through a temporary file beside it), or to
// `saida` when no path is given.
int Entregar(const QString& texto, const QString& caminho, QTextStream& saida, QTextStream& erros);
