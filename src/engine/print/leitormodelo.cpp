// Reader of the template text format described in docs/relatorios.md.
#include "engine/print/modelorelatorio.h"

#include "engine/print/errorelatorio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

class Leitor
{
public:
    Leitor(ModeloRelatorio& modelo, const QString& pastaBase)
        : m_modelo(modelo)
        , m_pastaBase(pastaBase)
    {
    }

    void Ler(const QString& texto)
    {
        const QStringList linhas = texto.split('\n');
        for (int i = 0; i < linhas.size(); ++i) {
            m_linha = i + 1;
            const QString linha = linhas[i].trimmed();
            if (linha.isEmpty() || linha.startsWith('#') || linha.startsWith(';'))
                continue;
            if (linha.startsWith('['))
                NovaSecao(linha);
            else
                Chave(linha);
        }
        m_linha = static_cast<int>(linhas.size());
        Verificar();
    }

private:
    enum class TipoSecao { Nenhuma, Pagina, Variavel, Banda, Objeto };

    [[noreturn]] void Erro(const QString& mensagem) const
    {
        throw ErroRelatorio(QStringLiteral("Modelo de relatório, linha %1: %2").arg(m_linha).arg(mensagem));
    }

    void NovaSecao(const QString& linha)
    {
        if (!linha.endsWith(']'))
            Erro(QStringLiteral("falta \"]\" no título da seção."));
        const QStringList partes = linha.mid(1, linha.size() - 2).simplified().split(' ', Qt::SkipEmptyParts);
        const QString tipo = partes.value(0).toLower();
        const QString nome = partes.value(1);
        if (tipo == QLatin1String("pagina") && partes.size() == 1) {
            m_secao = TipoSecao::Pagina;
            return;
        }
        if (partes.size() != 2)
            Erro(QStringLiteral("a seção \"%1\" precisa de um nome, sem espaços.").arg(tipo));
        if (tipo == QLatin1String("variavel")) {
            m_secao = TipoSecao::Variavel;
            m_variavel = nome;
            m_modelo.variaveis[nome] = QString();
            return;
        }
        if (m_nomes.contains(nome.toLower()))
            Erro(QStringLiteral("o nome \"%1\" já foi usado.").arg(nome));
        m_nomes.append(nome.toLower());
        if (tipo == QLatin1String("banda")) {
            m_secao = TipoSecao::Banda;
            Banda banda;
            banda.nome = nome;
            m_modelo.bandas.push_back(banda);
            m_linhasBandas.push_back(m_linha);
            return;
        }
        static const std::map<QString, TipoObjeto> objetos{
            {QStringLiteral("texto"), TipoObjeto::Texto},   {QStringLiteral("linha"), TipoObjeto::Linha},
            {QStringLiteral("caixa"), TipoObjeto::Caixa},   {QStringLiteral("imagem"), TipoObjeto::Imagem},
            {QStringLiteral("barras"), TipoObjeto::Barras}, {QStringLiteral("qrcode"), TipoObjeto::QrCode},
        };
        const auto it = objetos.find(tipo);
        if (it == objetos.end())
            Erro(QStringLiteral("seção desconhecida \"%1\".").arg(tipo));
        if (m_modelo.bandas.empty())
            Erro(QStringLiteral("o objeto \"%1\" precisa estar depois de uma banda.").arg(nome));
        m_secao = TipoSecao::Objeto;
        ObjetoRelatorio objeto;
        objeto.nome = nome;
        objeto.tipo = it->second;
        m_modelo.bandas.back().objetos.push_back(objeto);
    }

    void Chave(const QString& linha)
    {
        const qsizetype igual = linha.indexOf('=');
        if (igual < 0)
            Erro(QStringLiteral("esperado \"chave = valor\"."));
        const QString chave = linha.left(igual).trimmed().toLower();
        const QString valor = linha.mid(igual + 1).trimmed();
        switch (m_secao) {
        case TipoSecao::Nenhuma: Erro(QStringLiteral("\"%1\" fora de uma seção.").arg(chave));
        case TipoSecao::Pagina: ChavePagina(chave, valor); return;
        case TipoSecao::Variavel:
            if (chave != QLatin1String("valor"))
                Desconhecida(chave);
            m_modelo.variaveis[m_variavel] = valor;
            return;
        case TipoSecao::Banda: ChaveBanda(m_modelo.bandas.back(), chave, valor); return;
        case TipoSecao::Objeto: ChaveObjeto(m_modelo.bandas.back().objetos.back(), chave, valor); return;
        }
    }

