#include "output/backupxml.h"

#include "common/arquivoduravel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

#include <zip.h>

namespace BackupXML {

namespace {

QString anoMes(int ano, int mes)
{
    return QStringLiteral("%1%2").arg(ano, 4, 10, QChar(u'0')).arg(mes, 2, 10, QChar(u'0'));
}

QString arquivoDoMes(const QString& pasta, int ano, int mes, const char* sufixo)
{
    return QDir(pasta).filePath(anoMes(ano, mes) + QString::fromLatin1(sufixo));
}

// Files of the month in `pasta` and all its sub-folders, added once each.
void coletaArvore(const QString& pasta, int ano, int mes, QStringList& arquivos, QSet<QString>& vistos)
{
    QStringList achados;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (DoMes(info.fileName(), ano, mes) && !vistos.contains(info.absoluteFilePath()))
            achados << info.absoluteFilePath();
    }
    achados.sort();
    for (const QString& a : std::as_const(achados))
        vistos.insert(a);
    arquivos << achados;
}

QString motivoZip(zip_error_t* erro)
{
    return QString::fromLocal8Bit(zip_error_strerror(erro));
}

void progressoZip(zip_t*, double fracao, void* estado)
{
    const auto* progresso = static_cast<const std::function<void(double)>*>(estado);
    if (progresso && *progresso)
        (*progresso)(fracao);
}

} // namespace

bool DoMes(const QString& nomeArquivo, int ano, int mes)
{
    return nomeArquivo.size() >= 6 && nomeArquivo.mid(2, 4) == anoMes(ano, mes).mid(2);
}

QString ArquivoXML(const QString& pasta, int ano, int mes)
{
    return arquivoDoMes(pasta, ano, mes, "_XML.zip");
}

QString ArquivoPDF(const QString& pasta, int ano, int mes)
{
    return arquivoDoMes(pasta, ano, mes, "_PDF.zip");
}

QStringList ArquivosExistentes(const QString& pasta, int ano, int mes)
{
    QStringList existentes;
    for (const QString& arquivo : {ArquivoXML(pasta, ano, mes), ArquivoPDF(pasta, ano, mes)})
        if (QFileInfo(arquivo).isFile())
            existentes << arquivo;
    return existentes;
}

QStringList ColetaXML(const QString& origem, int ano, int mes, bool subpastaCTe)
{
    QStringList arquivos;
    if (origem.isEmpty() || !QFileInfo(origem).isDir())
        return arquivos;
    QSet<QString> vistos;
    const QString nomeMes = anoMes(ano, mes);
    QStringList pastasMes;
    QDirIterator it(origem, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName() == nomeMes)
            pastasMes << info.absoluteFilePath();
    }
    pastasMes.sort();
    for (const QString& pastaMes : std::as_const(pastasMes)) {
        if (!subpastaCTe) {
            coletaArvore(pastaMes, ano, mes, arquivos, vistos);
            continue;
        }
        // The engine names the level "CTe"; the CT-e OS's "CTeOS" is not it.
        const QStringList filhas = QDir(pastaMes).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& filha : filhas)
            if (filha.compare(u"CTE", Qt::CaseInsensitive) == 0)
                coletaArvore(QDir(pastaMes).filePath(filha), ano, mes, arquivos, vistos);
    }
    return arquivos;
}

QStringList ColetaPDF(const QString& origem, int ano, int mes)
{
    QStringList arquivos;
    QSet<QString> vistos;
    if (!origem.isEmpty() && QFileInfo(origem).isDir())
        coletaArvore(origem, ano, mes, arquivos, vistos);
    return arquivos;
}

