#pragma once
// Readers of the answers to the event, voiding and situation requests. The
// answer text is parsed safely; elements are found by local name, so any
// namespace prefix is accepted. Missing elements read as empty or 0.

#include "engine/cte/cte.h"
#include "engine/cte/eventocte.h"

#include <QDateTime>
#include <QString>

// Event answer: header fields and one result per infEvento found.
struct TRetEventoCTe {
    QString versao;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    TColecao<TRetInfEvento> retEvento;

    // False with `erro` when the text is not XML.
    bool LerXml(const QString& xml, QString& erro);
};

// Number-voiding answer.
struct TRetInutCTe {
    QString versao;
    QString Id;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int ano = 0;
    QString CNPJ;
    int modelo = 0;
    int serie = 0;
    int nCTIni = 0;
    int nCTFin = 0;
    QDateTime dhRecbto;
    QString nProt;

    bool LerXml(const QString& xml, QString& erro);
};

// Cancellation answer of the old layouts, still returned for old documents.
struct TRetCancCTe {
    QString versao;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString chCTe;
    QDateTime dhRecbto;
    QString nProt;
};

// A processed event: the event as sent, with its details, and its answer.
struct TProcEventoCTe {
    QString versao;
    TItemEvento evento;
    TRetEventoCTe retEventoCTe;

    // Every procEventoCTe of the text (a processed event file, or a
    // situation answer), in order; false with `erro` when it is not XML.
    static bool LerTodos(const QString& xml, TColecao<TProcEventoCTe>& lista, QString& erro);
};

// Situation answer of a CT-e with its authorisation and events.
struct TRetConsSitCTe {
    QString versao;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString chCTe;
    TProcCTe protCTe;
    TRetCancCTe retCancCTe;
    TColecao<TProcEventoCTe> procEventoCTe;

    bool LerXml(const QString& xml, QString& erro);
};
