#include "configuracoescte.h"

#include "dfeengine.h"

namespace {

bool nomeDeNivelValido(const QString& nome)
{
    if (nome.isEmpty())
        return false;
    for (QChar c : nome)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

} // namespace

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

QString TArquivosConfCTe::GetPathEvento(const QString& tipoEvento, const QString& cnpj, const QString& ie,
                                        const QDate& data)
{
    const QString pasta = GetPath(m_pathEvento, QStringLiteral("Evento"), cnpj, ie, data);
    if (!AdicionarLiteral())
        return pasta;
    // The kind names a folder: it may not climb out of the event tree.
    if (!nomeDeNivelValido(tipoEvento)) {
        m_dono.Owner().GerarException(QStringLiteral("Tipo de evento inválido para nome de pasta: \"%1\"").arg(tipoEvento));
        return pasta;
    }
    return CriarPasta(pasta + u'/' + tipoEvento);
}

std::unique_ptr<TGeralConf> TConfiguracoesCTe::CreateGeralConf()
{
    return std::make_unique<TGeralConfCTe>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoesCTe::CreateArquivosConf()
{
    return std::make_unique<TArquivosConfCTe>(*this);
}
