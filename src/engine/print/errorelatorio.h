#pragma once

#include <QString>
#include <stdexcept>

// Every failure of the report layer: template errors, unknown fields, bar
// codes that cannot be encoded, output that cannot be written. The text is
// Portuguese, ready for the user.
class ErroRelatorio : public std::runtime_error
{
public:
    explicit ErroRelatorio(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
        , m_mensagem(mensagem)
    {
    }
    const QString& mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};
