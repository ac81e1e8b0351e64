#pragma once
// Issuing one stored manifest: its MDFE_NEW row and detail rows become the
// engine's single manifest, which takes the row's series and number, is
// signed, validated, sent synchronously and recorded back in the row, and
// its DAMDFE is written as PDF. No widgets: the user hears of it through the
// user-interface port, so obrantel-cli runs the same workflow.

#include <QString>

#include <functional>

class TDM;
struct TMDFe;

class TDMFuncoesMDFe
{
public:
    explicit TDMFuncoesMDFe(TDM& dm);

    // True only when the authority's protocol carries code 100. A row that
    // already took a number keeps it on every later attempt; an authorisation
    // the engine recovers after a lost answer is recorded as well.
    bool EnviaMDFe(int codigo);
    // The entry of companies in contingency: the same steps (the emission
    // type comes from PARAMETROS_CTE.TP_EMISSAO in both).
    bool EnviaMDFeCont(int codigo);

    // Records in row `codigo` the authorisation the engine's first listed
    // manifest holds (after a send or a situation query): key, protocol,
    // status, STATUS_GERAL 1 for code 100. False with the clerk told when the
    // write fails; the processed XML stays filed for the next attempt.
    bool RegistraAutorizacao(int codigo);

    // The clerk's consultation of a row sent without an answer: the signed
    // manifest filed under its key is consulted and, when the authority
    // authorised it, recorded as RegistraAutorizacao does. True only then.
    bool ConsultaAutorizacao(int codigo);

    // Print the DAMDFE after the PDF (the desktop program); the command line
    // only writes the PDF.
    bool imprimir = true;

    // Runs the engine's sign-validate-send step. By default in place; the
    // desktop program runs it on a worker so the window keeps painting (the
    // step touches no database connection and no window).
    std::function<void(const std::function<void()>&)> executaEnvio;

    // Told the end of each stage of a send ("linhas", "montagem",
    // "assinatura", "validacao", "envio", "registro", "pdf"), for timing.
    std::function<void(const char* etapa)> aoConcluirEtapa;

    // The last outcome, for callers that print it (obrantel-cli).
    QString chave;
    QString protocolo;
    int status = 0;
    QString arquivoPDF;

private:
    bool envia(int codigo);
    void etapa(const char* nome) const
    {
        if (aoConcluirEtapa)
            aoConcluirEtapa(nome);
    }
    // Fills the engine's single manifest from the row; throws DataError.
    void preencher(int codigo, TMDFe& mdfe, int& qCTe, int& qNFe);

    TDM& m_dm;
};
