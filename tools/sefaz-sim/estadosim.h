#pragma once
// The simulator's state folder: the files it writes there and its two logs,
// "requisicoes.log" (one line per request, for tests that count retries) and
// "simulador.log" (diagnostics, also on standard error).

#include <QString>

#include <stdexcept>

// A failure of the simulator itself (a state file it cannot write, a schema
// file missing from its folder): answered as a SOAP fault, never as a
// rejection of the client's message.
class FalhaSimulador : public std::runtime_error
{
public:
    explicit FalhaSimulador(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
        , m_mensagem(mensagem)
    {
    }
    const QString& mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

class EstadoSimulador
{
public:
    explicit EstadoSimulador(const QString& pasta);

    // Creates the folder when missing.
    bool Preparar(QString& erro) const;

    QString pasta() const { return m_pasta; }
    QString Arquivo(const QString& nome) const;

    // Writes through a temporary file and a rename: a reader never sees half a file.
    bool Gravar(const QString& nome, const QByteArray& conteudo, QString& erro) const;
    void Remover(const QString& nome) const;

    // time, service, version, client certificate CN, result (cStat or the failure)
    void RegistrarRequisicao(const QString& servico, const QString& versao, const QString& cn,
                             const QString& resultado) const;
    void Log(const QString& texto) const;

private:
    QString m_pasta;
};

// Now, ISO 8601 with milliseconds and the local UTC offset.
QString AgoraIso();
