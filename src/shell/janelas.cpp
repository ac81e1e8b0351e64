/*
 * Fills a table of window-opening functions with stand-by entries that only show a message naming
 * the function. Callers go through the single table returned by Janelas(), so assigning a new
 * function to an entry changes what they all open.
 */
#include "shell/janelas.h"

#include "data/interfaceusuario.h"

namespace {

void indisponivel(const QString& funcao)
{
    KDialog(QStringLiteral("A função \"%1\" ainda não está disponível nesta versão do programa.").arg(funcao),
            QStringLiteral("MDF-e"), QStringLiteral("INFO"));
}

AberturaJanelas::AbreFilha filha(const QString& funcao)
{
    // The name is captured by value because the returned function outlives this call; the main
    // window argument is not used.
    return [funcao](TfrmMenu&) { indisponivel(funcao); };
}

AberturaJanelas::AbreModal modal(const QString& funcao)
{
    return [funcao] { indisponivel(funcao); };
}

} // namespace

// Gives each entry a callable target, since calling an empty std::function throws
// std::bad_function_call. The editing entry takes a company code and ignores it.
AberturaJanelas::AberturaJanelas()
    : TfrmCadFuncionario(filha(QStringLiteral("Cadastro de Condutores")))
    , TfrmCadCliente(filha(QStringLiteral("Cadastro de Clientes")))
    , TfrmCadVeiculos(filha(QStringLiteral("Cadastro de Veiculos")))
    , TfrmCadCFOP(filha(QStringLiteral("Cadastro de CFOP")))
    , TfrmCadSiglas(filha(QStringLiteral("Cadastro de Siglas")))
    , TfrmCriaRota(filha(QStringLiteral("Criar Rotas")))
    , TfrmEmissao(filha(QStringLiteral("Emissão de Conhecimento de Frete")))
    , TfrmCTeOS(filha(QStringLiteral("CT-e OS")))
    , TfrmCadMDFe(filha(QStringLiteral("MDFe")))
    , BackupBancoInterativo(modal(QStringLiteral("Backup/Restauração Banco")))
    , BackupBancoSaida(modal(QStringLiteral("Backup de Segurança")))
    , BackupXML(modal(QStringLiteral("Backup XML")))
    , RelatorioStatusCTe(modal(QStringLiteral("Status CT-e por Período")))
    , RelatorioStatusMDFe(modal(QStringLiteral("Status MDF-e por Período")))
    , RelatorioStatusCTeOS(modal(QStringLiteral("Status CTe-OS por Período")))
    , ConfiguracoesEmail(modal(QStringLiteral("Configurações de email")))
    , GeracaoSPED(modal(QStringLiteral("Geração de SPED")))
    , TfrmCadEmp_NovaEmpresa(modal(QStringLiteral("Cadastro de Empresas")))
    , TfrmCadEmp_EditarEmpresa([](int) { indisponivel(QStringLiteral("Cadastro de Empresas")); })
{
}

// The table is built on the first call and returned by reference, so replacements last until the
// program ends.
AberturaJanelas& Janelas()
{
    static AberturaJanelas janelas;
    return janelas;
}
