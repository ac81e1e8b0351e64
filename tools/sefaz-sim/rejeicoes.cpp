#include "tools/sefaz-sim/rejeicoes.h"

#include <cstring>

namespace {

struct Texto {
    int codigo;
    const char* texto;
    const char* familia = nullptr; // null: the text both families use
};

// Plain hyphens: the answer schemas only take characters up to U+00FF.
const Texto Textos[] = {
    {Codigo::Autorizado, "Autorizado o uso do CT-e", "cte"},
    {Codigo::CancelamentoHomologado, "Cancelamento de CT-e homologado", "cte"},
    {Codigo::InutilizacaoHomologada, "Inutilização de número homologado"},
    {Codigo::LoteRecebido, "Lote recebido com sucesso"},
    {Codigo::LoteProcessado, "Lote processado"},
    {Codigo::LoteEmProcessamento, "Lote em processamento"},
    {Codigo::LoteNaoLocalizado, "Lote não localizado"},
    {Codigo::EmOperacao, "Serviço em Operação"},
    {Codigo::EventoRegistrado, "Evento registrado e vinculado a CT-e", "cte"},
    {Codigo::Duplicidade, "Rejeição: Duplicidade de CT-e [%1]", "cte"},
    {Codigo::NumeroInutilizado, "Rejeição: Número de CT-e já está inutilizado na Base de dados da SEFAZ"},
    {Codigo::CNPJBaseDifere, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
    {Codigo::DocumentoNaoConsta, "Rejeição: CT-e não consta na base de dados da SEFAZ", "cte"},
    {Codigo::DocumentoJaCancelado, "Rejeição: CT-e já está cancelado na base de dados da SEFAZ", "cte"},
    {Codigo::ProtocoloDifere, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado"},
    {Codigo::FaixaInvertida, "Rejeição: A faixa inicial é maior que a faixa final"},
    {Codigo::FalhaSchemaDocumento, "Rejeição: Falha no Schema XML do CT-e", "cte"},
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
    {Codigo::DuplicidadeChaveDiferente, "Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso [%1]",
     "cte"},
    {Codigo::EventoDuplicado, "Rejeição: Duplicidade de Evento"},
    {Codigo::VersaoDiverge,
     "Rejeição: Falha no schema XML - versão informada na versaoDados do SOAPHeader diverge da versão da mensagem"},
    {Codigo::Autorizado, "Autorizado o uso do MDF-e", "mdfe"},
    {Codigo::CancelamentoHomologado, "Cancelamento de MDF-e homologado", "mdfe"},
    {Codigo::EncerramentoHomologado, "Encerramento de MDF-e homologado", "mdfe"},
    {Codigo::ConsultaNaoEncerradosLocalizou, "Consulta não encerrados localizou MDF-e nessa situação", "mdfe"},
    {Codigo::ConsultaNaoEncerradosVazia, "Consulta não encerrados não localizou MDF-e nessa situação", "mdfe"},
    {Codigo::EventoRegistrado, "Evento registrado e vinculado a MDF-e", "mdfe"},
    {Codigo::Duplicidade, "Rejeição: Duplicidade de MDF-e [%1]", "mdfe"},
    {Codigo::DocumentoNaoConsta, "Rejeição: MDF-e não consta na base de dados da SEFAZ", "mdfe"},
    {Codigo::DocumentoJaCancelado, "Rejeição: MDF-e já está cancelado na base de dados da SEFAZ", "mdfe"},
    {Codigo::FalhaSchemaDocumento, "Rejeição: Falha no Schema XML do MDF-e", "mdfe"},
    {Codigo::DuplicidadeChaveDiferente, "Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso [%1]",
     "mdfe"},
    {Codigo::MDFeJaEncerrado, "Rejeição: MDF-e já está encerrado na base de dados da SEFAZ", "mdfe"},
    {Codigo::DuplicidadeEvento, "Rejeição: Duplicidade de evento", "mdfe"},
};

} // namespace

Situacao SituacaoDoCodigo(int codigo, const QString& complemento, const char* familia)
{
    const Texto* achado = nullptr;
    for (const Texto& t : Textos) {
        if (t.codigo != codigo)
            continue;
        if (t.familia && std::strcmp(t.familia, familia) == 0) {
            achado = &t;
            break;
        }
        if (!t.familia)
            achado = &t;
    }
    if (!achado)
        return {QString::number(codigo), QStringLiteral("Rejeição: Erro não catalogado")};
    QString texto = QString::fromUtf8(achado->texto);
    if (texto.contains(QLatin1String("%1")))
        texto = texto.arg(complemento);
    return {QString::number(codigo), texto};
}
