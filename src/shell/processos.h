#pragma once
// Running processes and sibling programs (platform layer).

#include <QString>

// True when a running process's program file is named `nomeArquivo`, compared
// without regard to letter case on the file name and on the whole path.
bool processoEmExecucao(const QString& nomeArquivo);
// Starts `programa` without waiting for it; false when it could not start
// (for example, the file is missing).
bool iniciaSemEsperar(const QString& programa);
