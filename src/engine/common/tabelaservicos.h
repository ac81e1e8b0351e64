#pragma once
// The service table of an engine ("CTeServicos", "MDFeServicos"): which
// address serves each web service for each authorizer and environment.
// Sections "<prefix>_<authorizer>_<P|H>" hold "<service>_<version>" keys and
// may send the lookup on to another section with "Usar".

#include "engine/common/dfetipos.h"
#include "common/inifile.h"

#include <QString>

#include <memory>

class TabelaServicos
{
public:
    // The table `nome`: `arquivoExterno` when that file exists, else the
    // built-in text of the same name. Each file is read once per run.
    static std::shared_ptr<const TabelaServicos> Carregar(const QString& nome, const QString& arquivoExterno);
    TabelaServicos(const QString& nome, const QByteArray& texto);

    struct Endereco {
        QString url;
        double versao = 0; // version of the key found; 0 for the key named as the service
    };

    // Address of `servico` for the authorizer and environment, in the highest
    // version not above `versao`, following "Usar" redirects. Raises
    // EngineError for an empty prefix or authorizer, a missing section, a
    // redirect loop, no address at all, or a service address that is not
    // https:// (the printed "URL-" addresses may be plain http).
    Endereco LerServicoDeParams(const QString& prefixo, const QString& autorizador, TTipoAmbiente ambiente,
                                const QString& servico, double versao) const;

    const QString& Nome() const { return m_nome; }

private:
    const Endereco& ExigirHttps(const Endereco& endereco, const QString& servico, const QString& secao) const;

    QString m_nome;
    IniTexto m_ini;
};
