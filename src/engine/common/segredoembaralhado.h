#pragma once

#include <QByteArray>
#include <QString>

// A secret (certificate password, proxy password, CSRT) held in memory only in
// scrambled form: a fresh random key per value, XORed over the UTF-8 bytes.
// Memory dumps and debug output then never show the text itself; the buffers
// are wiped when the value changes or the object dies.
class SegredoEmbaralhado
{
public:
    SegredoEmbaralhado() = default;
    SegredoEmbaralhado(const SegredoEmbaralhado& outro);
    SegredoEmbaralhado& operator=(const SegredoEmbaralhado& outro);
    ~SegredoEmbaralhado();

    void definir(const QString& texto);
    // The clear text; the caller should not keep it longer than needed.
    QString texto() const;
    bool vazio() const { return m_dados.isEmpty(); }
    // The stored bytes, exactly as they sit in memory (for inspection).
    const QByteArray& bruto() const { return m_dados; }

private:
    void apagar();

    QByteArray m_chave;
    QByteArray m_dados;
};
