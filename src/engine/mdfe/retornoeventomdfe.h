#pragma once
// Readers of the MDF-e event answers: retEventoMDFe, and the procEventoMDFe
// items a situation answer carries. The text is parsed safely; elements are
// matched by local name; missing elements read as empty or 0.

#include "engine/mdfe/eventomdfe.h"

#include <QString>

struct _xmlNode;

// Event answer: its version and, from its infEvento, the header fields and
// the result item.
struct TRetEventoMDFe {
    QString versao;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    TColecao<TRetInfEventoMDFe> retEvento;

    // The first retEventoMDFe of the text (none leaves everything empty);
    // false with `erro` when the text is not XML.
    bool LerXml(const QString& xml, QString& erro);
    void Ler(const _xmlNode* ret);
};

// A processed event: the event as sent, with its details, and its answer.
struct TProcEventoMDFe {
    QString versao;
    TItemEventoMDFe evento;
    TRetEventoMDFe retEventoMDFe;

    void Ler(const _xmlNode* proc);
    // Every procEventoMDFe of the text (a situation answer), in order; false
    // with `erro` when the text is not XML.
    static bool LerTodos(const QString& xml, TColecao<TProcEventoMDFe>& lista, QString& erro);
};
