#pragma once
// Reception of an MDF-e event (one per request): the request is built, signed
// and validated here; registered events are filed as procEventoMDFe.

#include "engine/mdfe/eventomdfe.h"
#include "engine/mdfe/mdfewebservices.h"
#include "engine/mdfe/retornoeventomdfe.h"

struct PedidoEventoMDFe {
    int idLote = 0;
};

struct RespostaEventoMDFe : RespostaServico, CabecalhoResposta {
    TRetEventoMDFe EventoRetorno;
};

// The events come from the list given at construction (the engine's
// EventoMDFe), and their results go back into it.
class TMDFeEnvEvento : public TMDFeWebService, private RespostaEventoMDFe
{
public:
    TMDFeEnvEvento(TMDFeEngine& engine, TEventoMDFe& eventos);

    RespostaEventoMDFe Executar(const PedidoEventoMDFe& pedido);
    const RespostaEventoMDFe& UltimaResposta() const { return *this; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return QString::number(m_pedido.idLote); }
    QString DocumentoEmCurso() const override;

private:
    // The processed event of a registered result, filed when asked to.
    void Processar(TItemEventoMDFe& evento, TRetInfEventoMDFe& item);

    TEventoMDFe& m_eventos;
    PedidoEventoMDFe m_pedido;
};
