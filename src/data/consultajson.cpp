// The public CNPJ and postal-code look-ups of the company register.

#include "data/dm.h"

#include "data/dataerror.h"
#include "engine/common/transportehttp.h"

#include <curl/curl.h>

#include <QJsonDocument>
#include <QUrl>

namespace {

// Applies to each request; one company look-up may make two.
constexpr int TempoLimiteMs = 15000;

// Trimmed, so a value made only of blanks counts as empty and the two addresses below fall back to
// their defaults.
QString configuracao(const TDM& dm, const char* chave)
{
    return dm.LeIni(TDM::ArquivoIni, QStringLiteral("ConsultasWeb"), QLatin1String(chave)).trimmed();
}

} // namespace

QString TDM::enderecoConsultaCNPJ() const
{
    const QString valor = configuracao(*this, "CNPJ");
    return valor.isEmpty() ? QStringLiteral("https://receitaws.com.br") : valor;
}

QString TDM::enderecoConsultaCEP() const
{
    const QString valor = configuracao(*this, "CEP");
    return valor.isEmpty() ? QStringLiteral("https://viacep.com.br") : valor;
}

// Unlike the addresses, this has no default: an empty value goes into the request as it is.
QString TDM::arquivoCAConsultas() const
{
    return configuracao(*this, "ArquivoCA");
}

// Transport and HTTP failures throw DataError, while a body that is not a JSON object is returned
// as an empty object, so the caller must check the members it needs.
QJsonObject TDM::consultaJSON(const QString& base, const QString& caminho) const
{
    QString endereco = base.trimmed();
    while (endereco.endsWith(u'/'))
        endereco.chop(1);
    RequisicaoHttp requisicao;
    requisicao.Url = endereco + caminho;
    requisicao.Accept = QStringLiteral("text/html, */*");
    requisicao.UserAgent = QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0");
    requisicao.MimeType = QStringLiteral("application/x-www-form-urlencoded");
    // The server is verified and old protocols are refused: these answers
    // fill the company's fiscal identification.
    requisicao.TLS12OuMaior = true;
    requisicao.ArquivoCA = arquivoCAConsultas();
    requisicao.TimeOutMs = TempoLimiteMs;

    // Used only in the messages. An address configured without a scheme has no host for QUrl, so
    // the whole text is shown instead.
    const QString servico = QUrl(endereco).host().isEmpty() ? endereco : QUrl(endereco).host();
    const RespostaHttp resposta = TransporteHttp(requisicao).Executar();
    // An untrusted server is no connection problem: say so, or the user keeps retrying.
    if (resposta.CodigoInterno == CURLE_PEER_FAILED_VERIFICATION)
        throw DataError(QStringLiteral("O serviço %1 não apresentou um certificado confiável e não foi consultado. "
                                       "Verifique a data e a hora do computador e o endereço do serviço na "
                                       "configuração.")
                            .arg(servico));
    // Has to follow the certificate test: that code is also non-zero and would be told here as a
    // connection problem.
    if (resposta.CodigoInterno != 0)
        throw DataError(QStringLiteral("Não foi possível consultar o serviço %1: %2. Verifique a conexão com a "
                                       "internet e tente novamente.")
                            .arg(servico, resposta.Erro));
    // Redirect answers (3xx) that reach this point count as errors too.
    if (resposta.CodigoHttp < 200 || resposta.CodigoHttp > 299)
        throw DataError(QStringLiteral("O serviço %1 respondeu com o erro HTTP %2. Tente novamente mais tarde.")
                            .arg(servico)
                            .arg(resposta.CodigoHttp));
    const QJsonDocument documento = QJsonDocument::fromJson(resposta.Corpo);
    return documento.isObject() ? documento.object() : QJsonObject();
}
