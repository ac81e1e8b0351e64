#include "rejeicoes.h"

namespace {

struct Texto {
    int codigo;
    const char* texto;
};

// Plain hyphens: the answer schemas only take characters up to U+00FF.
const Texto Textos[] = {
    {Codigo::Autorizado, "Autorizado o uso do CT-e"},
    {Codigo::CancelamentoHomologado, "Cancelamento de CT-e homologado"},
    {Codigo::InutilizacaoHomologada, "Inutilização de número homologado"},
    {Codigo::LoteRecebido, "Lote recebido com sucesso"},
    {Codigo::LoteProcessado, "Lote processado"},
    {Codigo::LoteEmProcessamento, "Lote em processamento"},
    {Codigo::LoteNaoLocalizado, "Lote não localizado"},
    {Codigo::EmOperacao, "Serviço em Operação"},
    {Codigo::EventoRegistrado, "Evento registrado e vinculado a CT-e"},
    {Codigo::Duplicidade, "Rejeição: Duplicidade de CT-e [nRec:%1]"},
    {Codigo::NumeroInutilizado, "Rejeição: Número de CT-e já está inutilizado na Base de dados da SEFAZ"},
    {Codigo::CNPJBaseDifere, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
    {Codigo::CTeNaoConsta, "Rejeição: CT-e não consta na base de dados da SEFAZ"},
    {Codigo::CTeJaCancelado, "Rejeição: CT-e já está cancelado na base de dados da SEFAZ"},
    {Codigo::ProtocoloDifere, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado"},
    {Codigo::FaixaInvertida, "Rejeição: A faixa inicial é maior que a faixa final"},
    {Codigo::FalhaSchemaCTe, "Rejeição: Falha no Schema XML do CT-e"},
    {Codigo::UFDiverge, "Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
    {Codigo::ComposicaoId, "Rejeição: Erro na composição do Campo ID"},
    {Codigo::DigitoChave, "Rejeição: Chave de Acesso com dígito verificador inválido"},
    {Codigo::NumeroDaFaixaUtilizado, "Rejeição: Um número da faixa já foi utilizado"},
    {Codigo::FaixaJaInutilizada, "Rejeição: Uma numeração da faixa já está inutilizada na Base de dados da SEFAZ"},
    {Codigo::CadeiaCertificacao, "Rejeição: Certificado Assinatura - erro Cadeia de Certificação"},
    {Codigo::AssinaturaDifere, "Rejeição: Assinatura difere do calculado"},
    {Codigo::FalhaSchema, "Rejeição: Falha no schema XML"},
    {Codigo::FalhaDescompactacao, "Rejeição: Falha na descompactação da área de dados"},
    {Codigo::VersaoNaoSuportada, "Rejeição: Cabeçalho - Versão do arquivo XML não suportada"},
    {Codigo::CabecalhoInexistente, "Rejeição: Elemento %1 inexistente no SOAP Header"},
    {Codigo::AmbienteDiverge, "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
    {Codigo::PrefixoNamespace, "Rejeição: Uso de prefixo de namespace não permitido"},
    {Codigo::CUFInexistente, "Rejeição: Campo cUF inexistente no elemento %1 do SOAP Header"},
    {Codigo::UFNaoAtendida, "Rejeição: UF informada no campo cUF não é atendida pelo Web Service"},
    {Codigo::VersaoDadosInexistente, "Rejeição: Campo versaoDados inexistente no elemento %1 do SOAP Header"},
    {Codigo::RaizInexistente, "Rejeição: Falha no schema XML - inexiste a tag raiz esperada para a mensagem"},
    {Codigo::VersaoInexistente, "Rejeição: Falha no schema XML - inexiste atributo versao na tag raiz da mensagem"},
    {Codigo::DuplicidadeChaveDiferente, "Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso [%1]"},
    {Codigo::EventoDuplicado, "Rejeição: Duplicidade de Evento"},
    {Codigo::VersaoDiverge,
     "Rejeição: Falha no schema XML - versão informada na versaoDados do SOAPHeader diverge da versão da mensagem"},
};

} // namespace

Situacao SituacaoDoCodigo(int codigo, const QString& complemento)
{
    for (const Texto& t : Textos)
        if (t.codigo == codigo) {
            QString texto = QString::fromUtf8(t.texto);
            if (texto.contains(QLatin1String("%1")))
                texto = texto.arg(complemento);
            return {QString::number(codigo), texto};
        }
    return {QString::number(codigo), QStringLiteral("Rejeição: Erro não catalogado")};
}
