#include "tools/sefaz-sim/basedocumentos.h"

#include "tools/sefaz-sim/estadosim.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>

BaseDocumentos::BaseDocumentos(const EstadoSimulador& estado, const QString& arquivo, const QString& campoNumero)
    : m_estado(estado)
    , m_arquivo(arquivo)
    , m_campoNumero(campoNumero)
{
    QFile f(estado.Arquivo(arquivo));
    if (f.open(QIODevice::ReadOnly))
        m_raiz = QJsonDocument::fromJson(f.readAll()).object();
}

void BaseDocumentos::Gravar() const
{
    QString erro;
    if (!m_estado.Gravar(m_arquivo, QJsonDocument(m_raiz).toJson(QJsonDocument::Indented), erro))
        throw FalhaSimulador(erro);
}

QJsonObject BaseDocumentos::Documento(const QString& chave) const
{
    return m_raiz.value(QLatin1String("documentos")).toObject().value(chave).toObject();
}

void BaseDocumentos::GuardarDocumento(const QJsonObject& documento)
{
    QJsonObject docs = m_raiz.value(QLatin1String("documentos")).toObject();
    docs.insert(documento.value(QLatin1String("chave")).toString(), documento);
    m_raiz.insert(QLatin1String("documentos"), docs);
}

QJsonObject BaseDocumentos::DocumentoPorNumero(const QString& cnpj, int mod, int serie, int numero) const
{
    for (const QJsonValue& v : m_raiz.value(QLatin1String("documentos")).toObject()) {
        const QJsonObject d = v.toObject();
        if (MesmaSerie(d, cnpj, mod, serie) && d.value(m_campoNumero).toInt() == numero)
            return d;
    }
    return {};
}

bool BaseDocumentos::MesmaSerie(const QJsonObject& o, const QString& cnpj, int mod, int serie)
{
    return o.value(QLatin1String("cnpj")).toString() == cnpj && o.value(QLatin1String("mod")).toInt() == mod
           && o.value(QLatin1String("serie")).toInt() == serie;
}

qint64 BaseDocumentos::Proximo()
{
    const qint64 n = m_raiz.value(QLatin1String("sequencia")).toInteger() + 1;
    m_raiz.insert(QLatin1String("sequencia"), n);
    return n;
}

QString BaseDocumentos::NovoProtocolo(const QString& cUF)
{
    const QString ano = QString::number(QDate::currentDate().year() % 100).rightJustified(2, u'0');
    return u'1' + cUF.rightJustified(2, u'0').right(2) + ano + QString::number(Proximo()).rightJustified(10, u'0');
}
