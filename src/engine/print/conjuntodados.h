#pragma once
// Named datasets a report reads: tables of rows of named, typed fields, filled
// by code before each document and emptied between documents.

#include "common/decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <concepts>
#include <map>

enum class TipoCampo { Texto, Numero, Inteiro, DataHora, Bytes };

struct DefinicaoCampo
{
    QString nome;
    TipoCampo tipo = TipoCampo::Texto;
    int tamanho = 0; // text fields: longest text kept (0 = no limit)
};

class ConjuntoDados
{
public:
    ConjuntoDados(const QString& nome, const QList<DefinicaoCampo>& campos);

    const QString& Nome() const { return m_nome; }
    const QList<DefinicaoCampo>& Campos() const { return m_campos; }
    bool TemCampo(const QString& campo) const { return m_indice.contains(campo); }

    // Starts a new row; Atribuir fills the last row added.
    void Acrescentar();
    // Converts `valor` to the field's type (texts cut to the field's size;
    // numbers are kept as exact decimals).
    void Atribuir(const QString& campo, const QVariant& valor);
    // Only for Decimal itself: integers and other values take the QVariant form.
    template <std::same_as<Decimal> T>
    void Atribuir(const QString& campo, const T& valor)
    {
        Atribuir(campo, QVariant::fromValue(valor));
    }
    void Limpar() { m_linhas.clear(); }

    int Linhas() const { return static_cast<int>(m_linhas.size()); }
    // A null value when the row does not exist.
    QVariant Valor(int linha, const QString& campo) const;

private:
    int IndiceCampo(const QString& campo) const;

    QString m_nome;
    QList<DefinicaoCampo> m_campos;
    QHash<QString, int> m_indice;
    QList<QList<QVariant>> m_linhas;
};

class DadosRelatorio
{
public:
    // Adds (or replaces) the dataset `nome`.
    ConjuntoDados& Criar(const QString& nome, const QList<DefinicaoCampo>& campos);
    ConjuntoDados* Conjunto(const QString& nome);
    const ConjuntoDados* Conjunto(const QString& nome) const;
    // Throws ErroRelatorio when there is no such dataset.
    ConjuntoDados& Obter(const QString& nome);
    void LimparTodos();

private:
    std::map<QString, ConjuntoDados> m_conjuntos;
};
