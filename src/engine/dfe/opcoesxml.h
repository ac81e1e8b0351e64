#pragma once
// What every document writer (CT-e, MDF-e, their events) takes from the
// engine settings. A family adds its own defaults by extending the struct.

#include "engine/common/dfetipos.h"
#include "engine/dfe/conversaodfe.h"

#include <QString>

inline constexpr const char* kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

// Where the UTC offset of the layout's date-times comes from.
enum TModoFusoHorario {
    fhSistema,    // the date-time's own offset: the computer's for local times
    fhUFEmitente, // the issuer state's legal time (state from ide.cUF)
    fhManual      // FusoHorario, e.g. "-03:00"
};

struct OpcoesXmlDFe {
    // Defaults of a new document; the writers read environment and emission
    // type from the document itself.
    TTipoAmbiente Ambiente = taHomologacao;
    TTipoEmissao FormaEmissao = teNormal;

    QString FormatoAlerta = QString::fromLatin1(kFormatoAlertaPadrao);
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    QString QuebraLinha = QStringLiteral("|");
    bool NormatizarMunicipios = false; // municipality file: not used by this system
    QString PathArquivoMunicipios;
    bool SuprimirDecimais = false; // whole values without ".00"
    bool SomenteValidar = false;   // collect alerts, write nothing
    QString DecimalChar = QStringLiteral(".");
    TpcnTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    bool ValidarInscricoes = false; // per-state IE check digits: not implemented

    TModoFusoHorario ModoFusoHorario = fhSistema;
    QString FusoHorario = QStringLiteral("-03:00");

    int IdCSRT = 0;
    QString CSRT;
};
