#pragma once
// Windows-style INI files (the local configuration and the reseller branding).
// Section and key names match without regard to letter case; a missing or
// unreadable file reads as empty values.

#include <QString>

namespace IniFile {

QString read(const QString& caminho, const QString& secao, const QString& chave);
// Writes chave=valor, creating file and section when absent and keeping the
// rest of the file (other keys, order, comments). Throws std::runtime_error
// when the file cannot be written.
void write(const QString& caminho, const QString& secao, const QString& chave, const QString& valor);

} // namespace IniFile
