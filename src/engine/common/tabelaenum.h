#pragma once
// Code tables of the layout enumerations.
//
// Every enumeration has a table of (member, layout code). EnumParaStr gives the
// code of a member; StrParaEnum gives the member of a code, ignoring letter case
// and surrounding blanks, with ok = false and the first member for a text that
// is none of the codes (the builders hand stored codes over as text and rely on
// that fallback). Members keep their published order: stored values are
// positions or codes of these tables.

#include "engine/common/dfetipos.h"

#include <QString>

#include <utility>

template <typename E>
struct TabelaEnum; // specialised with OBRANTEL_TABELA_ENUM: static constexpr array `itens` of {member, code}

#define OBRANTEL_TABELA_ENUM(Tipo, ...)                                        \
    template <>                                                                \
    struct TabelaEnum<Tipo> {                                                  \
        static constexpr std::pair<Tipo, const char*> itens[] = {__VA_ARGS__}; \
    };

OBRANTEL_TABELA_ENUM(TTipoEmissao,
                     {teNormal, "1"},
                     {teContingencia, "2"},
                     {teSCAN, "3"},
                     {teDPEC, "4"},
                     {teFSDA, "5"},
                     {teSVCAN, "6"},
                     {teSVCRS, "7"},
                     {teSVCSP, "8"},
                     {teOffLine, "9"})
OBRANTEL_TABELA_ENUM(TTipoAmbiente, {taProducao, "1"}, {taHomologacao, "2"})

// Layout code of a member ("" for a value outside the table).
template <typename E>
QString EnumParaStr(E valor)
{
    for (const auto& [membro, codigo] : TabelaEnum<E>::itens) {
        if (membro == valor)
            return QString::fromLatin1(codigo);
    }
    return {};
}

// Member of a layout code; ok = false and the first member when it is none.
template <typename E>
E StrParaEnum(bool& ok, const QString& texto)
{
    const QString procurado = texto.trimmed();
    for (const auto& [membro, codigo] : TabelaEnum<E>::itens) {
        if (procurado.compare(QLatin1String(codigo), Qt::CaseInsensitive) == 0) {
            ok = true;
            return membro;
        }
    }
    ok = false;
    return TabelaEnum<E>::itens[0].first;
}

// Same without the flag, for callers that accept the fallback.
template <typename E>
E StrParaEnum(const QString& texto)
{
    bool ok = false;
    return StrParaEnum<E>(ok, texto);
}
