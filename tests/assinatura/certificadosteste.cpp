/*
 * Builds a private certificate authority and a set of test certificates by running the openssl
 * command line in a folder given by the caller. The order matters: password file, empty index,
 * root and configuration come first, then each certificate is issued, and only then packed as
 * PKCS#12. The first openssl failure is remembered and turns the later openssl calls into no-ops,
 * so the caller checks `erro` once, on the returned paths. Executar is a separate runner for other
 * programs and takes no part in the generation.
 */
#include "tests/assinatura/certificadosteste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

// Returns the exit code, or -1 when the program doesn't start, exceeds two minutes or crashes. In
// the first two cases `saida` is left untouched; after a crash it still receives what was printed.
int Executar(const QString& programa, const QStringList& argumentos, QString* saida, const QStringList& ambienteExtra)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!ambienteExtra.isEmpty()) {
        // setEnvironment replaces the whole environment, so the current one is copied first;
        // without it the program would lose PATH and the rest.
        QStringList amb = QProcess::systemEnvironment();
        amb << ambienteExtra;
        p.setEnvironment(amb);
    }
    p.start(programa, argumentos);
    // A program that reads standard input meets its end at once, instead of waiting until the time
    // limit.
    p.closeWriteChannel();
    if (!p.waitForStarted() || !p.waitForFinished(120000))
        return -1;
    if (saida)
        *saida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

namespace {

// A short write counts as a failure, not just a file that can't be opened.
bool gravar(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size();
}

// Runs openssl inside `dir`, which is why the commands can use bare names such as ca.cnf and
// senha.txt.
struct Gerador {
    QDir dir;
    QString erro;

    bool openssl(const QStringList& args)
    {
        // After a failure nothing more runs, so `erro` keeps the original cause and not the errors
        // that follow from it.
        if (!erro.isEmpty())
            return false;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            erro = QStringLiteral("openssl %1: %2").arg(args.join(u' '), QString::fromUtf8(p.readAll()));
            return false;
        }
        return true;
    }

    // Key + request, then the CA signs it with the given serial and dates.
    void emitir(const QString& nome, const QString& subject, const QString& serie, const QString& inicio,
                const QString& fim, const QStringList& extras = {})
    {
        // Rewritten for each certificate because openssl ca takes the hexadecimal serial from this
        // file and then stores the next one. After 1A2B3C it would go on with 1A2B3D instead of
        // the number asked for.
        gravar(dir.filePath(QStringLiteral("serial")), serie.toLatin1() + '\n');
        openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                            nome + QStringLiteral(".key"), QStringLiteral("-out"), nome + QStringLiteral(".csr"),
                            QStringLiteral("-subj"), subject}
                + extras);
        // -batch suppresses the confirmation questions, which nobody could answer with standard
        // input closed.
        openssl({QStringLiteral("ca"), QStringLiteral("-config"), QStringLiteral("ca.cnf"), QStringLiteral("-batch"),
                 QStringLiteral("-notext"), QStringLiteral("-startdate"), inicio, QStringLiteral("-enddate"), fim,
                 QStringLiteral("-in"), nome + QStringLiteral(".csr"), QStringLiteral("-out"),
                 nome + QStringLiteral(".pem")});
    }

    // Packs the key and certificate that emitir left under `nome`, so emitir must come first. The
    // password is passed by file and doesn't appear among the arguments, which the error message
    // repeats.
    void exportar(const QString& nome, const QString& pfx, const QStringList& extras = {})
    {
        openssl(QStringList{QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                            nome + QStringLiteral(".key"), QStringLiteral("-in"), nome + QStringLiteral(".pem"),
                            QStringLiteral("-passout"), QStringLiteral("file:senha.txt"), QStringLiteral("-out"), pfx}
                + extras);
    }
};

} // namespace

