#pragma once
// What the simulated authority remembers of the CT-e it served: documents
// (with their protocol and events), lots and voided ranges, in "cte.json".

#include "tools/sefaz-sim/basedocumentos.h"

class BaseCTe : public BaseDocumentos
{
public:
    // Documents: chave, cnpj, mod, serie, nCT, situacao ("autorizado",
    // "cancelado"), nProt, digVal, nRec, protCTe (XML) and eventos
    // (tpEvento, nSeqEvento, nProt, procEventoCTe).
    explicit BaseCTe(const EstadoSimulador& estado);

    bool NumeroUsado(const QString& cnpj, int mod, int serie, int ini, int fin) const;

    // Lot by receipt number: resultados (protCTe XML list), pendentes (105 answers still due).
    QJsonObject Lote(const QString& nRec) const;
    void GuardarLote(const QString& nRec, const QJsonObject& lote);

    bool Inutilizado(const QString& cnpj, int mod, int serie, int ini, int fin) const;
    void GuardarInutilizacao(const QString& cnpj, int mod, int serie, int ini, int fin, const QString& nProt);

    // 15 digits: state, kind 0, sequence.
    QString NovoRecibo(const QString& cUF);
};
