#pragma once
// One opening function per window that the main window, the shortcuts and the
// company selection reach. Windows built later replace the entry of theirs;
// until then the entry tells the user the function is not available yet.

#include <QString>

#include <functional>

class TfrmMenu;

struct AberturaJanelas
{
    using AbreFilha = std::function<void(TfrmMenu&)>;
    using AbreModal = std::function<void()>;

    AbreFilha TfrmCadFuncionario, TfrmCadCliente, TfrmCadVeiculos, TfrmCadCFOP, TfrmCadSiglas, TfrmCriaRota,
        TfrmEmissao, TfrmCTeOS, TfrmCadMDFe;
    AbreModal BackupBancoInterativo, BackupBancoSaida, BackupXML, RelatorioStatusCTe, RelatorioStatusMDFe,
        RelatorioStatusCTeOS, ConfiguracoesEmail, GeracaoSPED;
    std::function<void()> TfrmCadEmp_NovaEmpresa;
    std::function<void(int codigoEmpresa)> TfrmCadEmp_EditarEmpresa;

    AberturaJanelas();
};

AberturaJanelas& Janelas();
