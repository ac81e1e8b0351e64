#include "engine/print/metadadospdf.h"

#include "engine/print/errorelatorio.h"

#include <QDateTime>
#include <QRegularExpression>

namespace MetadadosPdf {

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, written in hex so no
// character needs escaping.
QByteArray TextoPdf(const QString& texto)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : texto)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

[[noreturn]] void Falha()
{
    throw ErroRelatorio(QStringLiteral("Não foi possível gravar as propriedades do PDF: o documento gerado não "
                                       "tem o final esperado."));
}

} // namespace

QByteArray ComPropriedades(const QByteArray& conteudo, const PropriedadesPdf& propriedades)
{
    const qsizetype trailer = conteudo.lastIndexOf("trailer");
    const qsizetype startxref = conteudo.lastIndexOf("startxref");
    if (trailer < 0 || startxref < trailer)
        Falha();
    const QString dicionario = QString::fromLatin1(conteudo.mid(trailer, startxref - trailer));
    const QString final = QString::fromLatin1(conteudo.mid(startxref));
    const auto tamanho = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(dicionario);
    const auto raiz = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(dicionario);
    const auto anterior = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(final);
    if (!tamanho.hasMatch() || !raiz.hasMatch() || !anterior.hasMatch())
        Falha();

    const QByteArray numero = tamanho.captured(1).toLatin1();
    const QByteArray data = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    QByteArray atualizacao = conteudo.endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qsizetype inicioObjeto = conteudo.size() + atualizacao.size();
    atualizacao += numero + " 0 obj\n<<\n/Title " + TextoPdf(propriedades.titulo) + "\n/Author "
                   + TextoPdf(propriedades.autor) + "\n/Subject " + TextoPdf(propriedades.assunto) + "\n/Keywords "
                   + TextoPdf(propriedades.palavrasChave) + "\n/Creator " + TextoPdf(propriedades.criador)
                   + "\n/Producer " + TextoPdf(propriedades.produtor) + "\n/CreationDate (D:" + data + ")\n>>\nendobj\n";
    const qsizetype inicioXref = conteudo.size() + atualizacao.size();
    atualizacao += "xref\n" + numero + " 1\n" + QByteArray::number(inicioObjeto).rightJustified(10, '0')
                   + " 00000 n \ntrailer\n<< /Size " + QByteArray::number(numero.toLongLong() + 1) + " /Root "
                   + raiz.captured(1).toLatin1() + " /Info " + numero + " 0 R /Prev " + anterior.captured(1).toLatin1()
                   + " >>\nstartxref\n" + QByteArray::number(inicioXref) + "\n%%EOF\n";
    return conteudo + atualizacao;
}

} // namespace MetadadosPdf
