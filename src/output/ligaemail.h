#pragma once
// Wires the main window's "Configurações de email" entry to the settings
// window. Inline, so that only the shell compiles it.

#include "data/dm.h"
#include "output/frmconfigemail.h"
#include "shell/janelas.h"

#include <QApplication>

inline void ligaEmail(TDM& dm)
{
    Janelas().ConfiguracoesEmail = [&dm] { TfrmConfigEmail::ShowConfigEmail(dm, QApplication::activeWindow()); };
}
