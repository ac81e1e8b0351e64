#pragma once
// The MDF-e engine's document list: each item holds one manifest with its
// XML texts, file name, writer alerts and check results.

#include "engine/mdfe/mdfe.h"

#include <QString>

#include <memory>
#include <vector>

class TMDFeEngine;
class TManifestos;

class Manifesto
{
public:
    explicit Manifesto(TManifestos& lista);
    Manifesto(const Manifesto&) = delete;
    Manifesto& operator=(const Manifesto&) = delete;

    TMDFe& MDFe() { return m_mdfe; }
    const TMDFe& MDFe() const { return m_mdfe; }

    // Last XML generated or loaded, with the UTF-8 declaration.
    const QString& XMLOriginal() const { return m_xmlOriginal; }
    void setXMLOriginal(const QString& xml);
    const QString& XMLAssinado() const { return m_xmlAssinado; }
    const QString& NomeArq() const { return m_nomeArq; }
    void setNomeArq(const QString& nome) { m_nomeArq = nome; }
    const QString& Alertas() const { return m_alertas; }
    const QString& ErroValidacao() const { return m_erroValidacao; }
    const QString& ErroValidacaoCompleto() const { return m_erroValidacaoCompleto; }

    QString GerarXML();
    // Signs infMDFe, then writes the QR code (outside the signed part).
    void Assinar();
    // The document first, then its road modal on its own.
    void Validar();
    bool VerificarAssinatura();
    bool LerXML(const QString& xml);
    bool GravarXML(const QString& nomeArquivo = {}, const QString& pasta = {});
    // Digits of the Id + "-mdfe.xml"; an Id without 44 digits raises
    // "ID Inválido. Impossível Salvar XML".
    QString CalcularNomeArquivo() const;
    QString CalcularPathArquivo();
    QString CalcularNomeArquivoCompleto(const QString& nomeArquivo = {}, const QString& pasta = {});

    bool Confirmado() const;
    bool Processado() const;
    bool Cancelado() const;
    int cStat() const { return m_mdfe.procMDFe.cStat; }
    QString Msg() const { return m_mdfe.procMDFe.xMotivo; }
    // Digits of infMDFe.Id: the access key.
    QString NumID() const;

private:
    TMDFeEngine& motor() const;

    TManifestos& m_lista;
    TMDFe m_mdfe;
    QString m_xmlOriginal;
    QString m_xmlAssinado;
    QString m_nomeArq;
    QString m_alertas;
    QString m_erroValidacao;
    QString m_erroValidacaoCompleto;
};

class TManifestos
{
public:
    explicit TManifestos(TMDFeEngine& owner);
    ~TManifestos();
    TManifestos(const TManifestos&) = delete;
    TManifestos& operator=(const TManifestos&) = delete;

    TMDFeEngine& Owner() const { return m_owner; }

    Manifesto& Add();
    Manifesto& Items(int i) { return *m_itens.at(static_cast<std::size_t>(i)); }
    const Manifesto& Items(int i) const { return *m_itens.at(static_cast<std::size_t>(i)); }
    int Count() const { return static_cast<int>(m_itens.size()); }
    bool isEmpty() const { return m_itens.empty(); }
    void Clear() { m_itens.clear(); }

    void GerarMDFe();
    void Assinar();
    void Validar();
    // False and "Nenhum MDFe carregado" for an empty list.
    bool VerificarAssinatura(QString& erros);
    bool GravarXML(const QString& pasta = {});
    // One manifest per text, plain or in mdfeProc; a text without one raises
    // "MDFe não encontrada no XML" and adds nothing.
    bool LoadFromFile(const QString& arquivo);
    bool LoadFromString(const QString& xml);

private:
    TMDFeEngine& m_owner;
    std::vector<std::unique_ptr<Manifesto>> m_itens;
};
