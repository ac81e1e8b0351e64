#pragma once
// One listed document and the list of an engine, written once for every
// family. A family gives a small traits type:
//   Modelo, Motor, Lista, Item   the model, the engine, and the family's list
//                                and item classes built on these templates
//   SufixoArquivo                "-cte.xml", "-mdfe.xml"
//   Id(modelo), Protocolo(modelo) where the key and the protocol live
// and the engine's static cStatConfirmado/cStatProcessado/cStatCancelado give
// the status rules. Root, signed element and schema come from the table of
// document kinds (tiposdocumento.h).

#include "common/func.h"
#include "engine/common/chavedfe.h"
#include "engine/common/dfeengine.h"

#include <QString>

#include <memory>
#include <vector>

template <class Traits>
class DocumentoDFe
{
public:
    using Modelo = typename Traits::Modelo;
    using Motor = typename Traits::Motor;
    using Lista = typename Traits::Lista;

    explicit DocumentoDFe(Lista& lista)
        : m_lista(lista)
    {
    }
    DocumentoDFe(const DocumentoDFe&) = delete;
    DocumentoDFe& operator=(const DocumentoDFe&) = delete;

    // Last XML generated or loaded, with the UTF-8 declaration; when it
    // carries a signature it is the signed XML too.
    const QString& XMLOriginal() const { return m_xmlOriginal; }
    void setXMLOriginal(const QString& xml)
    {
        m_xmlOriginal = xml.isEmpty() ? QString() : TDFeEngine::ComDeclaracaoUtf8(xml);
    }
    const QString& XMLAssinado() const { return m_xmlAssinado; }
    const QString& NomeArq() const { return m_nomeArq; }
    void setNomeArq(const QString& nome) { m_nomeArq = nome; }
    // Writer alerts of the last generation, one per line.
    const QString& Alertas() const { return m_alertas; }
    // The key the content gives when the Id the document was read with names
    // another one (last generation); empty when they agree.
    const QString& ChaveDivergente() const { return m_chaveDivergente; }
    const QString& ErroValidacao() const { return m_erroValidacao; }
    const QString& ErroValidacaoCompleto() const { return m_erroValidacaoCompleto; }

    bool Confirmado() const { return Motor::cStatConfirmado(cStat()); }
    bool Processado() const { return Motor::cStatProcessado(cStat()); }
    bool Cancelado() const { return Motor::cStatCancelado(cStat()); }
    int cStat() const { return Traits::Protocolo(m_modelo).cStat; }
    QString Msg() const { return Traits::Protocolo(m_modelo).xMotivo; }
    // The next generation computes the Id from the content again, as for a
    // document the program fills: a document read keeps its Id otherwise.
    void DescartarId() { Traits::Id(m_modelo).clear(); }
    // Digits of the Id: the access key.
    QString NumID() const { return Func::SomenteDigitos(Traits::Id(m_modelo).trimmed()); }
    // What names this document in an error: its key, else its file.
    QString DocumentoDoErro() const
    {
        const QString chave = NumID();
        return chave.isEmpty() ? m_nomeArq : chave;
    }
    // The failure `e` on this document through the engine's error path, the
    // document filled in when `e` names none.
    void RepassarErro(const EngineError& e, EtapaErro etapa) const
    {
        ContextoErro contexto = e.contexto();
        if (contexto.etapa == EtapaErro::Nenhuma)
            contexto.etapa = etapa;
        if (contexto.documento.isEmpty())
            contexto.documento = DocumentoDoErro();
        motor().GerarException(EngineError(e.mensagem(), contexto));
    }

    // The key names a file: only a 44-digit one may ("ID Inválido.
    // Impossível Salvar XML" otherwise, through the engine).
    QString CalcularNomeArquivo() const
    {
        const QString chave = NumID();
        if (chave.size() != 44) {
            motor().GerarException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
            return {};
        }
        return chave + QLatin1String(Traits::SufixoArquivo);
    }

protected:
    Motor& motor() const { return m_lista.Owner(); }

    // Signing or sending a document whose Id does not match its content
    // would give the authority a key nothing in it supports.
    void ExigirChaveConfere() const
    {
        if (!m_chaveDivergente.isEmpty())
            throw EngineError(ChaveAcesso::TextoChaveDivergente(Traits::Id(m_modelo), m_chaveDivergente)
                              + QStringLiteral(" O documento não foi assinado: corrija o Id ou os dados de identificação."));
    }

    Lista& m_lista;
    Modelo m_modelo;
    QString m_xmlOriginal;
    QString m_xmlAssinado;
    QString m_nomeArq;
    QString m_alertas;
    QString m_chaveDivergente;
    QString m_erroValidacao;
    QString m_erroValidacaoCompleto;
};

template <class Traits>
class ListaDFe
{
public:
    using Motor = typename Traits::Motor;
    using Item = typename Traits::Item;

    explicit ListaDFe(Motor& owner)
        : m_owner(owner)
    {
    }
    ListaDFe(const ListaDFe&) = delete;
    ListaDFe& operator=(const ListaDFe&) = delete;

    Motor& Owner() const { return m_owner; }

    Item& Add()
    {
        m_itens.push_back(std::make_unique<Item>(static_cast<typename Traits::Lista&>(*this)));
        return *m_itens.back();
    }
    Item& New() { return Add(); }
    Item& Items(int i) { return *m_itens.at(static_cast<std::size_t>(i)); }
    const Item& Items(int i) const { return *m_itens.at(static_cast<std::size_t>(i)); }
    Item& operator[](int i) { return Items(i); }
    int Count() const { return static_cast<int>(m_itens.size()); }
    bool isEmpty() const { return m_itens.empty(); }
    void Clear() { m_itens.clear(); }
    void Delete(int i) { m_itens.erase(m_itens.begin() + i); }

    void Assinar()
    {
        for (auto& item : m_itens)
            item->Assinar();
    }
    void Validar()
    {
        for (auto& item : m_itens)
            item->Validar();
    }

protected:
    ~ListaDFe() = default;

    Motor& m_owner;
    std::vector<std::unique_ptr<Item>> m_itens;
};
