/*
 * Turns path macros set at compile time into the folders tests use.
 */
#include "tests/support/pastasteste.h"

QString PastasTeste::Bin()
{
    return QStringLiteral(OBRANTEL_BIN_DIR);
}

QString PastasTeste::Schemas()
{
    return Bin() + QStringLiteral("/Schemas");
}

QString PastasTeste::Fixtures()
{
    return QStringLiteral(OBRANTEL_FIXTURES_DIR);
}