bool Compacta(const QStringList& arquivos, const QString& destino, QString& erro,
              const std::function<void(double)>& progresso)
{
    const QString nomeDestino = QDir::toNativeSeparators(QFileInfo(destino).absoluteFilePath());
    auto falha = [&](const QString& motivo) {
        erro = QStringLiteral("Não foi possível montar o arquivo \"%1\": %2").arg(nomeDestino, motivo);
        return false;
    };

    // Built in memory and then put on disk by the durable writer: libzip's
    // own file output renames its temporary file without syncing it.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* memoria = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!memoria) {
        const QString motivo = motivoZip(&ze);
        zip_error_fini(&ze);
        return falha(motivo);
    }
    zip_t* zip = zip_open_from_source(memoria, ZIP_CREATE | ZIP_TRUNCATE, &ze);
    if (!zip) {
        const QString motivo = motivoZip(&ze);
        zip_error_fini(&ze);
        zip_source_free(memoria);
        return falha(motivo);
    }
    zip_error_fini(&ze);
    // Kept past zip_close, which writes the archive into it.
    zip_source_keep(memoria);
    auto descarta = [&](const QString& motivo) {
        zip_discard(zip);
        zip_source_free(memoria);
        return falha(motivo);
    };

    QSet<QString> nomes;
    for (const QString& arquivo : arquivos) {
        const QString nome = QFileInfo(arquivo).fileName();
        // The engine keeps a second copy of a PDF in its month folder.
        if (nomes.contains(nome))
            continue;
        // Opened here so that an unreadable file is named; libzip reads it
        // only when the archive is closed.
        QFile leitura(arquivo);
        if (!leitura.open(QIODevice::ReadOnly))
            return descarta(QStringLiteral("o arquivo \"%1\" não pôde ser lido (%2). Verifique a permissão de "
                                           "leitura do arquivo e gere o backup de novo.")
                                .arg(QDir::toNativeSeparators(arquivo), leitura.errorString()));
        leitura.close();
        zip_source_t* fonte = zip_source_file(zip, QFile::encodeName(arquivo).constData(), 0, 0);
        if (!fonte)
            return descarta(QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(arquivo),
                                                              QString::fromLocal8Bit(zip_strerror(zip))));
        const zip_int64_t indice = zip_file_add(zip, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8);
        if (indice < 0) {
            zip_source_free(fonte);
            return descarta(QString::fromLocal8Bit(zip_strerror(zip)));
        }
        if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 0) < 0)
            return descarta(QString::fromLocal8Bit(zip_strerror(zip)));
        nomes.insert(nome);
    }

    std::function<void(double)> aviso = progresso;
    zip_register_progress_callback_with_state(zip, 0.01, progressoZip, nullptr, &aviso);
    if (zip_close(zip) < 0)
        return descarta(QString::fromLocal8Bit(zip_strerror(zip)));

    QByteArray conteudo;
    bool lido = zip_source_open(memoria) == 0;
    if (lido) {
        lido = zip_source_seek(memoria, 0, SEEK_END) == 0;
        const zip_int64_t tamanho = lido ? zip_source_tell(memoria) : -1;
        lido = tamanho >= 0 && zip_source_seek(memoria, 0, SEEK_SET) == 0;
        if (lido) {
            conteudo.resize(static_cast<qsizetype>(tamanho));
            lido = zip_source_read(memoria, conteudo.data(), static_cast<zip_uint64_t>(tamanho)) == tamanho;
        }
        zip_source_close(memoria);
    }
    const QString motivo = lido ? QString() : QString::fromLocal8Bit(zip_error_strerror(zip_source_error(memoria)));
    zip_source_free(memoria);
    if (!lido)
        return falha(motivo);
    return ArquivoDuravel::Gravar(destino, conteudo, erro);
}

Resultado Gera(const Pedido& pedido, const std::function<void(const QString&)>& progresso)
{
    const QString aguarde = QStringLiteral("Aguarde... Gerando Backup.");
    auto informa = [&](const QString& texto) {
        if (progresso)
            progresso(texto);
    };
    informa(aguarde);

    const QString destinoXML = ArquivoXML(pedido.pastaDestino, pedido.ano, pedido.mes);
    const QString destinoPDF = ArquivoPDF(pedido.pastaDestino, pedido.ano, pedido.mes);
    QStringList xml, pdf;
    if (pedido.cte) {
        if (pedido.xml)
            xml << ColetaXML(pedido.origens.xmlCTe, pedido.ano, pedido.mes, true);
        if (pedido.pdf)
            pdf << ColetaPDF(pedido.origens.pdfCTe, pedido.ano, pedido.mes);
    }
    if (pedido.mdfe) {
        if (pedido.xml)
            xml << ColetaXML(pedido.origens.xmlMDFe, pedido.ano, pedido.mes, false);
        if (pedido.pdf)
            pdf << ColetaPDF(pedido.origens.pdfMDFe, pedido.ano, pedido.mes);
    }
    // Our own archives carry the month in the same places as a key: a
    // target folder inside a source folder must not pack them.
    for (QStringList* lista : {&xml, &pdf})
        lista->removeIf([&](const QString& a) {
            const QString absoluto = QFileInfo(a).absoluteFilePath();
            return absoluto == QFileInfo(destinoXML).absoluteFilePath()
                || absoluto == QFileInfo(destinoPDF).absoluteFilePath();
        });

    Resultado r;
    struct Saida {
        const QStringList& arquivos;
        const QString& destino;
    };
    for (const Saida& s : {Saida{xml, destinoXML}, Saida{pdf, destinoPDF}}) {
        if (s.arquivos.isEmpty())
            continue;
        const QString nome = QFileInfo(s.destino).fileName();
        const std::function<void(double)> porcentagem = [&](double fracao) {
            informa(QStringLiteral("%1 Compactando %2: %3%").arg(aguarde, nome).arg(qRound(fracao * 100)));
        };
        if (!Compacta(s.arquivos, s.destino, r.erro, porcentagem))
            return r;
        r.gerados << s.destino;
    }
    // A month's archive this run had nothing for would otherwise be taken
    // for this run's (and attached to the e-mail).
    for (const QString& antigo : {destinoXML, destinoPDF}) {
        if (r.gerados.contains(antigo) || !QFileInfo::exists(antigo))
            continue;
        QFile arquivo(antigo);
        if (!arquivo.remove())
            r.avisos << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(antigo), arquivo.errorString());
    }
    return r;
}

} // namespace BackupXML
