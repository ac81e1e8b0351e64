#include "engine/print/relatoriopreparado.h"

#include "engine/print/codigobarras.h"
#include "engine/print/errorelatorio.h"
#include "engine/print/formatacao.h"

#include "common/arquivoduravel.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <algorithm>

namespace {

// Where a band instance went, and which row of each dataset it shows.
struct Colocada
{
    const Banda* banda;
    double y;
    double altura;
    std::map<QString, int> linhas;
};

struct Contexto
{
    const ModeloRelatorio& modelo;
    const DadosRelatorio& dados;
    std::map<QString, int> linhas;
    int pagina = 0;
    int totalPaginas = 0;
};

// One bracketed expression: Conjunto."Campo", Pagina, TotalPaginas or a variable.
QVariant ValorExpressao(const QString& expressao, const Contexto& contexto)
{
    const QString nome = expressao.trimmed();
    if (nome.compare(QLatin1String("Pagina"), Qt::CaseInsensitive) == 0)
        return contexto.pagina;
    if (nome.compare(QLatin1String("TotalPaginas"), Qt::CaseInsensitive) == 0)
        return contexto.totalPaginas;
    const qsizetype ponto = nome.indexOf('.');
    if (ponto > 0) {
        const QString conjunto = nome.left(ponto).trimmed();
        QString campo = nome.mid(ponto + 1).trimmed();
        if (campo.size() >= 2 && campo.startsWith('"') && campo.endsWith('"'))
            campo = campo.mid(1, campo.size() - 2);
        const ConjuntoDados* dados = contexto.dados.Conjunto(conjunto);
        if (!dados)
            throw ErroRelatorio(QStringLiteral("Conjunto de dados \"%1\" não existe.").arg(conjunto));
        const auto linha = contexto.linhas.find(conjunto);
        return dados->Valor(linha == contexto.linhas.end() ? 0 : linha->second, campo);
    }
    for (const auto& [variavel, valor] : contexto.modelo.variaveis)
        if (variavel.compare(nome, Qt::CaseInsensitive) == 0)
            return valor;
    throw ErroRelatorio(QStringLiteral("Expressão desconhecida no modelo de relatório: [%1]").arg(nome));
}

// Text with every [expression] replaced; an unmatched "[" is plain text.
QString Avaliar(const QString& texto, const QString& formato, const Contexto& contexto)
{
    QString resultado;
    qsizetype i = 0;
    while (i < texto.size()) {
        const qsizetype abre = texto.indexOf('[', i);
        const qsizetype fecha = abre < 0 ? -1 : texto.indexOf(']', abre);
        if (fecha < 0) {
            resultado += texto.mid(i);
            break;
        }
        resultado += texto.mid(i, abre - i);
        resultado += Formatacao::Valor(ValorExpressao(texto.mid(abre + 1, fecha - abre - 1), contexto), formato);
        i = fecha + 1;
    }
    return resultado;
}

// Empty conditions hold; "!" in front negates.
bool Condicao(const QString& condicao, const Contexto& contexto)
{
    QString expressao = condicao.trimmed();
    if (expressao.isEmpty())
        return true;
    const bool negada = expressao.startsWith('!');
    if (negada)
        expressao = expressao.mid(1);
    static const QStringList verdadeiros{QStringLiteral("sim"), QStringLiteral("true"), QStringLiteral("verdadeiro"),
                                         QStringLiteral("1")};
    const bool valor = verdadeiros.contains(Avaliar(expressao, {}, contexto).trimmed().toLower());
    return valor != negada;
}

QFont Fonte(const ObjetoRelatorio& objeto)
{
    QFont fonte(QStringLiteral("DejaVu Sans"));
    fonte.setPointSizeF(objeto.tamanhoFonte);
    fonte.setBold(objeto.negrito);
    // No ligatures: "fi" stays two letters, for readers and for text search in the PDF.
    fonte.setStyleStrategy(QFont::PreferNoShaping);
    return fonte;
}

int OpcoesTexto(const ObjetoRelatorio& objeto)
{
    return static_cast<int>(objeto.alinhamento) | (objeto.quebraLinha ? Qt::TextWordWrap : 0);
}

// Size in mm a text takes at its object's width (wrapping when the object
// wraps), measured at printer resolution so the layout matches what the PDF
// or printer draws.
QSizeF TamanhoTexto(const ObjetoRelatorio& objeto, const QString& texto)
{
    constexpr double dpi = 1200;
    constexpr double pontosPorMm = dpi / 25.4;
    QImage referencia(1, 1, QImage::Format_Mono);
    referencia.setDotsPerMeterX(qRound(dpi / 0.0254));
    referencia.setDotsPerMeterY(qRound(dpi / 0.0254));
    const QFontMetricsF medidas(Fonte(objeto), &referencia);
    const QRectF area(0, 0, objeto.area.width() * pontosPorMm, 1e7);
    return medidas.boundingRect(area, OpcoesTexto(objeto), texto).size() / pontosPorMm;
}

double AlturaTexto(const ObjetoRelatorio& objeto, const QString& texto)
{
    return TamanhoTexto(objeto, texto).height();
}

// The largest font size, down to a floor still legible on paper, at which
// the text fits its area; below the floor it is clipped to its area.
double FonteQueCabe(const ObjetoRelatorio& objeto, const QString& texto)
{
    constexpr double minimo = 3.5;
    constexpr double passo = 0.25;
    constexpr double folga = 0.01;
    if (!objeto.encolher || objeto.esticar || texto.trimmed().isEmpty())
        return objeto.tamanhoFonte;
    ObjetoRelatorio medido = objeto;
    for (;;) {
        const QSizeF tamanho = TamanhoTexto(medido, texto);
        if ((tamanho.width() <= objeto.area.width() + folga && tamanho.height() <= objeto.area.height() + folga)
            || medido.tamanhoFonte <= minimo)
            return medido.tamanhoFonte;
        medido.tamanhoFonte = std::max(minimo, medido.tamanhoFonte - passo);
    }
}

bool ObjetoVisivel(const ObjetoRelatorio& objeto, const Contexto& contexto)
{
    return objeto.visivel && Condicao(objeto.condicao, contexto);
}

// Where each object of a band goes once its stretching texts have grown:
// an object wholly below a growing text (and side by side with it) moves
// down as much as that text grew; a box or line that reaches the band's
// bottom grows with the band. `altura` receives the band's height.
std::vector<QRectF> AreasNaBanda(const Banda& banda, const Contexto& contexto, double& altura)
{
    constexpr double folga = 0.05;
    const auto& objetos = banda.objetos;
    std::vector<double> crescimento(objetos.size(), 0.0);
    for (std::size_t i = 0; i < objetos.size(); ++i) {
        const ObjetoRelatorio& o = objetos[i];
        if (o.esticar && o.tipo == TipoObjeto::Texto && ObjetoVisivel(o, contexto))
            crescimento[i] =
                std::max(0.0, AlturaTexto(o, Avaliar(o.texto, o.formato, contexto)) - o.area.height());
    }
    std::vector<QRectF> areas;
    areas.reserve(objetos.size());
    altura = banda.altura;
    for (std::size_t i = 0; i < objetos.size(); ++i) {
        QRectF area = objetos[i].area;
        double deslocamento = 0;
        for (std::size_t j = 0; j < objetos.size(); ++j) {
            const QRectF& acima = objetos[j].area;
            const bool abaixo = area.top() >= acima.bottom() - folga;
            const bool aoLado = area.left() < acima.right() && acima.left() < area.right();
            if (crescimento[j] > 0 && j != i && abaixo && aoLado)
                deslocamento = std::max(deslocamento, crescimento[j]);
        }
        area.translate(0, deslocamento);
        area.setHeight(area.height() + crescimento[i]);
        areas.push_back(area);
        const bool mudou = deslocamento > 0 || crescimento[i] > 0;
        if (mudou && ObjetoVisivel(objetos[i], contexto) && objetos[i].tipo == TipoObjeto::Texto)
            altura = std::max(altura, area.bottom());
    }
    // Frames drawn to the band's bottom follow it down: boxes and vertical
    // lines grow, a horizontal line along the bottom moves.
    const double aumento = altura - banda.altura;
    for (std::size_t i = 0; aumento > 0 && i < objetos.size(); ++i) {
        const ObjetoRelatorio& o = objetos[i];
        if ((o.tipo != TipoObjeto::Caixa && o.tipo != TipoObjeto::Linha) || o.area.bottom() < banda.altura - folga)
            continue;
        if (o.tipo == TipoObjeto::Linha && o.area.height() <= folga)
            areas[i].translate(0, aumento);
        else
            areas[i].setBottom(areas[i].bottom() + aumento);
    }
    return areas;
}

// The band's height, grown to hold its stretching texts.
double AlturaBanda(const Banda& banda, const Contexto& contexto)
{
    double altura = 0;
    AreasNaBanda(banda, contexto, altura);
    return altura;
}

// Band placement: title, then page header, then masters with their details
// and children; a band that does not fit opens a new page.
class Paginador
{
public:
    explicit Paginador(Contexto& contexto)
        : m_contexto(contexto)
        , m_modelo(contexto.modelo)
    {
        for (const Banda& banda : m_modelo.bandas) {
            if (banda.tipo == TipoBanda::Cabecalho && !m_cabecalho)
                m_cabecalho = &banda;
            if (banda.tipo == TipoBanda::Rodape && !m_rodape)
                m_rodape = &banda;
        }
        const ConfiguracaoPagina& pagina = m_modelo.pagina;
        m_topo = pagina.margens.top();
        m_baseRodape = pagina.TamanhoMm().height() - pagina.margens.bottom();
        m_limite = m_baseRodape - (m_rodape ? m_rodape->altura : 0);
    }

