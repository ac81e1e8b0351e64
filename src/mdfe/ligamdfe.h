#pragma once
// Wires the main window's "MDFe" entry to the MDF-e editor. Inline, so that
// only the shell, which owns the main window, compiles it: the MDF-e library
// stays below the shell.

#include "data/dm.h"
#include "mdfe/frmcadmdfe.h"
#include "shell/frmmenu.h"
#include "shell/janelas.h"

inline void ligaEditorMDFe(TDM& dm)
{
    Janelas().TfrmCadMDFe = [&dm](TfrmMenu& menu) {
        menu.abreFilha<TfrmCadMDFe>([&dm] { return new TfrmCadMDFe(dm); });
    };
}
