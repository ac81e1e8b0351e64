#pragma once
// A report template: page set-up, bands in print order with the objects placed
// on them (millimetres, relative to the band), and report variables. Loaded
// from our own text format (docs/relatorios.md); everything is reachable by
// name so the printers can adjust a template before preparing it.

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <map>
#include <vector>

enum class TipoBanda { Titulo, Cabecalho, Mestre, Detalhe, Filha, Rodape };
enum class TipoObjeto { Texto, Linha, Caixa, Imagem, Barras, QrCode };

struct ObjetoRelatorio
{
    QString nome;
    TipoObjeto tipo = TipoObjeto::Texto;
    QRectF area; // mm inside the band
    // Text with expressions in brackets (texts, bar codes, QR codes).
    QString texto;
    bool textoLiteral = false; // set by code: brackets are not expressions
    QString formato;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop;
    double tamanhoFonte = 8; // points
    bool negrito = false;
    bool quebraLinha = true;
    bool esticar = false; // text grows downwards (and its band with it) to fit
    // A text that does not fit its area is printed smaller (down to a floor)
    // rather than cut or run into the next box.
    bool encolher = true;
    bool moldura = false;
    double espessura = 0.2; // mm, lines, boxes and frames
    QString arquivo; // picture file
    QString campo;   // picture from a bytes field: Conjunto."Campo"
    QImage imagem;   // picture set by code
    bool visivel = true;
    QString condicao; // expression; shown only when true
};

struct Banda
{
    QString nome;
    TipoBanda tipo = TipoBanda::Mestre;
    double altura = 0; // mm
    QString conjunto;  // dataset of a master or detail band
    QString filha;     // child band printed right after this one
    bool visivel = true;
    QString condicao;
    std::vector<ObjetoRelatorio> objetos;
};

struct ConfiguracaoPagina
{
    QPageSize::PageSizeId tamanho = QPageSize::A4;
    QPageLayout::Orientation orientacao = QPageLayout::Portrait;
    QMarginsF margens{6, 8, 5.1, 8}; // mm: left, top, right, bottom
    QSizeF TamanhoMm() const;
};

class ModeloRelatorio
{
public:
    // Parse errors throw ErroRelatorio with the line number.
    static ModeloRelatorio DeTexto(const QString& texto, const QString& pastaBase = {});
    static ModeloRelatorio DeArquivo(const QString& caminho);

    ConfiguracaoPagina pagina;
    std::vector<Banda> bandas;
    std::map<QString, QVariant> variaveis;

    Banda* BandaPorNome(const QString& nome);
    const Banda* BandaPorNome(const QString& nome) const;
    ObjetoRelatorio* ObjetoPorNome(const QString& nome);
    // Throw ErroRelatorio naming the missing object.
    Banda& ObterBanda(const QString& nome);
    ObjetoRelatorio& ObterObjeto(const QString& nome);

    // Picture drawn into an object (keeps its place and size).
    void DefinirImagem(const QString& objeto, const QImage& imagem);
    // Turns the object into a QR code of `texto` (encoded as UTF-8).
    void DefinirQrCode(const QString& objeto, const QString& texto);
    void DefinirVariavel(const QString& nome, const QVariant& valor) { variaveis[nome] = valor; }
};