    std::vector<std::vector<Colocada>> Executar()
    {
        m_paginas.emplace_back();
        m_y = m_topo;
        for (const Banda& banda : m_modelo.bandas)
            if (banda.tipo == TipoBanda::Titulo)
                Colocar(banda, false, 0);
        if (m_cabecalho)
            Colocar(*m_cabecalho, false, 0);
        const auto& bandas = m_modelo.bandas;
        for (size_t i = 0; i < bandas.size(); ++i) {
            if (bandas[i].tipo != TipoBanda::Mestre)
                continue;
            PorLinha(bandas[i], [&] {
                Colocar(bandas[i], true, 0);
                for (size_t j = i + 1; j < bandas.size() && bandas[j].tipo != TipoBanda::Mestre; ++j)
                    if (bandas[j].tipo == TipoBanda::Detalhe)
                        PorLinha(bandas[j], [&] { Colocar(bandas[j], true, 0); });
            });
        }
        if (m_rodape)
            for (auto& pagina : m_paginas)
                if (Condicao(m_rodape->condicao, m_contexto) && m_rodape->visivel)
                    pagina.push_back({m_rodape, m_baseRodape - m_rodape->altura, m_rodape->altura, m_contexto.linhas});
        return std::move(m_paginas);
    }

private:
    // Runs `colocar` once per row of the band's dataset, or once without one.
    template <typename F>
    void PorLinha(const Banda& banda, F colocar)
    {
        if (banda.conjunto.isEmpty()) {
            colocar();
            return;
        }
        const ConjuntoDados* dados = m_contexto.dados.Conjunto(banda.conjunto);
        if (!dados)
            throw ErroRelatorio(QStringLiteral("Conjunto de dados \"%1\" da banda \"%2\" não existe.")
                                    .arg(banda.conjunto, banda.nome));
        for (int linha = 0; linha < dados->Linhas(); ++linha) {
            m_contexto.linhas[banda.conjunto] = linha;
            colocar();
        }
        m_contexto.linhas.erase(banda.conjunto);
    }

