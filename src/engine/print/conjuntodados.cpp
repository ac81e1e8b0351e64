/*
 * Holds report data as named tables in memory and converts values to the declared field type when
 * they are stored. A dataset is created with its fields, then each row is added with Acrescentar
 * and filled with Atribuir before being read by position and name. Unknown fields and datasets
 * requested through Obter throw, so a misspelt name does not pass as an empty value.
 */
#include "engine/print/conjuntodados.h"

#include "engine/print/errorelatorio.h"

#include <QDateTime>

ConjuntoDados::ConjuntoDados(const QString& nome, const QList<DefinicaoCampo>& campos)
    : m_nome(nome)
    , m_campos(campos)
{
    // Maps each name to its column; with a repeated name the last position wins.
    for (int i = 0; i < m_campos.size(); ++i)
        m_indice.insert(m_campos[i].nome, i);
}

int ConjuntoDados::IndiceCampo(const QString& campo) const
{
    const auto it = m_indice.constFind(campo);
    if (it == m_indice.constEnd())
        throw ErroRelatorio(QStringLiteral("Campo \"%1\" não existe no conjunto de dados \"%2\".").arg(campo, m_nome));
    return it.value();
}

void ConjuntoDados::Acrescentar()
{
    // One null value per field, so fields never assigned read back as null.
    m_linhas.append(QList<QVariant>(m_campos.size()));
}

void ConjuntoDados::Atribuir(const QString& campo, const QVariant& valor)
{
    const int indice = IndiceCampo(campo);
    if (m_linhas.isEmpty())
        throw ErroRelatorio(QStringLiteral("Conjunto de dados \"%1\" sem linha para o campo \"%2\".").arg(m_nome, campo));
    const DefinicaoCampo& def = m_campos[indice];
    QVariant convertido;
    switch (def.tipo) {
    case TipoCampo::Texto: {
        QString texto = valor.toString();
        // Counts UTF-16 units: with size 5, "ABCDEFG" is kept as "ABCDE".
        if (def.tamanho > 0)
            texto.truncate(def.tamanho);
        convertido = texto;
        break;
    }
    case TipoCampo::Numero:
        // What is not a number counts as zero, as it always did here.
        convertido = QVariant::fromValue(Decimal::DoBanco(valor).value_or(Decimal()));
        break;
    case TipoCampo::Inteiro:
        // Text that is not an integer becomes 0.
        convertido = valor.toLongLong();
        break;
    case TipoCampo::DataHora:
        convertido = valor.toDateTime();
        break;
    case TipoCampo::Bytes:
        // Text is stored as UTF-8, whatever characters it holds.
        convertido = valor.typeId() == QMetaType::QString ? valor.toString().toUtf8() : valor.toByteArray();
        break;
    }
    m_linhas.last()[indice] = convertido;
}

QVariant ConjuntoDados::Valor(int linha, const QString& campo) const
{
    // Resolved before the row check, so an unknown field throws even when the row does not exist.
    const int indice = IndiceCampo(campo);
    if (linha < 0 || linha >= m_linhas.size())
        return {};
    return m_linhas[linha][indice];
}

ConjuntoDados& DadosRelatorio::Criar(const QString& nome, const QList<DefinicaoCampo>& campos)
{
    // emplace would keep an existing entry, so the old one is removed first. References to the
    // replaced dataset become invalid; those to other datasets stay valid, since std::map does not
    // move its nodes.
    m_conjuntos.erase(nome);
    return m_conjuntos.emplace(nome, ConjuntoDados(nome, campos)).first->second;
}

ConjuntoDados* DadosRelatorio::Conjunto(const QString& nome)
{
    const auto it = m_conjuntos.find(nome);
    return it == m_conjuntos.end() ? nullptr : &it->second;
}

const ConjuntoDados* DadosRelatorio::Conjunto(const QString& nome) const
{
    const auto it = m_conjuntos.find(nome);
    return it == m_conjuntos.end() ? nullptr : &it->second;
}

ConjuntoDados& DadosRelatorio::Obter(const QString& nome)
{
    ConjuntoDados* conjunto = Conjunto(nome);
    if (!conjunto)
        throw ErroRelatorio(QStringLiteral("Conjunto de dados \"%1\" não existe.").arg(nome));
    return *conjunto;
}

void DadosRelatorio::LimparTodos()
{
    // Only rows go; the datasets and their fields remain, ready for the next document.
    for (auto& [nome, conjunto] : m_conjuntos)
        conjunto.Limpar();
}
