#pragma once
// The MDF-e engine's document list on the document core's item and list
// templates: each item holds one manifest with its XML texts, file name,
// writer alerts and check results.

#include "engine/dfe/documentodfe.h"
#include "engine/mdfe/mdfe.h"

#include <QString>

class Manifesto;
class TMDFeEngine;
class TManifestos;

// What the document core needs to know of the MDF-e family.
struct TraitsMDFe {
    using Modelo = TMDFe;
    using Motor = TMDFeEngine;
    using Lista = TManifestos;
    using Item = Manifesto;
    static constexpr const char* SufixoArquivo = "-mdfe.xml";
    static const QString& Id(const TMDFe& mdfe) { return mdfe.infMDFe.Id; }
    static QString& Id(TMDFe& mdfe) { return mdfe.infMDFe.Id; }
    static const TProtocoloDFe& Protocolo(const TMDFe& mdfe) { return mdfe.procMDFe; }
};

class Manifesto : public DocumentoDFe<TraitsMDFe>
{
public:
    explicit Manifesto(TManifestos& lista);

    TMDFe& MDFe() { return m_modelo; }
    const TMDFe& MDFe() const { return m_modelo; }

    QString GerarXML();
    // Signs infMDFe, then writes the QR code (outside the signed part).
    void Assinar();
    // The document first, then its road modal on its own.
    void Validar();
    bool VerificarAssinatura();
    bool LerXML(const QString& xml);
    bool GravarXML(const QString& nomeArquivo = {}, const QString& pasta = {});
    QString CalcularPathArquivo();
    QString CalcularNomeArquivoCompleto(const QString& nomeArquivo = {}, const QString& pasta = {});
};

class TManifestos : public ListaDFe<TraitsMDFe>
{
public:
    explicit TManifestos(TMDFeEngine& owner);
    ~TManifestos();

    void GerarMDFe();
    // False and "Nenhum MDFe carregado" for an empty list.
    bool VerificarAssinatura(QString& erros);
    bool GravarXML(const QString& pasta = {});
    // One manifest per text, plain or in mdfeProc; a text without one raises
    // "MDFe não encontrada no XML" and adds nothing.
    bool LoadFromFile(const QString& arquivo);
    bool LoadFromString(const QString& xml);
};
