#include "engine/common/chavedfe.h"

#include "common/func.h"

#include <QRandomGenerator>

#include <algorithm>

namespace ChaveAcesso {

namespace {

// Right-aligned in `largura` digits: padded with zeros, or cut on the left.
QString Campo(qint64 valor, int largura)
{
    QString texto = QString::number(valor < 0 ? -valor : valor);
    if (texto.size() > largura)
        texto = texto.right(largura);
    return texto.rightJustified(largura, QLatin1Char('0'));
}

constexpr int kCodigosRecusados[] = {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                                     77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                                     56789012, 67890123, 78901234, 89012345, 90123456, 1234567};

} // namespace

int DigitoModulo11(const QString& digitos)
{
    if (digitos.isEmpty())
        return -1;
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        const QChar c = digitos.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        soma += (c.unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

QString Montar(int cUF, const QDate& emissao, const QString& cnpjCpf, int modelo, int serie, int numero,
               int tipoEmissao, int codigoNumerico)
{
    QString emitente = Func::SomenteDigitos(cnpjCpf);
    if (emitente.size() > 14)
        emitente = emitente.right(14);
    QString chave;
    chave.reserve(44);
    chave += Campo(cUF, 2);
    chave += emissao.isValid() ? Campo(emissao.year() % 100, 2) + Campo(emissao.month(), 2) : QStringLiteral("0000");
    chave += emitente.rightJustified(14, QLatin1Char('0'));
    chave += Campo(modelo, 2);
    chave += Campo(serie, 3);
    chave += Campo(numero, 9);
    chave += Campo(tipoEmissao, 1);
    chave += Campo(codigoNumerico, 8);
    chave += QString::number(DigitoModulo11(chave));
    return chave;
}

bool Valida(const QString& chave)
{
    if (chave.size() != 44 || Func::SomenteDigitos(chave).size() != 44)
        return false;
    return DigitoModulo11(chave.left(43)) == chave.at(43).unicode() - '0';
}

bool CodigoNumericoAceitavel(int codigo, int numeroDocumento)
{
    if (codigo == numeroDocumento)
        return false;
    return std::find(std::begin(kCodigosRecusados), std::end(kCodigosRecusados), codigo)
           == std::end(kCodigosRecusados);
}

int SortearCodigoNumerico(int numeroDocumento, const std::function<int()>& sorteio)
{
    for (;;) {
        const int codigo = sorteio ? sorteio() : static_cast<int>(QRandomGenerator::global()->bounded(99999999u));
        if (CodigoNumericoAceitavel(codigo, numeroDocumento))
            return codigo;
    }
}

QString TextoChaveDivergente(const QString& id, const QString& chaveDoConteudo)
{
    return QStringLiteral("A chave de acesso do Id \"%1\" não confere com os dados do documento, que dão a chave %2 "
                          "(UF, ano e mês da emissão, CNPJ do emitente, modelo, série, número, tipo de emissão e "
                          "código numérico).")
        .arg(id, chaveDoConteudo);
}

} // namespace ChaveAcesso
