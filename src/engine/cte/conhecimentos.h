#pragma once
// The CT-e engine's document list on the document core's item and list
// templates: each item holds one document model with its XML texts, file
// name, writer alerts and check results.

#include "engine/cte/cte.h"
#include "engine/dfe/documentodfe.h"

#include <QString>

class QIODevice;
class QObject;
class TCTeEngine;
class TConhecimentos;
class Conhecimento;
struct MensagemEmail;

// What the document core needs to know of the CT-e family.
struct TraitsCTe {
    using Modelo = TCTe;
    using Motor = TCTeEngine;
    using Lista = TConhecimentos;
    using Item = Conhecimento;
    static constexpr const char* SufixoArquivo = "-cte.xml";
    static const QString& Id(const TCTe& cte) { return cte.infCTe.Id; }
    static QString& Id(TCTe& cte) { return cte.infCTe.Id; }
    static const TProtocoloDFe& Protocolo(const TCTe& cte) { return cte.procCTe; }
};

class Conhecimento : public DocumentoDFe<TraitsCTe>
{
public:
    // Starts from the engine's settings (model, version, environment,
    // emission type) and the linked printer's layout.
    explicit Conhecimento(TConhecimentos& lista);

    TCTe& CTe() { return m_modelo; }
    const TCTe& CTe() const { return m_modelo; }
    const QString& ErroRegrasdeNegocios() const { return m_erroRegrasdeNegocios; }

    // Generates the XML with the writer options of the settings.
    QString GerarXML();
    void Assinar();
    void Validar();
    bool VerificarAssinatura();
    // Key, numeric code, environment, series and state; false with
    // ErroRegrasdeNegocios filled when a rule fails.
    bool ValidarRegrasdeNegocios();
    // Reads an XML into the model; an unreadable one raises.
    bool LerXML(const QString& xml);
    // Saves XMLOriginal (generated first when empty) under the full name and
    // keeps that name in NomeArq.
    bool GravarXML(const QString& nomeArquivo = {}, const QString& pasta = {});
    bool GravarStream(QIODevice& destino);
    QString CalcularPathArquivo();
    QString CalcularNomeArquivoCompleto(const QString& nomeArquivo = {}, const QString& pasta = {});
    void Imprimir();
    void ImprimirPDF();
    void EnviarEmail(const MensagemEmail& mensagem);

private:
    friend class TConhecimentos;

    // LerXML without the error path: throws EngineError.
    void lerXmlOuLancar(const QString& xml);

    QString m_erroRegrasdeNegocios;
};

class TConhecimentos : public ListaDFe<TraitsCTe>
{
public:
    // `owner` must be a TCTeEngine ("AOwner deve ser do tipo TCTeEngine"
    // otherwise, as EngineError).
    explicit TConhecimentos(QObject* owner);
    ~TConhecimentos();

    void GerarCTe();
    // False and "Nenhum CTe carregado" for an empty list.
    bool VerificarAssinatura(QString& erros);
    // True when every document passes; `erros` collects the items' texts.
    bool ValidarRegrasdeNegocios(QString& erros);
    // `caminhoNome`: folder and/or name (either part may be empty and is then
    // computed per document). A name is refused for more than one document:
    // they would overwrite each other.
    bool GravarXML(const QString& caminhoNome = {});

    // Loads every CT-e / CT-e OS of a file (two documents one after the other,
    // plain or with their protocol). All or nothing: a file that is not a
    // CT-e, is truncated or unreadable raises naming the file and leaves the
    // list as it was.
    bool LoadFromFile(const QString& arquivo, bool gerarCTe = false);
    bool LoadFromString(const QString& xml, bool gerarCTe = false);
    bool LoadFromStream(QIODevice& stream, bool gerarCTe = false);

    void Imprimir();
    void ImprimirPDF();

private:
    // Appends the documents of `texto`; the number added. Throws EngineError
    // (not logged) so the callers can name the source.
    int carregar(const QString& texto, bool gerarCTe);
    bool carregarComErro(const QString& texto, bool gerarCTe, const QString& origem,
                         const QString& nomeArquivo);
};
