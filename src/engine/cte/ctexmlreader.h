#pragma once
// Reads a CT-e or CT-e OS (plain, or wrapped with its authorisation protocol
// in cteProc/cteOSProc) back into the document model, signature included.
//
// The text is parsed without network access, entity substitution or DTD
// loading; a document that carries a DOCTYPE is refused.

#include "engine/cte/cte.h"

#include <QString>

class TCTeXmlReader
{
public:
    explicit TCTeXmlReader(TCTe& cte);

    // Resets the model and fills it from `xml`; false with Erro() when the text
    // is not well-formed XML or holds no CT-e.
    bool LerXml(const QString& xml);
    QString Erro() const { return m_erro; }

private:
    TCTe& m_cte;
    QString m_erro;
};
