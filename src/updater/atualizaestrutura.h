#pragma once
// The work of the structure updater, apart from its window: which databases
// it updates, with which scripts, and how it tells the user. Runs on a worker
// thread; the connections it opens live and die there.

#include "data/conexaobanco.h"

#include <QString>

#include <functional>

// A "SERVIDOR" value as the updater reads it: a host, or a host, "/" and a port.
struct EnderecoServidor {
    QString host;
    QString porta;

    // The Firebird form "host/port" (the host alone when no port is given).
    QString servidor() const;
};
// "host/3051" gives host and port 3051; "host" alone port 3050.
EnderecoServidor separaServidor(const QString& servidor);

struct ConfiguracaoAtualizacao {
    QString pasta; // the updater's folder: its INI files and "SCRIPTS/ESTRUTURA"
    QString outraInstalacao; // folder of the other MDF-e installation
    QString senha; // SYSDBA password of both databases
};

// "SenhaSYSDBA" and the other installation's folder from the local
// configuration in `pasta` (section "Movelindra", key "PastaMDFe").
ConfiguracaoAtualizacao leConfiguracao(const QString& pasta);

class AtualizaEstrutura
{
public:
    struct Avisos {
        // What runs now: step done so far of the total (total 0 while unknown).
        std::function<void(const QString& texto, int feito, int total)> progresso;
        // A failing statement; returns once the user has seen it.
        std::function<void(const QString& mensagem)> erroComando;
    };

    // The first version the main database gets from its scripts: older than
    // this is the structure that starts the updater.
    static constexpr int VersaoPrincipal = 93178;
    static constexpr int VersaoOutraInstalacao = 57;

    AtualizaEstrutura(ConfiguracaoAtualizacao configuracao, Avisos avisos);

    // Where the main database is: "SERVIDOR" (host, port 3050 unless "/port"
    // follows) and "CaminhoBanco" of "trelvandoso.ini". No server is the
    // embedded engine on the file; no file either, no database.
    ConexaoBanco conexaoPrincipal() const;
    // The other installation's database: "SERVIDOR" and "PORTA" of
    // "config.ini", the file "Database/BANCO.FDB" of its folder; an empty
    // caminhoBanco when it is not installed here or has no server.
    ConexaoBanco conexaoOutraInstalacao() const;

    // Both steps; a failing statement is reported and the run goes on. Throws
    // DataError, leaving the remaining steps, when a database cannot be
    // opened, a version cannot be read or a script is missing.
    void executa();

private:
    void atualizaPrincipal();
    void atualizaOutraInstalacao();
    int rodaScript(const QString& nomeConexao, const QString& arquivo);

    ConfiguracaoAtualizacao m_configuracao;
    Avisos m_avisos;
};
