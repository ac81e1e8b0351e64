#pragma once
// The fields every answer of the authority's services begins with, shared by
// the answer classes of every family.

#include <QDateTime>
#include <QString>

struct CabecalhoResposta {
    QString versao;
    int tpAmb = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;

    void LimparCabecalho() { *this = CabecalhoResposta(); }
};
