#pragma once

#include <QString>
#include <stdexcept>

// Every failure of a document engine. The text is Portuguese, ready for the
// user, and never carries a secret (certificate or proxy password, CSRT).
class EngineError : public std::runtime_error
{
public:
    explicit EngineError(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
        , m_mensagem(mensagem)
    {
    }
    const QString& mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// The exchange with the web service took longer than allowed.
class EngineTimeOut : public EngineError
{
public:
    using EngineError::EngineError;
};
