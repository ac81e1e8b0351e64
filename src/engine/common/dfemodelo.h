#pragma once
// Pieces shared by the document models of the engines (CT-e, MDF-e): the
// repeating group and the signature values.

#include <QString>

#include <vector>

// Repeating group: New/Add append an empty item and return it (the reference
// is valid until the next append).
template <typename T>
class TColecao
{
public:
    T& New()
    {
        m_itens.emplace_back();
        return m_itens.back();
    }
    T& Add() { return New(); }
    T& Items(int i) { return m_itens.at(static_cast<std::size_t>(i)); }
    const T& Items(int i) const { return m_itens.at(static_cast<std::size_t>(i)); }
    T& operator[](int i) { return Items(i); }
    const T& operator[](int i) const { return Items(i); }
    int Count() const { return static_cast<int>(m_itens.size()); }
    bool isEmpty() const { return m_itens.empty(); }
    void Clear() { m_itens.clear(); }
    void Delete(int i) { m_itens.erase(m_itens.begin() + i); }

    auto begin() { return m_itens.begin(); }
    auto end() { return m_itens.end(); }
    auto begin() const { return m_itens.begin(); }
    auto end() const { return m_itens.end(); }

    bool operator==(const TColecao&) const = default;

private:
    std::vector<T> m_itens;
};

// Signature values of a signed document (filled after signing and by the readers).
struct TSignature {
    QString URI;
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;
    bool Preenchida() const
    {
        return !DigestValue.isEmpty() && !SignatureValue.isEmpty() && !X509Certificate.isEmpty();
    }
    bool operator==(const TSignature&) const = default;
};