    [[noreturn]] void Desconhecida(const QString& chave) const { Erro(QStringLiteral("chave desconhecida \"%1\".").arg(chave)); }

    QList<double> Numeros(const QString& valor, int quantos) const
    {
        const QStringList partes = valor.split(' ', Qt::SkipEmptyParts);
        QList<double> numeros;
        for (const QString& parte : partes) {
            bool ok = false;
            const double numero = QString(parte).replace(',', '.').toDouble(&ok);
            if (!ok || numero < 0)
                Erro(QStringLiteral("número inválido \"%1\".").arg(parte));
            numeros.append(numero);
        }
        if (numeros.size() != quantos)
            Erro(QStringLiteral("esperados %1 números em \"%2\".").arg(quantos).arg(valor));
        return numeros;
    }

    bool Logico(const QString& valor) const
    {
        const QString v = valor.toLower();
        if (v == QLatin1String("sim"))
            return true;
        if (v == QLatin1String("nao") || v == QStringLiteral("não"))
            return false;
        Erro(QStringLiteral("esperado \"sim\" ou \"nao\" em vez de \"%1\".").arg(valor));
    }

    template <typename T>
    T Opcao(const std::map<QString, T>& opcoes, const QString& valor) const
    {
        const auto it = opcoes.find(valor.toLower());
        if (it == opcoes.end())
            Erro(QStringLiteral("valor desconhecido \"%1\".").arg(valor));
        return it->second;
    }

    void ChavePagina(const QString& chave, const QString& valor)
    {
        ConfiguracaoPagina& pagina = m_modelo.pagina;
        if (chave == QLatin1String("tamanho")) {
            pagina.tamanho = Opcao<QPageSize::PageSizeId>(
                {{QStringLiteral("a4"), QPageSize::A4}, {QStringLiteral("a5"), QPageSize::A5},
                 {QStringLiteral("a3"), QPageSize::A3}, {QStringLiteral("carta"), QPageSize::Letter},
                 {QStringLiteral("oficio"), QPageSize::Legal}},
                valor);
        } else if (chave == QLatin1String("orientacao")) {
            pagina.orientacao = Opcao<QPageLayout::Orientation>(
                {{QStringLiteral("retrato"), QPageLayout::Portrait}, {QStringLiteral("paisagem"), QPageLayout::Landscape}},
                valor);
        } else if (chave == QLatin1String("margens")) {
            const QList<double> m = Numeros(valor, 4);
            pagina.margens = QMarginsF(m[0], m[1], m[2], m[3]);
        } else {
            Desconhecida(chave);
        }
    }

    // Keys shared by bands and objects; anything else is unknown.
    void Visibilidade(bool& visivel, QString& condicao, const QString& chave, const QString& valor) const
    {
        if (chave == QLatin1String("visivel"))
            visivel = Logico(valor);
        else if (chave == QLatin1String("condicao"))
            condicao = valor;
        else
            Desconhecida(chave);
    }

    void ChaveBanda(Banda& banda, const QString& chave, const QString& valor)
    {
        if (chave == QLatin1String("tipo")) {
            banda.tipo = Opcao<TipoBanda>({{QStringLiteral("titulo"), TipoBanda::Titulo},
                                           {QStringLiteral("cabecalho"), TipoBanda::Cabecalho},
                                           {QStringLiteral("mestre"), TipoBanda::Mestre},
                                           {QStringLiteral("detalhe"), TipoBanda::Detalhe},
                                           {QStringLiteral("filha"), TipoBanda::Filha},
                                           {QStringLiteral("rodape"), TipoBanda::Rodape}},
                                          valor);
        } else if (chave == QLatin1String("altura")) {
            banda.altura = Numeros(valor, 1)[0];
        } else if (chave == QLatin1String("dados")) {
            banda.conjunto = valor;
        } else if (chave == QLatin1String("filha")) {
            banda.filha = valor;
        } else {
            Visibilidade(banda.visivel, banda.condicao, chave, valor);
        }
    }

