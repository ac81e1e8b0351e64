#include "engine/print/modelorelatorio.h"

#include "engine/print/errorelatorio.h"

QSizeF ConfiguracaoPagina::TamanhoMm() const
{
    const QSizeF retrato = QPageSize::size(tamanho, QPageSize::Millimeter);
    return orientacao == QPageLayout::Landscape ? retrato.transposed() : retrato;
}

Banda* ModeloRelatorio::BandaPorNome(const QString& nome)
{
    for (Banda& banda : bandas)
        if (banda.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &banda;
    return nullptr;
}

const Banda* ModeloRelatorio::BandaPorNome(const QString& nome) const
{
    return const_cast<ModeloRelatorio*>(this)->BandaPorNome(nome);
}

ObjetoRelatorio* ModeloRelatorio::ObjetoPorNome(const QString& nome)
{
    for (Banda& banda : bandas)
        for (ObjetoRelatorio& objeto : banda.objetos)
            if (objeto.nome.compare(nome, Qt::CaseInsensitive) == 0)
                return &objeto;
    return nullptr;
}

Banda& ModeloRelatorio::ObterBanda(const QString& nome)
{
    Banda* banda = BandaPorNome(nome);
    if (!banda)
        throw ErroRelatorio(QStringLiteral("Banda \"%1\" não existe no modelo de relatório.").arg(nome));
    return *banda;
}

ObjetoRelatorio& ModeloRelatorio::ObterObjeto(const QString& nome)
{
    ObjetoRelatorio* objeto = ObjetoPorNome(nome);
    if (!objeto)
        throw ErroRelatorio(QStringLiteral("Objeto \"%1\" não existe no modelo de relatório.").arg(nome));
    return *objeto;
}

void ModeloRelatorio::DefinirImagem(const QString& objeto, const QImage& imagem)
{
    ObjetoRelatorio& alvo = ObterObjeto(objeto);
    alvo.tipo = TipoObjeto::Imagem;
    alvo.imagem = imagem;
}

void ModeloRelatorio::DefinirQrCode(const QString& objeto, const QString& texto)
{
    ObjetoRelatorio& alvo = ObterObjeto(objeto);
    alvo.tipo = TipoObjeto::QrCode;
    alvo.texto = texto;
    alvo.textoLiteral = true;
}