CertificadosTeste GerarCertificadosTeste(const QString& pasta)
{
    CertificadosTeste c;
    c.pasta = pasta;
    // Non-ASCII on purpose: PKCS#12 passwords are converted from UTF-8.
    c.senha = QStringLiteral("s3nh@-tést");
    Gerador g{QDir(pasta), {}};
    c.arquivoSenha = g.dir.filePath(QStringLiteral("senha.txt"));
    // openssl takes the first line of the file as the password, so the line break is not part of
    // it.
    gravar(c.arquivoSenha, c.senha.toUtf8() + '\n');
    // The index must exist, even empty, before the first openssl ca command, which records each
    // certificate in it.
    gravar(g.dir.filePath(QStringLiteral("index.txt")), {});
    g.openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
               QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
               QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
               QStringLiteral("/C=BR/O=ICP-Brasil/CN=AC TESTE RFB v5")});
    // unique_subject=no lets "a1" and "vencido" share a subject; otherwise the second would be
    // refused. copy_extensions=copy carries the subjectAltName of "extensao" from the request into
    // the certificate.
    gravar(g.dir.filePath(QStringLiteral("ca.cnf")),
           "[ca]\ndefault_ca=padrao\n[padrao]\ndir=.\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\n"
           "certificate=ca.pem\nprivate_key=ca.key\n"
           "default_md=sha256\npolicy=qualquer\nunique_subject=no\ncopy_extensions=copy\npreserve=yes\n"
           "[qualquer]\ncountryName=optional\norganizationName=optional\ncommonName=supplied\n");

    const QString inicio = QStringLiteral("20240101000000Z");
    const QString fim = QStringLiteral("20991231235959Z");
    g.emitir(QStringLiteral("a1"), QStringLiteral("/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:11222333000181"),
             QStringLiteral("1A2B3C"), inicio, fim);
    // Same subject as "a1" but valid only from 2020 to 2021, so the expired period is what sets it
    // apart.
    g.emitir(QStringLiteral("vencido"), QStringLiteral("/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:11222333000181"),
             QStringLiteral("0B0B01"), QStringLiteral("20200101000000Z"), QStringLiteral("20210101000000Z"));
    // Issued by the same authority, but the number in its name begins with 11444777 where that of
    // "a1" begins with 11222333.
    g.emitir(QStringLiteral("outra"), QStringLiteral("/C=BR/O=ICP-Brasil/CN=OUTRA EMPRESA:11444777000161"),
             QStringLiteral("0C0C01"), inicio, fim);
    // The name holds no number after a colon; it is found only in the alternative name, so a
    // reader must look there.
    g.emitir(QStringLiteral("extensao"), QStringLiteral("/C=BR/O=ICP-Brasil/CN=EMPRESA EXTENSAO"),
             QStringLiteral("0D0D01"), inicio, fim,
             {QStringLiteral("-addext"),
              QStringLiteral("subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:11444777000161")});

    c.caPem = g.dir.filePath(QStringLiteral("ca.pem"));
    c.a1Pem = g.dir.filePath(QStringLiteral("a1.pem"));
    c.a1 = g.dir.filePath(QStringLiteral("a1.pfx"));
    c.vencido = g.dir.filePath(QStringLiteral("vencido.pfx"));
    c.outraRaiz = g.dir.filePath(QStringLiteral("outra.pfx"));
    c.extensao = g.dir.filePath(QStringLiteral("extensao.pfx"));
    c.legado = g.dir.filePath(QStringLiteral("legado.pfx"));
    c.corrompido = g.dir.filePath(QStringLiteral("corrompido.pfx"));
    g.exportar(QStringLiteral("a1"), c.a1);
    g.exportar(QStringLiteral("vencido"), c.vencido);
    g.exportar(QStringLiteral("outra"), c.outraRaiz);
    g.exportar(QStringLiteral("extensao"), c.extensao);
    // The same key and certificate as a1.pfx, encrypted with older algorithms. OpenSSL 3 offers
    // RC2-40 only through its legacy provider, which -legacy loads.
    g.exportar(QStringLiteral("a1"), c.legado,
               {QStringLiteral("-legacy"), QStringLiteral("-certpbe"), QStringLiteral("PBE-SHA1-RC2-40"),
                QStringLiteral("-keypbe"), QStringLiteral("PBE-SHA1-3DES")});
    QFile a1(c.a1);
    // Cuts a good file in half, so 3000 bytes would become 1500: the beginning is genuine and the
    // rest is gone. Skipped after an error, when a1.pfx may not exist.
    if (g.erro.isEmpty() && a1.open(QIODevice::ReadOnly)) {
        QByteArray bytes = a1.readAll();
        bytes.truncate(bytes.size() / 2);
        gravar(c.corrompido, bytes);
    }
    c.erro = g.erro;
    return c;
}
