#pragma once
// Points the vehicle, driver and CFOP entries of the main window at these
// registers. A template over the shell's table of openings and its main
// window, so this library never depends on the shell: the shell instantiates
// it (`ligaCadastrosBasicos(Janelas())`) and opens each as a child window,
// at most one per class.

#include "masterdata/frmcadcfop.h"
#include "masterdata/frmcadfuncionario.h"
#include "masterdata/frmcadveiculos.h"

template <typename Aberturas>
void ligaCadastrosBasicos(Aberturas& janelas)
{
    janelas.TfrmCadVeiculos = [](auto& menu) {
        menu.template abreFilha<TfrmCadVeiculos>([] { return new TfrmCadVeiculos; });
    };
    janelas.TfrmCadFuncionario = [](auto& menu) {
        menu.template abreFilha<TfrmCadFuncionario>([] { return new TfrmCadFuncionario; });
    };
    janelas.TfrmCadCFOP = [](auto& menu) {
        menu.template abreFilha<TfrmCadCFOP>([] { return new TfrmCadCFOP; });
    };
}