    void Colocar(const Banda& banda, bool conteudo, size_t profundidade)
    {
        if (profundidade > m_modelo.bandas.size())
            throw ErroRelatorio(QStringLiteral("Bandas filhas em ciclo a partir de \"%1\".").arg(banda.nome));
        if (!banda.visivel || !Condicao(banda.condicao, m_contexto))
            return;
        const double altura = AlturaBanda(banda, m_contexto);
        if (conteudo && m_temConteudo && m_y + altura > m_limite + 1e-6) {
            m_paginas.emplace_back();
            m_y = m_topo;
            m_temConteudo = false;
            if (m_cabecalho)
                Colocar(*m_cabecalho, false, 0);
        }
        m_paginas.back().push_back({&banda, m_y, altura, m_contexto.linhas});
        m_y += altura;
        m_temConteudo = m_temConteudo || conteudo;
        if (!banda.filha.isEmpty())
            Colocar(*m_modelo.BandaPorNome(banda.filha), conteudo, profundidade + 1);
    }

    Contexto& m_contexto;
    const ModeloRelatorio& m_modelo;
    const Banda* m_cabecalho = nullptr;
    const Banda* m_rodape = nullptr;
    double m_topo = 0;
    double m_baseRodape = 0;
    double m_limite = 0;
    double m_y = 0;
    bool m_temConteudo = false;
    std::vector<std::vector<Colocada>> m_paginas;
};

QImage ImagemDoObjeto(const ObjetoRelatorio& objeto, const Contexto& contexto)
{
    if (!objeto.imagem.isNull())
        return objeto.imagem;
    if (!objeto.campo.isEmpty())
        return QImage::fromData(ValorExpressao(objeto.campo, contexto).toByteArray());
    if (objeto.arquivo.isEmpty())
        return {};
    QImage imagem(objeto.arquivo);
    if (imagem.isNull())
        throw ErroRelatorio(
            QStringLiteral("Imagem \"%1\" do objeto \"%2\" não pôde ser lida.").arg(objeto.arquivo, objeto.nome));
    return imagem;
}

void ConfigurarPagina(QPagedPaintDevice& dispositivo, const ConfiguracaoPagina& configuracao)
{
    // Printers may refuse zero margins; the drawing is placed from the page's
    // corner either way.
    const QPageLayout layout(QPageSize(configuracao.tamanho), configuracao.orientacao, QMarginsF(),
                             QPageLayout::Millimeter);
    if (!dispositivo.setPageLayout(layout)) {
        dispositivo.setPageSize(QPageSize(configuracao.tamanho));
        dispositivo.setPageOrientation(configuracao.orientacao);
    }
}

} // namespace

