#pragma once
// Groups every document family's model shares: the issuer address, the
// authorised downloaders, the technical responsible and the authorisation
// protocol (the repeating group and the signature values are in dfemodelo.h).

#include "engine/common/dfemodelo.h"
#include "engine/common/xmllido.h"
#include "engine/common/dfetipos.h"

#include <QDateTime>
#include <QString>

struct TEnderEmit {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    int CEP = 0;
    QString UF;
    QString fone;
    QString email;
    bool operator==(const TEnderEmit&) const = default;
};

struct TAutXML {
    QString CNPJCPF;
    bool operator==(const TAutXML&) const = default;
};

struct TInfRespTec {
    QString CNPJ; // the group is written only when filled
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;   // filled by the writer from its options, or by the reader
    QString hashCSRT; // Base64 of SHA-1(CSRT + key)
    bool operator==(const TInfRespTec&) const = default;
};

// Authorisation protocol; not part of the signed document. Each family adds
// its key element (chCTe, chMDFe).
// Request for the issue of a fiscal note (layout 4.00 CT-e, MDF-e 3.00).
struct TInfSolicNFF {
    QString xSolic;
    bool operator==(const TInfSolicNFF&) const = default;
};

struct TProtocoloDFe {
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString Id; // infProt/@Id, when the authority gave one
    // As read, written back unchanged: what follows infProt in the protocol
    // (infFisco, the authority's signature) and the wrapper's connection
    // attributes (ipTransmissor, nPortaCon, dhConexao; markup, each with a
    // leading space).
    QString restoXml;
    QString atributosProc;
    bool operator==(const TProtocoloDFe&) const = default;
};
