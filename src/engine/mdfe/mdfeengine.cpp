#include "mdfeengine.h"

#include "mdfewebservices.h"

TMDFeEngine::TMDFeEngine(QObject* parent)
    : TDFeEngine(parent)
{
    Inicializar();
    m_webServices = std::make_unique<TMDFeWebServices>(*this);
}

TMDFeEngine::~TMDFeEngine() = default;

std::unique_ptr<TConfiguracoes> TMDFeEngine::CreateConfiguracoes()
{
    return std::make_unique<TConfiguracoesMDFe>(this);
}

void TMDFeEngine::LancarErro(const QString& mensagem) const
{
    throw MDFeEngineError(mensagem);
}

void TMDFeEngine::setStatus(TStatusMDFe valor)
{
    if (valor == m_status)
        return;
    m_status = valor;
    Q_EMIT OnStatusChange(this);
}
