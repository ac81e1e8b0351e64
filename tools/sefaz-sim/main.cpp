// sefaz-sim: plays the tax authority on 127.0.0.1 (see README, "Simulador da SEFAZ").
//   sefaz-sim --estado PASTA [--porta N] [--ca-clientes ARQ.pem] [--schemas PASTA]
//   sefaz-sim falha --estado PASTA <falha>      (adds a line to PASTA/falhas.txt)

#include "tools/sefaz-sim/certificadossim.h"
#include "tools/sefaz-sim/estadosim.h"
#include "tools/sefaz-sim/falhas.h"
#include "tools/sefaz-sim/plataforma.h"
#include "tools/sefaz-sim/servidorsim.h"
#include "tools/sefaz-sim/tabelaservicos.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSslCertificate>
#include <QStringList>

#include <cstdio>

namespace {

const char Uso[] = "Uso: sefaz-sim --estado PASTA [--porta N] [--ca-clientes ARQ.pem] [--schemas PASTA]\n"
                   "     sefaz-sim falha --estado PASTA atraso MS|derrubar|http500|cstat N TEXTO|\n"
                   "                                   processando N|autorizar-e-derrubar|ok\n";

void escrever(const QString& texto)
{
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}

int usoIncorreto(const QString& motivo)
{
    escrever(motivo);
    std::fputs(Uso, stderr);
    return 2;
}

// "--nome valor" pairs among `permitidas` go to `opcoes`; everything else to `soltos`.
bool lerOpcoes(const QStringList& argumentos, const QStringList& permitidas, QHash<QString, QString>& opcoes,
               QStringList& soltos, QString& erro)
{
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        if (!a.startsWith(QLatin1String("--"))) {
            soltos << a;
            continue;
        }
        if (!permitidas.contains(a)) {
            erro = QStringLiteral("Opção desconhecida: %1").arg(a);
            return false;
        }
        if (i + 1 >= argumentos.size() || opcoes.contains(a)) {
            erro = QStringLiteral("Opção %1 sem valor ou repetida").arg(a);
            return false;
        }
        opcoes.insert(a, argumentos[++i]);
    }
    return true;
}

int acrescentarFalha(const QStringList& argumentos)
{
    QHash<QString, QString> opcoes;
    QStringList soltos;
    QString erro;
    if (!lerOpcoes(argumentos, {QStringLiteral("--estado")}, opcoes, soltos, erro))
        return usoIncorreto(erro);
    if (!opcoes.contains(QStringLiteral("--estado")) || soltos.isEmpty())
        return usoIncorreto(QStringLiteral("Informe --estado e a falha"));
    const QString linha = soltos.join(u' ');
    if (!LerFalha(linha, erro))
        return usoIncorreto(erro);
    const EstadoSimulador estado(opcoes.value(QStringLiteral("--estado")));
    if (!estado.Preparar(erro) || !AcrescentarLinha(estado.Arquivo(QStringLiteral("falhas.txt")), linha, erro)) {
        escrever(erro);
        return 1;
    }
    return 0;
}

int servir(QCoreApplication& app, const QStringList& argumentos)
{
    QHash<QString, QString> opcoes;
    QStringList soltos;
    QString erro;
    if (!lerOpcoes(argumentos,
                   {QStringLiteral("--estado"), QStringLiteral("--porta"), QStringLiteral("--ca-clientes"),
                    QStringLiteral("--schemas")},
                   opcoes, soltos, erro))
        return usoIncorreto(erro);
    if (!soltos.isEmpty())
        return usoIncorreto(QStringLiteral("Argumento inesperado: %1").arg(soltos.first()));
    if (!opcoes.contains(QStringLiteral("--estado")))
        return usoIncorreto(QStringLiteral("Informe --estado PASTA"));
    bool portaOk = true;
    const uint porta = opcoes.value(QStringLiteral("--porta"), QStringLiteral("0")).toUInt(&portaOk);
    if (!portaOk || porta > 65535)
        return usoIncorreto(QStringLiteral("Porta inválida: %1").arg(opcoes.value(QStringLiteral("--porta"))));

    EncerrarPorSinalOuFimDoPai(app);
    const EstadoSimulador estado(opcoes.value(QStringLiteral("--estado")));
    if (!estado.Preparar(erro)) {
        escrever(erro);
        return 1;
    }
    // A port file left by an earlier run must not be read as this run's.
    estado.Remover(QStringLiteral("porta"));
    if (!GarantirCertificados(estado, erro)) {
        estado.Log(erro);
        return 1;
    }
    const QString arquivoCas = opcoes.value(QStringLiteral("--ca-clientes"), estado.Arquivo(QStringLiteral("ca.pem")));
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(arquivoCas, QSsl::Pem);
    if (cas.isEmpty()) {
        estado.Log(QStringLiteral("Nenhum certificado de AC em %1").arg(arquivoCas));
        return 1;
    }

    // The published schemas, one folder per package, as the build puts them beside the program.
    const QString schemas = opcoes.value(QStringLiteral("--schemas"),
                                         QCoreApplication::applicationDirPath() + QStringLiteral("/Schemas"));
    ServidorSimulador servidor(estado, schemas, QFileInfo(arquivoCas).absoluteFilePath());
    if (!servidor.Iniciar(static_cast<quint16>(porta), cas, erro)) {
        estado.Log(erro);
        return 1;
    }
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(servidor.porta());
    // The port file comes last: whoever sees it finds the tables ready.
    if (!estado.Gravar(QStringLiteral("CTeServicos.ini"), TabelaCTe(base).toUtf8(), erro)
        || !estado.Gravar(QStringLiteral("MDFeServicos.ini"), TabelaMDFe(base).toUtf8(), erro)
        || !estado.Gravar(QStringLiteral("porta"), QByteArray::number(servidor.porta()) + '\n', erro)) {
        estado.Log(erro);
        return 1;
    }
    estado.Log(QStringLiteral("sefaz-sim atendendo em %1 (estado em %2)").arg(base, estado.pasta()));
    const int codigo = app.exec();
    estado.Remover(QStringLiteral("porta"));
    estado.Log(QStringLiteral("sefaz-sim encerrado"));
    return codigo;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList argumentos = app.arguments().mid(1);
    if (argumentos.value(0) == QLatin1String("falha"))
        return acrescentarFalha(argumentos.mid(1));
    return servir(app, argumentos);
}
