#pragma once
// What the simulated authority remembers of the CT-e it served: documents
// (with their protocol and events), lots and voided ranges. Kept in
// "cte.json" in the state folder, read at each request and rewritten
// atomically, so a restarted simulator answers as before.

#include <QJsonObject>
#include <QString>

class EstadoSimulador;

class BaseCTe
{
public:
    explicit BaseCTe(const EstadoSimulador& estado);

    bool Gravar(QString& erro) const;

    // Document by access key: chave, cnpj, mod, serie, nCT, situacao
    // ("autorizado", "cancelado"), nProt, digVal, nRec, protCTe (XML) and
    // eventos (tpEvento, nSeqEvento, nProt, procEventoCTe).
    QJsonObject Documento(const QString& chave) const;
    void GuardarDocumento(const QJsonObject& documento);
    // A document of that issuer, model, series and number, whatever its key.
    QJsonObject DocumentoPorNumero(const QString& cnpj, int mod, int serie, int nCT) const;
    bool NumeroUsado(const QString& cnpj, int mod, int serie, int ini, int fin) const;

    // Lot by receipt number: resultados (protCTe XML list), pendentes (105 answers still due).
    QJsonObject Lote(const QString& nRec) const;
    void GuardarLote(const QString& nRec, const QJsonObject& lote);

    bool Inutilizado(const QString& cnpj, int mod, int serie, int ini, int fin) const;
    void GuardarInutilizacao(const QString& cnpj, int mod, int serie, int ini, int fin, const QString& nProt);

    // 15 digits: a protocol (kind 1, state, year, sequence) or a receipt (state, kind 0, sequence).
    QString NovoProtocolo(const QString& cUF);
    QString NovoRecibo(const QString& cUF);

private:
    qint64 proximo();

    const EstadoSimulador& m_estado;
    QJsonObject m_raiz;
};
