#pragma once
// Wires the main menu's "Backup/Restauração Banco" and the backup offered on
// "Sair" to the database backup window. Inline, so that only the shell
// compiles it.

#include "backup/frmmma_backup.h"
#include "data/dm.h"
#include "shell/janelas.h"

#include <QApplication>

inline void ligaBackupBanco(TDM& dm)
{
    Janelas().BackupBancoInterativo = [&dm] { TfrmMMA_Backup::MostrarInterativo(dm, QApplication::activeWindow()); };
    Janelas().BackupBancoSaida = [&dm] { TfrmMMA_Backup::MostrarSaida(dm, QApplication::activeWindow()); };
}
