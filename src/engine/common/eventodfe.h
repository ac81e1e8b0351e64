#pragma once
// Pieces the CT-e and MDF-e events share: the event Id, cutting elements out
// of a signed request or an answer, and the processed event joining the two.

#include "common/func.h"

#include <QDateTime>
#include <QString>

class TDFeEngine;

namespace EventoDFe {

// Signs the request on `raiz`/infEvento with the engine's certificate and
// validates it, envelope and detail, against the schema folder. Raises
// "Falha ao assinar o Envio de Evento " or "Falha na validação dos dados do
// Evento: " with the reason; returns the signed text.
QString AssinarEValidar(TDFeEngine& motor, const QString& xml, const QString& raiz);

// The summary logged after an event reception; `tpAmb` 0 and an answer
// without items leave their lines empty or out.
QString Resumo(const QString& versao, int tpAmb, const QString& verAplic, int cStat, const QString& xMotivo,
               bool temItem, const QDateTime& recebimento);

// "ID" + type code + the key's digits + the sequence padded to `digitos`.
inline QString MontarId(const QString& codigoTipo, const QString& chave, int nSeqEvento, int digitos = 2)
{
    return QStringLiteral("ID") + codigoTipo + Func::SomenteDigitos(chave)
        + QString::number(nSeqEvento).rightJustified(digitos, QLatin1Char('0'));
}

// The first `<nome` ... `</nome>` of `xml`; "" when absent.
inline QString Recortar(const QString& xml, const QString& nome)
{
    const qsizetype inicio = xml.indexOf(u'<' + nome);
    const QString fecho = QStringLiteral("</") + nome + u'>';
    const qsizetype fim = xml.indexOf(fecho, inicio);
    return (inicio < 0 || fim < 0) ? QString() : xml.mid(inicio, fim + fecho.size() - inicio);
}

// Some authorities return the answer element's content escaped.
inline QString DecodificarEntidades(QString texto)
{
    if (!texto.trimmed().startsWith(QLatin1String("&lt;")))
        return texto;
    texto.replace(QLatin1String("&lt;"), QLatin1String("<"));
    texto.replace(QLatin1String("&gt;"), QLatin1String(">"));
    texto.replace(QLatin1String("&quot;"), QLatin1String("\""));
    texto.replace(QLatin1String("&apos;"), QLatin1String("'"));
    texto.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return texto;
}

// The processed event behind a UTF-8 declaration: for `raiz` "eventoMDFe",
// procEventoMDFe holding eventoMDFe (the signed request's infEvento and
// Signature) and retEventoMDFe (the answer's infEvento), every element with
// the version `versao`.
inline QString ProcessadoEvento(const QString& raiz, const QString& ns, const QString& versao,
                                const QString& pedidoAssinado, const QString& resposta)
{
    const QString nome = raiz.left(1).toUpper() + raiz.mid(1);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><proc%1 versao=\"%2\" xmlns=\"%3\">"
                          "<%4 versao=\"%2\">%5%6</%4><ret%1 versao=\"%2\">%7</ret%1></proc%1>")
        .arg(nome, versao, ns, raiz, Recortar(pedidoAssinado, QStringLiteral("infEvento")),
             Recortar(pedidoAssinado, QStringLiteral("Signature")), Recortar(resposta, QStringLiteral("infEvento")));
}

// Answer codes of an event registered (134, 135, 136).
inline bool Registrado(int cStat)
{
    return cStat >= 134 && cStat <= 136;
}

} // namespace EventoDFe
