#include "tools/sefaz-sim/chavesim.h"

namespace {

bool soDigitos(QStringView texto)
{
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return !texto.isEmpty();
}

// Modulus 11: weights 2 to 9 from the rightmost digit leftwards, starting
// again at 2 after 9; the digit is 11 minus the remainder of the sum by 11,
// or 0 when the remainder is 0 or 1.
int digitoModulo11(QStringView digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += (digitos[i].unicode() - u'0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

std::optional<ChaveLida> LerChave(const QString& chave)
{
    if (chave.size() != 44 || !soDigitos(chave))
        return std::nullopt;
    const QStringView v(chave);
    if (digitoModulo11(v.left(43)) != v.at(43).unicode() - u'0')
        return std::nullopt;
    ChaveLida c;
    c.cUF = chave.mid(0, 2);
    c.aamm = chave.mid(2, 4);
    c.cnpjCpf = chave.mid(6, 14);
    c.mod = v.mid(20, 2).toInt();
    c.serie = v.mid(22, 3).toInt();
    c.numero = v.mid(25, 9).toInt();
    c.tpEmis = v.mid(34, 1).toInt();
    c.codigo = v.mid(35, 8).toInt();
    return c;
}
