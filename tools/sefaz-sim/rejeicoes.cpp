#include "rejeicoes.h"

namespace {

struct Texto {
    int codigo;
    const char* texto;
};

// Plain hyphens: the answer schemas only take characters up to U+00FF.
const Texto Textos[] = {
    {Codigo::EmOperacao, "Serviço em Operação"},
    {Codigo::FalhaSchema, "Rejeição: Falha no schema XML"},
    {Codigo::VersaoNaoSuportada, "Rejeição: Cabeçalho - Versão do arquivo XML não suportada"},
    {Codigo::CabecalhoInexistente, "Rejeição: Elemento %1 inexistente no SOAP Header"},
    {Codigo::AmbienteDiverge, "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
    {Codigo::PrefixoNamespace, "Rejeição: Uso de prefixo de namespace não permitido"},
    {Codigo::CUFInexistente, "Rejeição: Campo cUF inexistente no elemento %1 do SOAP Header"},
    {Codigo::UFNaoAtendida, "Rejeição: UF informada no campo cUF não é atendida pelo Web Service"},
    {Codigo::VersaoDadosInexistente, "Rejeição: Campo versaoDados inexistente no elemento %1 do SOAP Header"},
    {Codigo::RaizInexistente, "Rejeição: Falha no schema XML - inexiste a tag raiz esperada para a mensagem"},
    {Codigo::VersaoInexistente, "Rejeição: Falha no schema XML - inexiste atributo versao na tag raiz da mensagem"},
    {Codigo::VersaoDiverge,
     "Rejeição: Falha no schema XML - versão informada na versaoDados do SOAPHeader diverge da versão da mensagem"},
};

} // namespace

Situacao SituacaoDoCodigo(int codigo, const QString& cabecalho)
{
    for (const Texto& t : Textos)
        if (t.codigo == codigo) {
            QString texto = QString::fromUtf8(t.texto);
            if (texto.contains(QLatin1String("%1")))
                texto = texto.arg(cabecalho);
            return {QString::number(codigo), texto};
        }
    return {QString::number(codigo), QStringLiteral("Rejeição: Erro não catalogado")};
}
