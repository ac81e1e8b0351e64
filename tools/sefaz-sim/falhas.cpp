#include "tools/sefaz-sim/falhas.h"

#include "common/arquivoduravel.h"

#include <QFile>
#include <QLockFile>
#include <QRegularExpression>

namespace {

// The simulator and "sefaz-sim falha" may touch the file at the same time.
constexpr int EsperaTrava = 2000;

QString nomeTrava(const QString& arquivo)
{
    return arquivo + QStringLiteral(".lock");
}

} // namespace

std::optional<Falha> LerFalha(const QString& linha, QString& erro)
{
    static const QRegularExpression espacos(QStringLiteral("\\s+"));
    const QString texto = linha.trimmed();
    const QString tipo = texto.section(espacos, 0, 0).toLower();
    const QString resto = texto.section(espacos, 1).trimmed();
    Falha f;
    if (tipo == u"ok" && resto.isEmpty())
        return f;
    if (tipo == u"derrubar" && resto.isEmpty()) {
        f.tipo = Falha::Tipo::Derrubar;
        return f;
    }
    if (tipo == u"autorizar-e-derrubar" && resto.isEmpty()) {
        f.tipo = Falha::Tipo::AutorizarEDerrubar;
        return f;
    }
    if (tipo == u"processando") {
        bool ok = false;
        f.vezes = resto.toInt(&ok);
        if (ok && f.vezes > 0 && f.vezes <= 1000) {
            f.tipo = Falha::Tipo::Processando;
            return f;
        }
    }
    if (tipo == u"http500" && resto.isEmpty()) {
        f.tipo = Falha::Tipo::Http500;
        return f;
    }
    if (tipo == u"atraso") {
        bool ok = false;
        f.atrasoMs = resto.toInt(&ok);
        if (ok && f.atrasoMs >= 0 && f.atrasoMs <= 600000) {
            f.tipo = Falha::Tipo::Atraso;
            return f;
        }
    }
    if (tipo == u"cstat") {
        static const QRegularExpression re(QStringLiteral(R"(^(\d{3,4})\s+(\S.*)$)"));
        const QRegularExpressionMatch m = re.match(resto);
        if (m.hasMatch()) {
            f.tipo = Falha::Tipo::CStat;
            f.cStat = m.captured(1);
            f.xMotivo = m.captured(2).trimmed();
            return f;
        }
    }
    erro = QStringLiteral("Falha inválida: \"%1\" (use atraso MS, derrubar, http500, cstat N TEXTO, processando N, "
                          "autorizar-e-derrubar ou ok)")
               .arg(texto);
    return std::nullopt;
}

std::optional<QString> ConsumirLinha(const QString& arquivo, QString& erro)
{
    QLockFile trava(nomeTrava(arquivo));
    if (!trava.tryLock(EsperaTrava)) {
        erro = QStringLiteral("Não foi possível travar %1").arg(arquivo);
        return std::nullopt;
    }
    QFile f(arquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    f.close();
    while (!linhas.isEmpty() && linhas.first().trimmed().isEmpty())
        linhas.removeFirst();
    if (linhas.isEmpty())
        return std::nullopt;
    const QString primeira = linhas.takeFirst().trimmed();
    if (!ArquivoDuravel::Gravar(arquivo, linhas.join(u'\n').toUtf8(), erro))
        return std::nullopt;
    return primeira;
}

bool AcrescentarLinha(const QString& arquivo, const QString& linha, QString& erro)
{
    QLockFile trava(nomeTrava(arquivo));
    if (!trava.tryLock(EsperaTrava)) {
        erro = QStringLiteral("Não foi possível travar %1").arg(arquivo);
        return false;
    }
    QFile f(arquivo);
    QByteArray atual;
    if (f.open(QIODevice::ReadOnly))
        atual = f.readAll();
    f.close();
    if (!atual.isEmpty() && !atual.endsWith('\n'))
        atual += '\n';
    return ArquivoDuravel::Gravar(arquivo, atual + linha.trimmed().toUtf8() + '\n', erro);
}