    void ChaveObjeto(ObjetoRelatorio& objeto, const QString& chave, const QString& valor)
    {
        if (chave == QLatin1String("area")) {
            const QList<double> a = Numeros(valor, 4);
            objeto.area = QRectF(a[0], a[1], a[2], a[3]);
        } else if (chave == QLatin1String("texto")) {
            objeto.texto = QString(valor).replace(QLatin1String("\\n"), QLatin1String("\n"));
        } else if (chave == QLatin1String("formato")) {
            objeto.formato = valor;
        } else if (chave == QLatin1String("alinhamento")) {
            objeto.alinhamento = {};
            for (const QString& parte : valor.split(' ', Qt::SkipEmptyParts))
                objeto.alinhamento |= Opcao<Qt::Alignment>(
                    {{QStringLiteral("esquerda"), Qt::AlignLeft}, {QStringLiteral("centro"), Qt::AlignHCenter},
                     {QStringLiteral("direita"), Qt::AlignRight}, {QStringLiteral("topo"), Qt::AlignTop},
                     {QStringLiteral("meio"), Qt::AlignVCenter}, {QStringLiteral("base"), Qt::AlignBottom}},
                    parte);
            if (!(objeto.alinhamento & Qt::AlignVertical_Mask))
                objeto.alinhamento |= Qt::AlignTop;
            if (!(objeto.alinhamento & Qt::AlignHorizontal_Mask))
                objeto.alinhamento |= Qt::AlignLeft;
        } else if (chave == QLatin1String("fonte")) {
            const QStringList partes = valor.split(' ', Qt::SkipEmptyParts);
            objeto.tamanhoFonte = Numeros(partes.value(0), 1)[0];
            objeto.negrito = partes.size() > 1 && Opcao<bool>({{QStringLiteral("negrito"), true}}, partes[1]);
            if (partes.size() > 2 || objeto.tamanhoFonte <= 0)
                Erro(QStringLiteral("fonte inválida \"%1\".").arg(valor));
        } else if (chave == QLatin1String("quebra")) {
            objeto.quebraLinha = Logico(valor);
        } else if (chave == QLatin1String("esticar")) {
            objeto.esticar = Logico(valor);
        } else if (chave == QLatin1String("encolher")) {
            objeto.encolher = Logico(valor);
        } else if (chave == QLatin1String("moldura")) {
            objeto.moldura = Logico(valor);
        } else if (chave == QLatin1String("espessura")) {
            objeto.espessura = Numeros(valor, 1)[0];
        } else if (chave == QLatin1String("arquivo")) {
            objeto.arquivo = m_pastaBase.isEmpty() ? valor : QDir(m_pastaBase).filePath(valor);
        } else if (chave == QLatin1String("campo")) {
            objeto.campo = valor;
        } else {
            Visibilidade(objeto.visivel, objeto.condicao, chave, valor);
        }
    }

    // Band links that can only be checked once the whole text is read.
    void Verificar()
    {
        bool temMestre = false;
        for (size_t i = 0; i < m_modelo.bandas.size(); ++i) {
            const Banda& banda = m_modelo.bandas[i];
            m_linha = m_linhasBandas[i];
            if (banda.altura <= 0)
                Erro(QStringLiteral("a banda \"%1\" não tem altura.").arg(banda.nome));
            if (banda.tipo == TipoBanda::Mestre)
                temMestre = true;
            if (banda.tipo == TipoBanda::Detalhe && (!temMestre || banda.conjunto.isEmpty()))
                Erro(QStringLiteral("a banda de detalhe \"%1\" precisa de dados e de uma banda mestre antes dela.")
                         .arg(banda.nome));
            if (!banda.filha.isEmpty() && !m_modelo.BandaPorNome(banda.filha))
                Erro(QStringLiteral("a banda filha \"%1\" não existe.").arg(banda.filha));
        }
    }

    ModeloRelatorio& m_modelo;
    QString m_pastaBase;
    int m_linha = 0;
    TipoSecao m_secao = TipoSecao::Nenhuma;
    QString m_variavel;
    QStringList m_nomes;
    std::vector<int> m_linhasBandas;
};

} // namespace

ModeloRelatorio ModeloRelatorio::DeTexto(const QString& texto, const QString& pastaBase)
{
    ModeloRelatorio modelo;
    Leitor(modelo, pastaBase).Ler(texto);
    return modelo;
}

ModeloRelatorio ModeloRelatorio::DeArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroRelatorio(QStringLiteral("Não foi possível abrir o modelo de relatório \"%1\": %2")
                                .arg(caminho, arquivo.errorString()));
    return DeTexto(QString::fromUtf8(arquivo.readAll()), QFileInfo(caminho).absolutePath());
}
