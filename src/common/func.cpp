#include "common/func.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The version marker every program linking this library carries. VersaoExe
// looks for it in a file the way Windows reads a version resource.
#define OBRANTEL_VERSION_TAG "OBRANTEL-VERSION-INFO"
[[gnu::used]] const char versionMarker[] = OBRANTEL_VERSION_TAG ":" OBRANTEL_VERSION;

QString removeCaracteres(const QString& texto, QStringView remover)
{
    QString resultado;
    resultado.reserve(texto.size());
    for (QChar c : texto)
        if (!remover.contains(c))
            resultado += c;
    return resultado;
}

QString digitosAjustados(const QString& texto, int tamanho)
{
    return Func::SomenteDigitos(texto).rightJustified(tamanho, u'0', true);
}

QString mascaraCNPJ(const QString& d)
{
    return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
}

QString mascaraCPF(const QString& d)
{
    return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
}

int digitoVerificador(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// Check digit over digits[0..quantos) walked from the last to the first with
// weights starting at `pesoInicial`; a CNPJ's weights wrap from 9 back to 2.
int somaPonderada(const QString& digitos, int quantos, int pesoInicial, bool cnpj)
{
    int soma = 0;
    int peso = pesoInicial;
    for (int i = quantos - 1; i >= 0; --i) {
        soma += digitos[i].digitValue() * peso;
        ++peso;
        if (cnpj && peso > 9)
            peso = 2;
    }
    return soma;
}

} // namespace

namespace Func {

QString SomenteDigitos(const QString& texto)
{
    QString digitos;
    digitos.reserve(texto.size());
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            digitos += c;
    return digitos;
}

QString FormataCNPJ(const QString& texto)
{
    if (texto.size() < 12)
        return {};
    return mascaraCNPJ(digitosAjustados(texto, 14).left(14));
}

QString FormataCPF(const QString& texto)
{
    if (texto.size() < 10)
        return {};
    return mascaraCPF(digitosAjustados(texto, 11).left(11));
}

QString FormataCNPJ_CPF(const QString& texto)
{
    const QString digitos = SomenteDigitos(texto);
    return digitos.size() <= 11 ? FormataCPF(digitos) : FormataCNPJ(digitos);
}

bool ValidaCPFCNPJ(const QString& texto)
{
    const QString d = SomenteDigitos(texto);
    const int n = int(d.size());
    if (n != 11 && n != 14)
        return false;
    const bool cnpj = n == 14;
    const int primeiro = digitoVerificador(somaPonderada(d, n - 2, 2, cnpj));
    if (primeiro != d[n - 2].digitValue())
        return false;
    const int segundo = digitoVerificador(primeiro * 2 + somaPonderada(d, n - 2, 3, cnpj));
    return segundo == d[n - 1].digitValue();
}

QString EliminaCaracter(const QString& texto)
{
    return removeCaracteres(texto, u".-/)(,");
}

QString RetiraCaracter(const QString& texto)
{
    return removeCaracteres(texto, u".-,/:");
}

QString FormataStringD(const QString& valor, int tamanho, const QString& preenchimento)
{
    if (preenchimento.isEmpty())
        return valor;
    QString resultado = valor;
    while (resultado.size() < tamanho)
        resultado.prepend(preenchimento);
    return resultado;
}

QString VersaoExe(const QString& caminhoExecutavel)
{
    QFile arquivo(caminhoExecutavel);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray conteudo = arquivo.readAll();
    // Built at run time so that the search text itself never matches.
    const QByteArray etiqueta = QByteArray(OBRANTEL_VERSION_TAG) + ':';
    static const QRegularExpression formato(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)$"));
    for (qsizetype pos = conteudo.indexOf(etiqueta); pos >= 0; pos = conteudo.indexOf(etiqueta, pos + 1)) {
        const qsizetype inicio = pos + etiqueta.size();
        const qsizetype fim = conteudo.indexOf('\0', inicio);
        const auto m = formato.match(QString::fromLatin1(conteudo.mid(inicio, fim < 0 ? 0 : fim - inicio)));
        if (m.hasMatch())
            return QStringLiteral("%1.%2.%3.%4").arg(m.captured(1).toInt()).arg(m.captured(2).toInt())
                .arg(m.captured(3).toInt()).arg(m.captured(4).toInt());
    }
    return {};
}

QString VersaoPrograma()
{
    return QString::fromLatin1(versionMarker + sizeof(OBRANTEL_VERSION_TAG));
}

} // namespace Func

namespace Ubibli1 {

QString FormataCNPJ(const QString& texto)
{
    const QString limpo = Func::EliminaCaracter(texto);
    if (limpo.size() == 11)
        return mascaraCPF(limpo);
    if (limpo.size() == 14)
        return mascaraCNPJ(limpo);
    return {};
}

QString VersaoExe(const QString& caminhoExecutavel)
{
    return Func::VersaoExe(caminhoExecutavel);
}

} // namespace Ubibli1
