#pragma once
// A prepared report: the pages of one or more templates laid out with their
// data, every expression already replaced by its text. Printers append one
// template run per document, then draw the pages on a PDF file or a printer.

#include "engine/print/conjuntodados.h"
#include "engine/print/metadadospdf.h"
#include "engine/print/modelorelatorio.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <vector>

class RelatorioPreparado
{
public:
    // Lays `modelo` out with `dados` and appends its pages. [Pagina] and
    // [TotalPaginas] count the pages of this run only. Throws ErroRelatorio
    // on unknown datasets, fields or variables and on missing pictures.
    void Acrescentar(const ModeloRelatorio& modelo, const DadosRelatorio& dados);
    void Limpar() { m_paginas.clear(); }
    int Paginas() const { return static_cast<int>(m_paginas.size()); }
    // What page `pagina` (from 0) draws: areas in mm from the page's corner,
    // texts evaluated and at the font size they print with.
    const std::vector<ObjetoRelatorio>& Objetos(int pagina) const { return m_paginas.at(pagina).objetos; }

    // Draws every page on a printer or PDF writer (its painter is opened and
    // closed here); page size and orientation follow each page.
    void Renderizar(QPagedPaintDevice& dispositivo) const;
    // The PDF document with the given properties.
    QByteArray Pdf(const PropriedadesPdf& propriedades) const;
    // Writes it to a file (durably: an old file stays when writing fails).
    void GravarPdf(const QString& arquivo, const PropriedadesPdf& propriedades) const;

private:
    struct Pagina
    {
        ConfiguracaoPagina configuracao;
        std::vector<ObjetoRelatorio> objetos; // area in mm from the page's corner
    };
    static void DesenharPagina(QPainter& pintor, const QPagedPaintDevice& dispositivo, const Pagina& pagina);

    std::vector<Pagina> m_paginas;
};
