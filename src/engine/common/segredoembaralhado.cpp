#include "engine/common/segredoembaralhado.h"

#include <QRandomGenerator>

namespace {

// Overwrites through a volatile pointer so the compiler cannot drop the wipe.
void zerar(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    volatile char* p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

} // namespace

SegredoEmbaralhado::SegredoEmbaralhado(const SegredoEmbaralhado& outro)
    : m_chave(outro.m_chave)
    , m_dados(outro.m_dados)
{
    // Own copies, so wiping one object never touches the other's shared data.
    m_chave.detach();
    m_dados.detach();
}

SegredoEmbaralhado& SegredoEmbaralhado::operator=(const SegredoEmbaralhado& outro)
{
    if (this != &outro) {
        apagar();
        m_chave = outro.m_chave;
        m_dados = outro.m_dados;
        m_chave.detach();
        m_dados.detach();
    }
    return *this;
}

SegredoEmbaralhado::~SegredoEmbaralhado()
{
    apagar();
}

void SegredoEmbaralhado::apagar()
{
    zerar(m_chave);
    zerar(m_dados);
}

void SegredoEmbaralhado::definir(const QString& texto)
{
    apagar();
    if (texto.isEmpty())
        return;
    QByteArray claro = texto.toUtf8();
    m_chave.resize(claro.size());
    m_dados.resize(claro.size());
    QRandomGenerator* gerador = QRandomGenerator::system();
    for (qsizetype i = 0; i < claro.size(); ++i) {
        // Never a zero key byte: it would leave that character in clear.
        const char k = char(gerador->bounded(1u, 256u));
        m_chave[i] = k;
        m_dados[i] = char(claro[i] ^ k);
    }
    zerar(claro);
}

QString SegredoEmbaralhado::texto() const
{
    QByteArray claro(m_dados.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < m_dados.size(); ++i)
        claro[i] = char(m_dados[i] ^ m_chave[i]);
    const QString resultado = QString::fromUtf8(claro);
    zerar(claro);
    return resultado;
}
