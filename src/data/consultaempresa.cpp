/*
 * Turns a typed CNPJ into the register's company data with two dependent requests through
 * TDM::consultaJSON, the second using the postal code found by the first.
 */
#include "data/consultaempresa.h"

#include "data/dataerror.h"
#include "data/dm.h"

#include <QJsonObject>

namespace {

QString semPontuacao(const QString& texto)
{
    QString limpo = texto;
    for (QChar c : {u'-', u'.', u',', u'/'})
        limpo.remove(c);
    return limpo.trimmed();
}

// A missing member and one that is not a string both give an empty text, so callers need no
// presence check.
QString membro(const QJsonObject& objeto, const char* nome)
{
    return objeto.value(QLatin1String(nome)).toString().trimmed();
}

} // namespace

DadosEmpresaWeb BuscaEmpresaPorCNPJ(const TDM& dm, const QString& cnpj)
{
    const QString digitos = semPontuacao(cnpj);
    if (digitos.size() != 14)
        throw DataError(QStringLiteral("CNPJ inválido!"));
    const QJsonObject empresa = dm.consultaJSON(dm.enderecoConsultaCNPJ(), QStringLiteral("/v1/cnpj/") + digitos);
    DadosEmpresaWeb dados;
    // consultaJSON gives an empty object for a body that is not a JSON object, so that case also
    // ends here, as not found and without an exception.
    if (membro(empresa, "status") != u"OK")
        return dados;
    dados.encontrada = true;
    dados.razao = membro(empresa, "nome");
    dados.endereco = membro(empresa, "logradouro");
    dados.numero = membro(empresa, "numero");
    dados.cep = semPontuacao(membro(empresa, "cep"));
    dados.fantasia = membro(empresa, "fantasia");
    dados.bairro = membro(empresa, "bairro");
    // The company's data stand even when the postal code cannot be looked up:
    // the user then picks the municipality.
    if (dados.cep.size() == 8 && dados.cep.toLongLong() > 0) {
        // codigoMunicipio stays empty when this request throws and when its answer has no "ibge".
        try {
            const QJsonObject cep =
                dm.consultaJSON(dm.enderecoConsultaCEP(), QStringLiteral("/ws/") + dados.cep + QStringLiteral("/json"));
            dados.codigoMunicipio = membro(cep, "ibge");
        } catch (const DataError&) {
        }
    }
    return dados;
}
