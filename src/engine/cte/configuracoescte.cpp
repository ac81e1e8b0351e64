/*
 * Supplies the CT-e parts of the engine settings: document and voiding folders, the schema
 * package, and the factories for the setting groups. Geral() and Arquivos() cast to the CT-e types
 * without a check, so both factories must keep returning those types or classes derived from them.
 */
#include "engine/cte/configuracoescte.h"

#include "engine/common/dfeengine.h"
#include "engine/common/validacaoschema.h"

QString TArquivosConfCTe::GetPathCTe(const QString& cnpj, const QString& ie, int modelo, const QDate& data)
{
    QString nome;
    switch (modelo) {
    case 57:
        nome = QStringLiteral("CTe");
        break;
    case 64:
        nome = QStringLiteral("GTVe");
        break;
    case 67:
        nome = QStringLiteral("CTeOS");
        break;
    // Also taken by the default argument, 0.
    default:
        nome = m_dono.Owner().GetNomeModeloDFe();
        break;
    }
    return GetPath(m_pathCTe, nome, cnpj, ie, data, nome);
}

QString TArquivosConfCTe::GetPathInu(const QString& cnpj, const QString& ie, const QDate& data)
{
    return GetPath(m_pathInu, QStringLiteral("Inu"), cnpj, ie, data);
}

QString TConfiguracoesCTe::PacoteSchemas() const
{
    return ValidacaoSchema::PacoteSchemas(false, Geral().VersaoDF() >= ve400 ? 4.0 : 3.0);
}

std::unique_ptr<TGeralConf> TConfiguracoesCTe::CreateGeralConf()
{
    return std::make_unique<TGeralConfCTe>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoesCTe::CreateArquivosConf()
{
    return std::make_unique<TArquivosConfCTe>(*this);
}
