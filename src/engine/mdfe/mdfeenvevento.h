#pragma once
// Reception of an MDF-e event (one per request): the request is built, signed
// and validated here; registered events are filed as procEventoMDFe.

#include "engine/mdfe/eventomdfe.h"
#include "engine/mdfe/mdfewebservices.h"
#include "engine/mdfe/retornoeventomdfe.h"

class TMDFeEnvEvento : public TMDFeWebService, public CabecalhoResposta
{
public:
    TMDFeEnvEvento(TMDFeEngine& engine, TEventoMDFe& eventos);

    void Clear() override;

    int idLote = 0; // input, survives Clear
    TRetEventoMDFe EventoRetorno;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return QString::number(idLote); }

private:
    // The processed event of a registered result, filed when asked to.
    void Processar(TItemEventoMDFe& evento, TRetInfEventoMDFe& item);

    TEventoMDFe& m_eventos;
};
