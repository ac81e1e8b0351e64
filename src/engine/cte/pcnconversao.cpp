/*
 * Converts CT-e layout versions and document models between enumerators and numbers. Input that
 * matches no listed case ends as version 2.00 or model 57.
 */
#include "engine/cte/pcnconversao.h"

#include <cmath>

namespace CTeConversao {

TVersaoCTe VersaoDoDouble(double versao)
{
    // The tolerance absorbs floating-point noise: 2.9995 still gives ve300, while 3.1 gives ve200.
    if (std::fabs(versao - 3.0) < 0.001)
        return ve300;
    if (std::fabs(versao - 4.0) < 0.001)
        return ve400;
    return ve200;
}

double VersaoParaDouble(TVersaoCTe versao)
{
    switch (versao) {
    case ve300:
        return 3.0;
    case ve400:
        return 4.0;
    case ve200:
        break;
    }
    return 2.0;
}

int ModeloParaCodigo(TModeloCTe modelo)
{
    switch (modelo) {
    case moGTVe:
        return 64;
    case moCTeOS:
        return 67;
    case moCTe:
    case moCTeSimp:
        break;
    }
    return 57;
}

} // namespace CTeConversao
