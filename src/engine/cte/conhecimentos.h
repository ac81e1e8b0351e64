#pragma once
// The CT-e engine's document list: each item holds one document model with
// its XML texts, file name, writer alerts and check results.

#include "engine/cte/cte.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QObject;
class TCTeEngine;
class TConhecimentos;
struct MensagemEmail;

class Conhecimento
{
public:
    // Starts from the engine's settings (model, version, environment,
    // emission type) and the linked printer's layout.
    explicit Conhecimento(TConhecimentos& lista);
    Conhecimento(const Conhecimento&) = delete;
    Conhecimento& operator=(const Conhecimento&) = delete;

    TCTe& CTe() { return m_cte; }
    const TCTe& CTe() const { return m_cte; }

    // Last XML generated or loaded, with the UTF-8 declaration; when it
    // carries a signature it is the signed XML too.
    const QString& XMLOriginal() const { return m_xmlOriginal; }
    void setXMLOriginal(const QString& xml);
    const QString& XMLAssinado() const { return m_xmlAssinado; }
    const QString& NomeArq() const { return m_nomeArq; }
    void setNomeArq(const QString& nome) { m_nomeArq = nome; }
    // Writer alerts of the last generation, one per line.
    const QString& Alertas() const { return m_alertas; }
    const QString& ErroValidacao() const { return m_erroValidacao; }
    const QString& ErroValidacaoCompleto() const { return m_erroValidacaoCompleto; }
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
    // The 44-digit key + "-cte.xml"; any other Id raises
    // "ID Inválido. Impossível Salvar XML".
    QString CalcularNomeArquivo() const;
    QString CalcularPathArquivo();
    QString CalcularNomeArquivoCompleto(const QString& nomeArquivo = {}, const QString& pasta = {});
    void Imprimir();
    void ImprimirPDF();
    void EnviarEmail(const MensagemEmail& mensagem);

    bool Confirmado() const;
    bool Processado() const;
    bool Cancelado() const;
    int cStat() const { return m_cte.procCTe.cStat; }
    QString Msg() const { return m_cte.procCTe.xMotivo; }
    // Digits of infCTe.Id: the access key.
    QString NumID() const;

private:
    friend class TConhecimentos;

    TCTeEngine& motor() const;
    // LerXML without the error path: throws EngineError.
    void lerXmlOuLancar(const QString& xml);

    TConhecimentos& m_lista;
    TCTe m_cte;
    QString m_xmlOriginal;
    QString m_xmlAssinado;
    QString m_nomeArq;
    QString m_alertas;
    QString m_erroValidacao;
    QString m_erroValidacaoCompleto;
    QString m_erroRegrasdeNegocios;
};

class TConhecimentos
{
public:
    // `owner` must be a TCTeEngine ("AOwner deve ser do tipo TCTeEngine"
    // otherwise, as EngineError).
    explicit TConhecimentos(QObject* owner);
    ~TConhecimentos();
    TConhecimentos(const TConhecimentos&) = delete;
    TConhecimentos& operator=(const TConhecimentos&) = delete;

    TCTeEngine& Owner() const { return *m_owner; }

    Conhecimento& Add();
    Conhecimento& New() { return Add(); }
    Conhecimento& Items(int i) { return *m_itens.at(static_cast<std::size_t>(i)); }
    const Conhecimento& Items(int i) const { return *m_itens.at(static_cast<std::size_t>(i)); }
    Conhecimento& operator[](int i) { return Items(i); }
    int Count() const { return static_cast<int>(m_itens.size()); }
    bool isEmpty() const { return m_itens.empty(); }
    void Clear() { m_itens.clear(); }
    void Delete(int i);

    void GerarCTe();
    void Assinar();
    void Validar();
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

    TCTeEngine* m_owner;
    std::vector<std::unique_ptr<Conhecimento>> m_itens;
};
