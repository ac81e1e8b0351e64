/*
 * Holds the settings logic the printers share: where a PDF goes, which logo bytes and margins
 * apply, and whether a prepared report goes to preview or paper. One process-wide output object
 * supplies the preview and paper hooks. Each TDFeReport copies those hooks when it is constructed,
 * so InstalarSaidaImpressao must run before the printers are created; a later install does not
 * reach existing ones.
 */
#include "engine/print/dfereport.h"

#include <algorithm>

#include "engine/common/configuracoes.h"
#include "engine/print/errorelatorio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Blank input stays empty instead of becoming "/", which lets PathPDF detect an unset folder;
// "C:/docs" becomes "C:/docs/".
QString comBarra(const QString& pasta)
{
    QString p = QDir::fromNativeSeparators(pasta.trimmed());
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}

// A plain file name: no folder part and no way out of the PDF folder.
bool nomeSimples(const QString& nome)
{
    return !nome.isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\') && nome != QStringLiteral(".")
           && nome != QStringLiteral("..");
}

// A function-local static is built on first call, so it exists even for callers running during
// static initialisation.
SaidaImpressao& saidaInstalada()
{
    static SaidaImpressao saida;
    return saida;
}

} // namespace

void InstalarSaidaImpressao(SaidaImpressao saida)
{
    saidaInstalada() = std::move(saida);
}

const SaidaImpressao& SaidaImpressaoInstalada()
{
    return saidaInstalada();
}

QString TDFeReport::PathPDF() const
{
    const QString p = comBarra(m_pathPDF);
    return p.isEmpty() ? TArquivosConf::PastaPrograma() + QStringLiteral("pdf/") : p;
}

QByteArray TDFeReport::DadosLogo() const
{
    if (m_logo.isEmpty())
        return {};
    // Image data may hold characters no file name can (Qt warns on them).
    if (m_logo.contains(QChar(u'\0')))
        return m_logo.toLatin1();
    QFile arquivo(m_logo);
    if (QFileInfo(arquivo).isFile() && arquivo.open(QIODevice::ReadOnly))
        return arquivo.readAll();
    // Latin-1 turns each character up to U+00FF into one byte of the same value, so image data
    // kept in the string comes back byte for byte.
    return m_logo.toLatin1();
}

QString TDFeReport::PrepararArquivoPDF(const QString& nomePadrao, const QString& subpasta)
{
    const QString nome = m_nomeDocumento.trimmed().isEmpty() ? nomePadrao : m_nomeDocumento.trimmed();
    if (!nomeSimples(nome))
        throw ErroRelatorio(QStringLiteral("Nome de arquivo PDF inválido: \"%1\"").arg(nome));

    QString pasta = PathPDF();
    if (m_usaSeparadorPathPDF && !subpasta.isEmpty()) {
        // Cleaning first folds inner "..": "a/../b" becomes "b" and passes, while "a/../../b"
        // becomes "../b" and is refused below.
        const QString sub = QDir::cleanPath(QDir::fromNativeSeparators(subpasta));
        if (QDir::isAbsolutePath(sub) || sub == QStringLiteral("..") || sub.startsWith(QStringLiteral("../")))
            throw ErroRelatorio(QStringLiteral("Subpasta de PDF inválida: \"%1\"").arg(subpasta));
        pasta += comBarra(sub);
    }
    if (!QDir().mkpath(pasta))
        throw ErroRelatorio(QStringLiteral("Não foi possível criar a pasta de PDF \"%1\"").arg(pasta));

    // Assigned after every check, so a throw leaves the previous name in place.
    m_arquivoPDF = pasta + nome;
    return m_arquivoPDF;
}

void TDFeReport::AplicarMargens(QMarginsF& margens) const
{
    if (m_margemEsquerda > 0)
        margens.setLeft(m_margemEsquerda);
    if (m_margemSuperior > 0)
        margens.setTop(m_margemSuperior);
    if (m_margemDireita > 0)
        margens.setRight(m_margemDireita);
    if (m_margemInferior > 0)
        margens.setBottom(m_margemInferior);
}

PropriedadesPdf TDFeReport::Propriedades(const QString& titulo, const QString& assunto,
                                         const QString& palavrasChave) const
{
    PropriedadesPdf p;
    p.titulo = titulo;
    p.autor = m_sistema;
    p.assunto = assunto;
    p.palavrasChave = palavrasChave;
    p.criador = m_sistema;
    p.produtor = m_sistema;
    return p;
}

void TDFeReport::Imprimir(const RelatorioPreparado& relatorio) const
{
    // Preview without a hook falls through to paper.
    if (MostraPreview() && Visualizar) {
        Visualizar(relatorio);
        return;
    }
    if (!ImprimirPapel)
        throw ErroRelatorio(
            QStringLiteral("Este programa não imprime em papel: gere o PDF do documento e imprima o arquivo."));
    // A copy count of 0 or less is sent as 1.
    ImprimirPapel(relatorio, {Impressora(), std::max(1, NumCopias()), MostraSetup()});
}