void RelatorioPreparado::Acrescentar(const ModeloRelatorio& modelo, const DadosRelatorio& dados)
{
    Contexto contexto{modelo, dados, {}, 0, 0};
    const std::vector<std::vector<Colocada>> paginas = Paginador(contexto).Executar();
    contexto.totalPaginas = static_cast<int>(paginas.size());
    for (const auto& colocadas : paginas) {
        ++contexto.pagina;
        Pagina pagina{modelo.pagina, {}};
        for (const Colocada& colocada : colocadas) {
            contexto.linhas = colocada.linhas;
            double alturaBanda = 0;
            const std::vector<QRectF> areas = AreasNaBanda(*colocada.banda, contexto, alturaBanda);
            for (std::size_t i = 0; i < colocada.banda->objetos.size(); ++i) {
                const ObjetoRelatorio& original = colocada.banda->objetos[i];
                if (!ObjetoVisivel(original, contexto))
                    continue;
                ObjetoRelatorio objeto = original;
                objeto.area = areas[i].translated(modelo.pagina.margens.left(), colocada.y);
                if (objeto.tipo == TipoObjeto::Imagem)
                    objeto.imagem = ImagemDoObjeto(original, contexto);
                else if (!objeto.textoLiteral)
                    objeto.texto = Avaliar(original.texto, original.formato, contexto);
                if (objeto.tipo == TipoObjeto::Texto)
                    objeto.tamanhoFonte = FonteQueCabe(objeto, objeto.texto);
                pagina.objetos.push_back(std::move(objeto));
            }
        }
        m_paginas.push_back(std::move(pagina));
    }
}

