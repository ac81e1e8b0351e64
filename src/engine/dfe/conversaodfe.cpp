/*
 * Maps a state abbreviation to its UTC offset: " am " is trimmed and upper-cased, giving -14400;
 * unlisted or empty text gives -10800.
 */
#include "engine/dfe/conversaodfe.h"

namespace DFeConversao {

int OffsetUF(const QString& uf)
{
    const QString sigla = uf.trimmed().toUpper();
    if (sigla == QLatin1String("AC"))
        return -5 * 3600;
    if (sigla == QLatin1String("AM") || sigla == QLatin1String("RO") || sigla == QLatin1String("RR")
        || sigla == QLatin1String("MT") || sigla == QLatin1String("MS"))
        return -4 * 3600;
    return -3 * 3600;
}

} // namespace DFeConversao
