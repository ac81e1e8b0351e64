#pragma once
// What the document services of every engine do with a listed document an
// answer updated: find it by key, check the authority's digest against the
// signed one, and file it again.

#include "engine/common/dfeengine.h"
#include "engine/common/engineerror.h"

#include <QFile>
#include <QString>

namespace DocumentoAtualizado {

// The listed document with the key (digits of its Id); null when none.
template <class Lista>
auto* PorChave(Lista& lista, const QString& chave)
{
    for (int i = 0; i < lista.Count(); ++i)
        if (lista.Items(i).NumID() == chave)
            return &lista.Items(i);
    return static_cast<decltype(&lista.Items(0))>(nullptr);
}

// The authority's digest must be the one the document was signed with.
inline void ConferirDigest(const TDFeEngine& motor, const QString& chave, const QString& digestAssinado,
                           const QString& digVal, Qt::CaseSensitivity caixa)
{
    if (motor.Configuracoes().Geral().ValidarDigest() && !digVal.isEmpty()
        && digVal.compare(digestAssinado, caixa) != 0)
        throw EngineError(QStringLiteral("DigestValue do documento %1 não confere.").arg(chave));
}

// Salvar on and, when only processed documents are kept, processed.
template <class Item>
bool DeveArquivar(const TDFeEngine& motor, const Item& item, bool apenasProcessados)
{
    return motor.Configuracoes().Arquivos().Salvar() && (!apenasProcessados || item.Processado());
}

// Over its own file when it has one, and under the computed name when that
// is another; a filed document that holds more than the answer gave is kept.
template <class Item>
void Arquivar(TDFeEngine& motor, Item& item, bool apenasProcessados)
{
    if (!DeveArquivar(motor, item, apenasProcessados))
        return;
    if (!item.NomeArq().isEmpty() && QFile::exists(item.NomeArq()))
        motor.GravarDocumento(item.NomeArq(), item.XMLOriginal(), true);
    const QString calculado = item.CalcularNomeArquivoCompleto();
    if (calculado != item.NomeArq() && motor.GravarDocumento(calculado, item.XMLOriginal(), true))
        item.setNomeArq(calculado);
}

} // namespace DocumentoAtualizado
