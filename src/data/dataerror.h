#pragma once

#include <QString>
#include <stdexcept>

// A database operation failed. The text is Portuguese and ready for the user;
// it never carries a password.
class DataError : public std::runtime_error
{
public:
    explicit DataError(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
    {
    }
    QString mensagem() const { return QString::fromStdString(what()); }
};
