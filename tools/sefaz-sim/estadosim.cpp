#include "tools/sefaz-sim/estadosim.h"

#include "common/arquivoduravel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

void acrescentar(const QString& caminho, const QString& linha)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(linha.toUtf8() + '\n');
}

} // namespace

QString AgoraIso()
{
    const QDateTime agora = QDateTime::currentDateTime();
    return agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

EstadoSimulador::EstadoSimulador(const QString& pasta)
    : m_pasta(QDir(pasta).absolutePath())
{
}

bool EstadoSimulador::Preparar(QString& erro) const
{
    if (QDir().mkpath(m_pasta))
        return true;
    erro = QStringLiteral("Não foi possível criar a pasta de estado %1").arg(m_pasta);
    return false;
}

QString EstadoSimulador::Arquivo(const QString& nome) const
{
    return QDir(m_pasta).filePath(nome);
}

bool EstadoSimulador::Gravar(const QString& nome, const QByteArray& conteudo, QString& erro) const
{
    return ArquivoDuravel::Gravar(Arquivo(nome), conteudo, erro);
}

void EstadoSimulador::Remover(const QString& nome) const
{
    QFile::remove(Arquivo(nome));
}

void EstadoSimulador::RegistrarRequisicao(const QString& servico, const QString& versao, const QString& cn,
                                          const QString& resultado) const
{
    acrescentar(Arquivo(QStringLiteral("requisicoes.log")),
                QStringList{AgoraIso(), servico, versao, cn, resultado}.join(u'\t'));
}

void EstadoSimulador::Log(const QString& texto) const
{
    const QString linha = AgoraIso() + u' ' + texto;
    acrescentar(Arquivo(QStringLiteral("simulador.log")), linha);
    std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
    std::fflush(stderr);
}
