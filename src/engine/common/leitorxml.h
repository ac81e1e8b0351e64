#pragma once
// Reads the answers of the web services: a safely parsed document and the
// text of elements found by local name (namespaces and prefixes ignored).

#include "engine/common/dfemodelo.h"
#include "common/xmlseguro.h"

#include <QString>

struct _xmlNode;

class LeitorXml
{
public:
    explicit LeitorXml(const QString& xml);

    // False when the text is not XML; `Erro` says why.
    bool ok() const { return m_doc != nullptr; }
    const QString& Erro() const { return m_erro; }

    // The first element named `nome` at any depth below `de` (the document
    // when null); null when absent.
    _xmlNode* Elemento(const QString& nome, _xmlNode* de = nullptr) const;
    // Trimmed text of the first `nome` below `de`; "" when absent.
    QString Texto(const QString& nome, _xmlNode* de = nullptr) const;
    int Inteiro(const QString& nome, _xmlNode* de = nullptr) const { return Texto(nome, de).toInt(); }
    // An attribute of an element; "" when absent.
    static QString Atributo(_xmlNode* elemento, const QString& nome);

private:
    DocXml m_doc;
    QString m_erro;
};

// The signature a signer wrote into a document, read back for the model.
TSignature LerAssinaturaXml(const QString& xml);
