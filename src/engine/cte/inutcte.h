#pragma once
// The request that voids a range of CT-e numbers never used.

#include "engine/cte/cte.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/common/dfetipos.h"

#include <QString>
#include <QStringList>

class TInutCTe
{
public:
    explicit TInutCTe(const OpcoesXmlCTe& opcoes = {});

    TTipoAmbiente tpAmb = taHomologacao;
    int cUF = 0;
    int ano = 0; // 2025 or 25
    QString CNPJ;
    int modelo = 57;
    int serie = 0;
    int nCTIni = 0;
    int nCTFin = 0;
    QString xJust;
    double Versao = 3.00;
    TSignature signature;
    // "ID" + state + CNPJ + model + series + first and last numbers; refreshed by GerarXML.
    QString IDInutilizacao;

    void SetOpcoes(const OpcoesXmlCTe& opcoes) { m_opcoes = opcoes; }

    QString MontarId() const;
    // True when no alert was raised; the message is produced either way.
    bool GerarXML();
    QString Xml() const { return m_xml; }
    QStringList ListaDeAlertas() const { return m_alertas; }

private:
    OpcoesXmlCTe m_opcoes;
    QString m_xml;
    QStringList m_alertas;
};
using TinutCTe = TInutCTe;
