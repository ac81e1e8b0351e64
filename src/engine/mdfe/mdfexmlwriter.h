#pragma once
// XML writer of the MDF-e (model 58, layout 3.00, road modal).

#include "engine/dfe/hashcsrt.h"
#include "engine/dfe/opcoesxml.h"
#include "engine/mdfe/mdfe.h"

#include <QString>
#include <QStringList>

#include <functional>

// The MDF-e writer needs nothing beyond the shared options; it reads version,
// model, environment and emission type from the document.
using OpcoesXmlMDFe = OpcoesXmlDFe;
using TMDFeXmlWriterOptions = OpcoesXmlMDFe;

class TMDFeXmlWriter
{
public:
    TMDFeXmlWriter(TMDFe& mdfe, const OpcoesXmlMDFe& opcoes);

    // Writes the document (refreshing infMDFe.Id, ide.cMDF, ide.cDV and, with
    // a CSRT, infRespTec.idCSRT/hashCSRT in the model) and collects the
    // alerts. True when no alert was raised; the XML is produced either way
    // (nothing with SomenteValidar, nothing for a model other than 58).
    bool GerarXml();

    // UTF-8 text with declaration (QString here; encode with toUtf8()).
    QString Xml() const { return m_xml; }
    QStringList ListaDeAlertas() const { return m_alertas; }
    // Digits of the Id + "-mdfe.xml".
    QString ObterNomeArquivo() const;

    // The access key the content gives. A document read keeps the Id it was
    // read with; when this differs from it the Id does not match.
    QString ChaveDoConteudo() const { return m_chaveConteudo; }
    bool ChaveConfere() const { return m_chaveConteudo.isEmpty() || m_mdfe.infMDFe.Id.endsWith(m_chaveConteudo); }

    // Source of the numeric-code draw; values must lie in [0, 99999999).
    void DefinirSorteio(std::function<int()> sorteio) { m_sorteio = std::move(sorteio); }

private:
    TMDFe& m_mdfe;
    OpcoesXmlMDFe m_opcoes;
    QString m_xml;
    QStringList m_alertas;
    std::function<int()> m_sorteio;
    QString m_chaveConteudo;
};
