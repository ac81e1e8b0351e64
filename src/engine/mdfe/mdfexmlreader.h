#pragma once
// Reads an MDF-e (plain, or wrapped with its authorisation protocol in
// mdfeProc) back into the document model, signature included.
//
// The text is parsed without network access, entity substitution or DTD
// loading; a document that carries a DOCTYPE is refused.

#include "engine/mdfe/mdfe.h"

#include <QString>

class TMDFeXmlReader
{
public:
    explicit TMDFeXmlReader(TMDFe& mdfe);

    // Resets the model and fills it from `xml`; false with Erro() when the
    // text is not well-formed XML or holds no MDF-e.
    bool LerXml(const QString& xml);
    QString Erro() const { return m_erro; }

private:
    TMDFe& m_mdfe;
    QString m_erro;
};
