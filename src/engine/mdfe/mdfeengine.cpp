#include "mdfeengine.h"

#include "mdfewebservices.h"

QString TArquivosConfMDFe::GetPathMDFe(const QString& cnpj, const QString& ie, const QDate& data)
{
    const QString nome = QStringLiteral("MDFe");
    return GetPath(m_pathMDFe, nome, cnpj, ie, data, nome);
}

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
