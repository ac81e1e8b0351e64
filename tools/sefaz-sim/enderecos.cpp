#include "tools/sefaz-sim/enderecos.h"

#include <QRegularExpression>

namespace {

struct Estado {
    const char* sigla;
    const char* codigo;
};

const Estado Estados[] = {
    {"AC", "12"}, {"AL", "27"}, {"AM", "13"}, {"AP", "16"}, {"BA", "29"}, {"CE", "23"}, {"DF", "53"},
    {"ES", "32"}, {"GO", "52"}, {"MA", "21"}, {"MG", "31"}, {"MS", "50"}, {"MT", "51"}, {"PA", "15"},
    {"PB", "25"}, {"PE", "26"}, {"PI", "22"}, {"PR", "41"}, {"RJ", "33"}, {"RN", "24"}, {"RO", "11"},
    {"RR", "14"}, {"RS", "43"}, {"SC", "42"}, {"SE", "28"}, {"SP", "35"}, {"TO", "17"},
};

} // namespace

std::optional<Endereco> LerCaminho(const QString& caminho)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^/ws/(cte|mdfe)/(\d\.\d\d)/([A-Za-z0-9]+)(?:/([PH])(?:/([A-Z]{2}|SVRS|SVC-RS|SVC-SP|AN))?)?/?$)"));
    const QRegularExpressionMatch m = re.match(caminho);
    if (!m.hasMatch())
        return std::nullopt;
    const QString autorizador = m.captured(5);
    if (!autorizador.isEmpty() && !Autorizadores().contains(autorizador))
        return std::nullopt;
    return Endereco{m.captured(1), m.captured(2), m.captured(3), m.captured(4), autorizador};
}

QString MontarCaminho(const Endereco& e)
{
    QString caminho = QStringLiteral("/ws/%1/%2/%3").arg(e.familia, e.versao, e.servico);
    if (!e.ambiente.isEmpty()) {
        caminho += u'/' + e.ambiente;
        if (!e.autorizador.isEmpty())
            caminho += u'/' + e.autorizador;
    }
    return caminho;
}

QString TipoAmbiente(const QString& ambiente)
{
    if (ambiente == u"P")
        return QStringLiteral("1");
    if (ambiente == u"H")
        return QStringLiteral("2");
    return {};
}

const QStringList& Autorizadores()
{
    static const QStringList lista = [] {
        QStringList l;
        for (const Estado& e : Estados)
            l << QString::fromLatin1(e.sigla);
        l << QStringLiteral("SVRS") << QStringLiteral("SVC-RS") << QStringLiteral("SVC-SP") << QStringLiteral("AN");
        return l;
    }();
    return lista;
}

QString CodigoUF(const QString& sigla)
{
    for (const Estado& e : Estados)
        if (sigla == QLatin1String(e.sigla))
            return QString::fromLatin1(e.codigo);
    return {};
}

bool CodigoUFValido(const QString& cUF)
{
    for (const Estado& e : Estados)
        if (cUF == QLatin1String(e.codigo))
            return true;
    return false;
}

bool AutorizadorAtende(const QString& autorizador, const QString& cUF)
{
    if (!CodigoUFValido(cUF))
        return false;
    const QString proprio = CodigoUF(autorizador);
    return proprio.isEmpty() || proprio == cUF;
}

QString CodigoUFDeQuemAtende(const QString& autorizador)
{
    if (autorizador == u"SVC-SP")
        return CodigoUF(QStringLiteral("SP"));
    const QString proprio = CodigoUF(autorizador);
    return proprio.isEmpty() ? CodigoUF(QStringLiteral("RS")) : proprio;
}
