#pragma once
// The one way the programs put a file on disk. The bytes go to a temporary
// file in the target's folder, are synced and checked for their full size,
// and only then take the target's name; the folder is synced after. A full
// disk, a kill or a power cut therefore leaves either the old file or the
// new one, never a cut-off mix, and no temporary file stays behind.

#include <QByteArray>
#include <QString>

namespace ArquivoDuravel {

// Writes `conteudo` to `caminho`. On failure returns false with `erro` naming
// the file and the system's reason (in Portuguese, with what to do); the old
// file, if any, is left as it was. A replaced file keeps its permissions;
// `somenteDono` makes the file readable by its owner only (a private key).
[[nodiscard]] bool Gravar(const QString& caminho, const QByteArray& conteudo, QString& erro,
                          bool somenteDono = false);

// Renames a finished file (written and synced by its producer, e.g. a
// database engine) onto `destino` without replacing an existing one, then
// syncs the folder. Both must be in the same folder.
[[nodiscard]] bool Publicar(const QString& origem, const QString& destino, QString& erro);

// The system's reason for `codigo` (an errno value), in Portuguese.
QString MotivoDoSistema(int codigo);

} // namespace ArquivoDuravel
