#pragma once
// XML writer of the CT-e and CT-e OS (layouts 2.00, 3.00 and 4.00).

#include "engine/cte/chave.h"
#include "engine/cte/cte.h"
#include "engine/cte/pcnconversao.h"
#include "engine/dfe/hashcsrt.h"
#include "engine/dfe/opcoesxml.h"

#include <QString>
#include <QStringList>

#include <functional>

inline const QString kNamespaceCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte");

// What the CT-e writer takes from the engine settings: the shared options and
// the defaults of a new document (InicializarCTe); the writer itself reads
// version and model from the document.
struct OpcoesXmlCTe : OpcoesXmlDFe {
    TVersaoCTe VersaoDF = ve400;
    TModeloCTe ModeloDF = moCTe;
};
using TCTeXmlWriterOptions = OpcoesXmlCTe;

// Fills what the engine gives every new document from its settings: layout
// version, model, environment, emission type, normal type, process version
// "DFeCTe", not globalised, taker change indicator 1.
void InicializarCTe(TCTe& cte, const OpcoesXmlCTe& opcoes);

class TCTeXmlWriter
{
public:
    TCTeXmlWriter(TCTe& cte, const OpcoesXmlCTe& opcoes);

    // Writes the document (refreshing infCTe.Id, ide.cCT, ide.cDV and, with a
    // CSRT, infRespTec.idCSRT/hashCSRT in the model) and collects the alerts.
    // True when no alert was raised; the XML is produced either way (nothing
    // with SomenteValidar, and nothing for a model the writer does not know).
    bool GerarXml();

    // UTF-8 text with declaration (QString here; encode with toUtf8()).
    QString Xml() const { return m_xml; }
    QStringList ListaDeAlertas() const { return m_alertas; }
    // Digits of the Id + "-cte.xml".
    QString ObterNomeArquivo() const;

    // The access key the content gives (state, month, issuer, model, series,
    // number, emission type, numeric code). A document read keeps the Id it
    // was read with; when this differs from it the Id does not match.
    QString ChaveDoConteudo() const { return m_chaveConteudo; }
    bool ChaveConfere() const { return m_chaveConteudo.isEmpty() || m_cte.infCTe.Id.endsWith(m_chaveConteudo); }

    // Source of the numeric-code draw; values must lie in [0, 99999999).
    void DefinirSorteio(std::function<int()> sorteio) { m_sorteio = std::move(sorteio); }

private:
    TCTe& m_cte;
    OpcoesXmlCTe m_opcoes;
    QString m_xml;
    QStringList m_alertas;
    std::function<int()> m_sorteio;
    QString m_chaveConteudo;
};
