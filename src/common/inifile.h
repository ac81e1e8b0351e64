#pragma once
// Windows-style INI files (the local configuration and the reseller branding).
// Section and key names match without regard to letter case; a missing or
// unreadable file reads as empty values.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace IniFile {

QString read(const QString& caminho, const QString& secao, const QString& chave);
// Writes chave=valor, creating file and section when absent and keeping the
// rest of the file (other keys, order, comments). Throws std::runtime_error
// when the file cannot be written.
void write(const QString& caminho, const QString& secao, const QString& chave, const QString& valor);

} // namespace IniFile

// An INI text held in memory (the engines' service tables): sections and keys
// match without regard to letter case; keys keep their order in the text.
class IniTexto
{
public:
    IniTexto() = default;
    explicit IniTexto(const QByteArray& texto);

    bool temSecao(const QString& secao) const;
    // "" when the section or the key is absent.
    QString valor(const QString& secao, const QString& chave) const;
    QStringList chaves(const QString& secao) const;

private:
    QHash<QString, QList<QPair<QString, QString>>> m_secoes; // lower-case section name
};
