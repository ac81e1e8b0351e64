#pragma once
// Wires the main window's "Backup XML" entry to the archive window. Inline,
// so that only the shell compiles it.

#include "output/frmbackupxml.h"
#include "data/dm.h"
#include "shell/janelas.h"

#include <QApplication>

inline void ligaBackupXML(TDM& dm)
{
    Janelas().BackupXML = [&dm] { TfrmBackupXML::Mostrar(dm, QApplication::activeWindow()); };
}
