#pragma once
// A send whose answer may have been lost: the connection dropped after the
// request left, the time ran out, the lot stayed in processing, or the
// authority says the number is a duplicate of one it authorised. The signed
// document is on disk before it leaves; afterwards its key is consulted, and
// an authorisation is taken only when its digVal is the digest we signed.

#include "engine/common/dfeengine.h"
#include "engine/common/dfewebservice.h"
#include "engine/common/engineerror.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>

namespace RespostaPerdida {

// 204 and 539: the number was authorised before; the answer points at it.
inline bool Duplicidade(int cStat)
{
    return cStat == 204 || cStat == 539;
}

// The exchange itself failed once the request was built: the authority may
// have decided on it without our hearing the answer.
bool FalhaNaTroca(const EngineError& erro, const TrocaWebService& troca);

// A run that ended without the authority's answer (a failure a log handler took).
inline bool SemResposta(const RespostaServico& resposta)
{
    return !resposta.ok && resposta.troca.RetWS.trimmed().isEmpty();
}

// `arquivo` holds a protocol (of the document or of an event) that
// `documento` lacks.
bool ArquivoGuardaMais(const QString& arquivo, const QString& documento);

// Files the signed document under its key in the document folder before it
// is sent; a processed document filed there already stays, and the send goes
// on (the authority's answer points at it). False when the write failed and
// the log handler took the error: nothing may be sent then.
template <class Item>
bool ArquivarAssinado(TDFeEngine& motor, Item& item)
{
    const QString nome = item.CalcularNomeArquivoCompleto();
    return ArquivoGuardaMais(nome, item.XMLAssinado()) || motor.Gravar(nome, item.XMLAssinado());
}

// The numeric code of the key under which a document of the same state,
// month, issuer, model, series, number and emission type (the key's first 35
// digits, `chave`'s) was filed in `pasta` with the file suffix `sufixo`;
// one holding a protocol first. 0 when there is none.
int CodigoArquivado(const QString& pasta, const QString& chave, const QString& sufixo);

// A document without a numeric code (`codigo` 0 or -1) draws one each time
// it is generated, so every attempt to send it would get another key; when a
// document of the same number was filed before, it takes that code back and
// keeps its key.
template <class Item>
void ManterCodigoNumerico(Item& item, int& codigo)
{
    if (codigo != 0 && codigo != -1)
        return;
    // A code of zero is never sent: it is drawn, and the key with it, even
    // for a document read from a file.
    item.DescartarId();
    item.GerarXML();
    const QFileInfo nome(item.CalcularNomeArquivoCompleto());
    const int anterior = CodigoArquivado(nome.path(), item.NumID(), nome.fileName().mid(item.NumID().size()));
    if (anterior != 0) {
        codigo = anterior;
        item.DescartarId();
    }
}

// Takes the protocol of a consulted document signed here only when its
// digVal is the signed digest. Otherwise files the authority's answer as
// key + "-sit.xml" beside the signed document and raises what happened and
// what to do; both files stay.
void ExigirDigest(TDFeEngine& motor, const QString& chave, const QString& digestAssinado, const QString& digVal,
                  const QString& nProt, const QString& resposta, const QString& arquivoAssinado);

// What the consultation of one key came to.
struct Consulta {
    int cStat = 0; // of the answer: 100/150 authorised, 101... cancelled
    QString xMotivo;
    std::optional<EngineError> erro;
};

// The situation of one document the consultation left unauthorised, and what to do.
QString Pendencia(const QString& chave, const Consulta& consulta, const QString& arquivoAssinado);
// The log line of a document whose authorisation came back by consultation.
QString Recuperado(const QString& chave, const QString& arquivo);

// Consults the key of every listed document the send left without a
// protocol, or with a duplicity; `consultar(item)` runs the family's
// situation query, which applies an authorisation (ExigirDigest) and files
// the processed document. Returns one text per document still not
// authorised; empty when every one is.
template <class Lista, class Consultar>
QStringList Recuperar(TDFeEngine& motor, Lista& lista, Consultar consultar)
{
    QStringList pendentes;
    for (int i = 0; i < lista.Count(); ++i) {
        auto& item = lista.Items(i);
        if (item.Confirmado() || (item.cStat() != 0 && !Duplicidade(item.cStat())))
            continue;
        Consulta consulta;
        try {
            const auto resposta = consultar(item);
            consulta.cStat = resposta.cStat;
            consulta.xMotivo = resposta.xMotivo;
        } catch (const EngineError& e) {
            consulta.erro = e;
        }
        const QString arquivo = item.CalcularNomeArquivoCompleto();
        const bool autorizado = !consulta.erro && (consulta.cStat == 100 || consulta.cStat == 150);
        if (autorizado && item.Confirmado())
            motor.GerarLog(Recuperado(item.NumID(), arquivo));
        else
            pendentes << Pendencia(item.NumID(), consulta, arquivo);
    }
    return pendentes;
}

} // namespace RespostaPerdida