void RelatorioPreparado::DesenharPagina(QPainter& pintor, const QPagedPaintDevice& dispositivo, const Pagina& pagina)
{
    const double kx = dispositivo.logicalDpiX() / 25.4;
    const double ky = dispositivo.logicalDpiY() / 25.4;
    pintor.resetTransform();
    pintor.translate(-dispositivo.pageLayout().paintRectPixels(dispositivo.logicalDpiX()).topLeft());
    for (const ObjetoRelatorio& objeto : pagina.objetos) {
        const QRectF area(objeto.area.x() * kx, objeto.area.y() * ky, objeto.area.width() * kx,
                          objeto.area.height() * ky);
        QPen caneta(Qt::black, objeto.espessura * kx);
        pintor.setPen(caneta);
        pintor.setBrush(Qt::NoBrush);
        switch (objeto.tipo) {
        case TipoObjeto::Texto: {
            pintor.setFont(Fonte(objeto));
            pintor.save();
            pintor.setClipRect(area);
            pintor.drawText(area, OpcoesTexto(objeto), objeto.texto);
            pintor.restore();
            if (objeto.moldura)
                pintor.drawRect(area);
            break;
        }
        case TipoObjeto::Linha:
            pintor.drawLine(area.topLeft(), area.bottomRight());
            break;
        case TipoObjeto::Caixa:
            pintor.drawRect(area);
            break;
        case TipoObjeto::Imagem:
            if (!objeto.imagem.isNull()) {
                QRectF destino(QPointF(), QSizeF(objeto.imagem.size()).scaled(area.size(), Qt::KeepAspectRatio));
                destino.moveCenter(area.center());
                pintor.drawImage(destino, objeto.imagem);
            }
            break;
        case TipoObjeto::Barras:
        case TipoObjeto::QrCode:
            CodigoBarras::Desenhar(pintor, area,
                                   objeto.tipo == TipoObjeto::QrCode ? CodigoBarras::Tipo::QrCode
                                                                     : CodigoBarras::Tipo::Code128,
                                   objeto.texto.toUtf8());
            break;
        }
        if (objeto.moldura && objeto.tipo != TipoObjeto::Texto && objeto.tipo != TipoObjeto::Caixa)
            pintor.drawRect(area);
    }
}

void RelatorioPreparado::Renderizar(QPagedPaintDevice& dispositivo) const
{
    if (m_paginas.empty())
        throw ErroRelatorio(QStringLiteral("Nenhum relatório foi preparado."));
    ConfigurarPagina(dispositivo, m_paginas.front().configuracao);
    QPainter pintor;
    if (!pintor.begin(&dispositivo))
        throw ErroRelatorio(QStringLiteral("Não foi possível iniciar a impressão do relatório."));
    for (size_t i = 0; i < m_paginas.size(); ++i) {
        if (i > 0) {
            ConfigurarPagina(dispositivo, m_paginas[i].configuracao);
            dispositivo.newPage();
        }
        DesenharPagina(pintor, dispositivo, m_paginas[i]);
    }
    pintor.end();
}

QByteArray RelatorioPreparado::Pdf(const PropriedadesPdf& propriedades) const
{
    // Drawn in memory: a file is only written once the document is whole.
    QBuffer destino;
    destino.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&destino);
        pdf.setTitle(propriedades.titulo);
        pdf.setCreator(propriedades.criador);
        Renderizar(pdf);
    }
    if (destino.data().isEmpty())
        throw ErroRelatorio(QStringLiteral("Não foi possível gerar o PDF."));
    return MetadadosPdf::ComPropriedades(destino.data(), propriedades);
}

void RelatorioPreparado::GravarPdf(const QString& arquivo, const PropriedadesPdf& propriedades) const
{
    const QByteArray pdf = Pdf(propriedades);
    QString erro;
    if (!ArquivoDuravel::Gravar(arquivo, pdf, erro))
        throw ErroRelatorio(erro);
}
