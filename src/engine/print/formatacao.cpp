#include "engine/print/formatacao.h"

#include <QLocale>

namespace Formatacao {

namespace {

// Without the zeros at the end of its decimals: 12.50 -> 12.5, 3.000 -> 3.
Decimal SemZerosFinais(const Decimal& valor)
{
    int casas = valor.Casas();
    while (casas > 0 && valor.CabeEm(casas - 1))
        --casas;
    return valor.Arredondado(casas);
}

} // namespace

QString Numero(const Decimal& valor, const QString& formato)
{
    if (formato.isEmpty())
        return SemZerosFinais(valor).Texto().replace('.', ',');

    static const QString simbolos = QStringLiteral("#0,.");
    qsizetype inicio = 0;
    while (inicio < formato.size() && !simbolos.contains(formato[inicio]))
        ++inicio;
    qsizetype fim = formato.size();
    while (fim > inicio && !simbolos.contains(formato[fim - 1]))
        --fim;
    const QString padrao = formato.mid(inicio, fim - inicio);
    const qsizetype ponto = padrao.indexOf('.');
    const QString inteira = ponto < 0 ? padrao : padrao.left(ponto);
    const QString decimal = ponto < 0 ? QString() : padrao.mid(ponto + 1);
    const bool milhares = inteira.contains(',');
    const int minimoInteiros = static_cast<int>(inteira.count('0'));
    const int decimaisFixas = static_cast<int>(decimal.count('0'));
    const int decimaisMaximas = decimaisFixas + static_cast<int>(decimal.count('#'));

    const Decimal arredondado = valor.Arredondado(decimaisMaximas);
    QString texto = arredondado.Texto();
    if (texto.startsWith('-'))
        texto.remove(0, 1);
    QString parteInteira = texto.section('.', 0, 0);
    QString parteDecimal = texto.section('.', 1);
    while (parteDecimal.size() > decimaisFixas && parteDecimal.endsWith('0'))
        parteDecimal.chop(1);
    if (parteInteira == QLatin1String("0") && minimoInteiros == 0)
        parteInteira.clear();
    while (parteInteira.size() < minimoInteiros)
        parteInteira.prepend('0');
    if (milhares)
        for (qsizetype i = parteInteira.size() - 3; i > 0; i -= 3)
            parteInteira.insert(i, '.');

    QString numero = parteInteira;
    if (!parteDecimal.isEmpty())
        numero += ',' + parteDecimal;
    if (arredondado.Negativo())
        numero.prepend('-');
    return formato.left(inicio) + numero + formato.mid(fim);
}

QString DataHora(const QDateTime& valor, const QString& formato)
{
    if (!valor.isValid())
        return {};
    const QString origem = formato.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : formato;
    // Letters of the pattern map to Qt's; everything else is quoted literal text.
    QString qt;
    QString literal;
    const auto fecharLiteral = [&] {
        if (!literal.isEmpty())
            qt += '\'' + literal.replace('\'', QLatin1String("''")) + '\'';
        literal.clear();
    };
    for (qsizetype i = 0; i < origem.size();) {
        const QChar c = origem[i].toLower();
        qsizetype n = 1;
        while (i + n < origem.size() && origem[i + n].toLower() == c)
            ++n;
        QString token;
        switch (c.unicode()) {
        case 'd': token = QString(n >= 2 ? 2 : 1, 'd'); break;
        case 'm': token = QString(n >= 2 ? 2 : 1, 'M'); break;
        case 'y': token = n >= 4 ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
        case 'h': token = QString(n >= 2 ? 2 : 1, 'H'); break;
        case 'n': token = QString(n >= 2 ? 2 : 1, 'm'); break;
        case 's': token = QString(n >= 2 ? 2 : 1, 's'); break;
        case 'z': token = QStringLiteral("zzz"); break;
        default: literal += origem.mid(i, n); break;
        }
        if (!token.isEmpty()) {
            fecharLiteral();
            qt += token;
        }
        i += n;
    }
    fecharLiteral();
    return QLocale::c().toString(valor, qt);
}

QString Valor(const QVariant& valor, const QString& formato)
{
    if (valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Numero(Decimal::DoBanco(valor).value_or(Decimal()), formato);
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return formato.isEmpty() ? valor.toString() : Numero(Decimal::DoBanco(valor).value_or(Decimal()), formato);
    case QMetaType::QDateTime:
        return DataHora(valor.toDateTime(), formato);
    case QMetaType::QDate:
        return DataHora(valor.toDate().startOfDay(), formato.isEmpty() ? QStringLiteral("dd/mm/yyyy") : formato);
    case QMetaType::QByteArray:
        return QString::fromUtf8(valor.toByteArray());
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    default:
        if (valor.typeId() == qMetaTypeId<Decimal>())
            return Numero(valor.value<Decimal>(), formato);
        return valor.toString();
    }
}

} // namespace Formatacao
