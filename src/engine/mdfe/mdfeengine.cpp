#include "mdfeengine.h"

#include "mdfewebservices.h"

#include "func.h"
#include "tabelaservicos.h"

QString TArquivosConfMDFe::GetPathMDFe(const QString& cnpj, const QString& ie, const QDate& data)
{
    const QString nome = QStringLiteral("MDFe");
    return GetPath(m_pathMDFe, nome, cnpj, ie, data, nome);
}

TMDFeEngine::TMDFeEngine(QObject* parent)
    : TDFeEngine(parent)
{
    Inicializar();
    m_manifestos = std::make_unique<TManifestos>(*this);
    m_webServices = std::make_unique<TMDFeWebServices>(*this);
}

TMDFeEngine::~TMDFeEngine() = default;

std::unique_ptr<TConfiguracoes> TMDFeEngine::CreateConfiguracoes()
{
    return std::make_unique<TConfiguracoesMDFe>(this);
}

void TMDFeEngine::LancarErro(const QString& mensagem) const
{
    throw MDFeEngineError(mensagem);
}

void TMDFeEngine::setStatus(TStatusMDFe valor)
{
    if (valor == m_status)
        return;
    m_status = valor;
    Q_EMIT OnStatusChange(this);
}

bool TMDFeEngine::Enviar(int lote, bool imprimir, bool sincrono)
{
    // Manifests are only sent synchronously; the printer link comes with printing.
    Q_UNUSED(imprimir);
    Q_UNUSED(sincrono);
    const int quantidade = m_manifestos->Count();
    if (quantidade <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhum MDF-e adicionado ao Lote"));
        return false;
    }
    if (quantidade > 1) {
        GerarException(QStringLiteral("ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. "
                                      "Quantidade atual: %1")
                           .arg(quantidade));
        return false;
    }
    m_manifestos->Assinar();
    m_manifestos->Validar();
    return m_webServices->Envia(QString::number(lote));
}

bool TMDFeEngine::Consultar(const QString& chave)
{
    if (chave.trimmed().isEmpty() && m_manifestos->isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum MDF-e ou Chave Informada!"));
        return false;
    }
    TMDFeConsulta& consulta = m_webServices->Consulta();
    if (!chave.trimmed().isEmpty()) {
        consulta.setMDFeChave(chave);
        return consulta.Executar();
    }
    bool ok = true;
    for (int i = 0; i < m_manifestos->Count(); ++i) {
        consulta.setMDFeChave(m_manifestos->Items(i).NumID());
        ok = consulta.Executar() && ok;
    }
    return ok;
}

bool TMDFeEngine::Cancelamento(const QString& justificativa, int lote)
{
    Q_UNUSED(justificativa);
    Q_UNUSED(lote);
    if (m_manifestos->isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhum MDF-e Informado!"));
        return false;
    }
    OperacaoNaoDisponivel(QStringLiteral("Cancelamento"));
    return false;
}

bool TMDFeEngine::ConsultarMDFeNaoEnc(const QString& cnpj)
{
    TMDFeConsNaoEnc& servico = m_webServices->ConsMDFeNaoEnc();
    servico.CNPJCPF = cnpj;
    return servico.Executar();
}

QString TMDFeEngine::GetURLQRCode(const TMDFe& mdfe)
{
    const QString chave = Func::SomenteDigitos(mdfe.infMDFe.Id);
    const auto tabela = TabelaServicos::Carregar(Configuracoes().RecursoServicos(), Configuracoes().Arquivos().IniServicos());
    QString url = tabela
                      ->LerServicoDeParams(GetNomeModeloDFe(), DFe::CodigoParaUF(mdfe.ide.cUF), mdfe.ide.tpAmb,
                                           QStringLiteral("URL-QRCode"), VersaoLayout)
                      .url;
    if (!url.contains(u'?'))
        url += u'?';
    url += QStringLiteral("chMDFe=") + chave + QStringLiteral("&tpAmb=")
        + QString::number(DFe::AmbienteParaCodigo(mdfe.ide.tpAmb));
    if (mdfe.ide.tpEmis == teContingencia)
        url += QStringLiteral("&sign=") + QString::fromLatin1(SSL().CalcHash(chave.toLatin1(), dgstSHA1, true, outBase64));
    return url;
}
