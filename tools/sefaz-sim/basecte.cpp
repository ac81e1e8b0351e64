#include "basecte.h"

#include "estadosim.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString Arquivo = QStringLiteral("cte.json");

bool faixaCruza(const QJsonObject& o, int ini, int fin)
{
    return o.value(QLatin1String("ini")).toInt() <= fin && ini <= o.value(QLatin1String("fin")).toInt();
}

bool mesmaSerie(const QJsonObject& o, const QString& cnpj, int mod, int serie)
{
    return o.value(QLatin1String("cnpj")).toString() == cnpj && o.value(QLatin1String("mod")).toInt() == mod
           && o.value(QLatin1String("serie")).toInt() == serie;
}

} // namespace

BaseCTe::BaseCTe(const EstadoSimulador& estado)
    : m_estado(estado)
{
    QFile f(estado.Arquivo(Arquivo));
    if (f.open(QIODevice::ReadOnly))
        m_raiz = QJsonDocument::fromJson(f.readAll()).object();
}

bool BaseCTe::Gravar(QString& erro) const
{
    return m_estado.Gravar(Arquivo, QJsonDocument(m_raiz).toJson(QJsonDocument::Indented), erro);
}

QJsonObject BaseCTe::Documento(const QString& chave) const
{
    return m_raiz.value(QLatin1String("documentos")).toObject().value(chave).toObject();
}

void BaseCTe::GuardarDocumento(const QJsonObject& documento)
{
    QJsonObject docs = m_raiz.value(QLatin1String("documentos")).toObject();
    docs.insert(documento.value(QLatin1String("chave")).toString(), documento);
    m_raiz.insert(QLatin1String("documentos"), docs);
}

QJsonObject BaseCTe::DocumentoPorNumero(const QString& cnpj, int mod, int serie, int nCT) const
{
    for (const QJsonValue& v : m_raiz.value(QLatin1String("documentos")).toObject()) {
        const QJsonObject d = v.toObject();
        if (mesmaSerie(d, cnpj, mod, serie) && d.value(QLatin1String("nCT")).toInt() == nCT)
            return d;
    }
    return {};
}

bool BaseCTe::NumeroUsado(const QString& cnpj, int mod, int serie, int ini, int fin) const
{
    for (const QJsonValue& v : m_raiz.value(QLatin1String("documentos")).toObject()) {
        const QJsonObject d = v.toObject();
        const int n = d.value(QLatin1String("nCT")).toInt();
        if (mesmaSerie(d, cnpj, mod, serie) && n >= ini && n <= fin)
            return true;
    }
    return false;
}

QJsonObject BaseCTe::Lote(const QString& nRec) const
{
    return m_raiz.value(QLatin1String("lotes")).toObject().value(nRec).toObject();
}

void BaseCTe::GuardarLote(const QString& nRec, const QJsonObject& lote)
{
    QJsonObject lotes = m_raiz.value(QLatin1String("lotes")).toObject();
    lotes.insert(nRec, lote);
    m_raiz.insert(QLatin1String("lotes"), lotes);
}

bool BaseCTe::Inutilizado(const QString& cnpj, int mod, int serie, int ini, int fin) const
{
    for (const QJsonValue& v : m_raiz.value(QLatin1String("inutilizacoes")).toArray()) {
        const QJsonObject o = v.toObject();
        if (mesmaSerie(o, cnpj, mod, serie) && faixaCruza(o, ini, fin))
            return true;
    }
    return false;
}

void BaseCTe::GuardarInutilizacao(const QString& cnpj, int mod, int serie, int ini, int fin, const QString& nProt)
{
    QJsonArray lista = m_raiz.value(QLatin1String("inutilizacoes")).toArray();
    lista.append(QJsonObject{{QStringLiteral("cnpj"), cnpj},
                             {QStringLiteral("mod"), mod},
                             {QStringLiteral("serie"), serie},
                             {QStringLiteral("ini"), ini},
                             {QStringLiteral("fin"), fin},
                             {QStringLiteral("nProt"), nProt}});
    m_raiz.insert(QLatin1String("inutilizacoes"), lista);
}

qint64 BaseCTe::proximo()
{
    const qint64 n = m_raiz.value(QLatin1String("sequencia")).toInteger() + 1;
    m_raiz.insert(QLatin1String("sequencia"), n);
    return n;
}

QString BaseCTe::NovoProtocolo(const QString& cUF)
{
    const QString ano = QString::number(QDate::currentDate().year() % 100).rightJustified(2, u'0');
    return u'1' + cUF.rightJustified(2, u'0').right(2) + ano + QString::number(proximo()).rightJustified(10, u'0');
}

QString BaseCTe::NovoRecibo(const QString& cUF)
{
    return cUF.rightJustified(2, u'0').right(2) + u'0' + QString::number(proximo()).rightJustified(12, u'0');
}
