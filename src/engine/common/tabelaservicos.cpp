/*
 * Finds the address of a web service in an INI table that is loaded once and then shared. Carregar
 * picks the external file or the built-in resource and keeps the parsed table under that path.
 * LerServicoDeParams then searches one section at a time: the exact version, the nearest lower
 * one, the key without a version, and last the "Usar" redirect to another section. An address
 * found in any of these steps passes through ExigirHttps before it is returned.
 */
#include "engine/common/tabelaservicos.h"

#include "engine/common/engineerror.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <mutex>

namespace {

// Versions compared in hundredths, as they are written ("3.00").
int centesimos(double versao)
{
    // The added half guards against binary fractions: 4.35 * 100 comes out just below 435 and
    // would be cut to 434.
    return int(versao * 100 + 0.5);
}

double versaoDoTexto(const QString& texto, bool& ok)
{
    // Accepts "3,00" as well as "3.00"; `ok` turns false for an empty or non-numeric text.
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    return t.toDouble(&ok);
}

// The "URL-" keys are addresses printed on the document (QR code,
// consultation portal), never called; every other address carries signed
// documents and must be HTTPS.
bool enderecoDeServico(const QString& servico)
{
    return !servico.startsWith(QLatin1String("URL-"), Qt::CaseInsensitive);
}

} // namespace

std::shared_ptr<const TabelaServicos> TabelaServicos::Carregar(const QString& nome, const QString& arquivoExterno)
{
    static std::mutex trava;
    static QHash<QString, std::shared_ptr<const TabelaServicos>> lidas;

    // This path is also the cache key, so a different external file gets its own table, while one
    // that does not exist shares the built-in entry.
    const QString origem = (!arquivoExterno.isEmpty() && QFile::exists(arquivoExterno))
        ? arquivoExterno
        : QStringLiteral(":/servicos/%1.ini").arg(nome);
    // Held through the read, so threads asking at the same time load a table once. A failed open
    // stores nothing and the next call tries again; a table already loaded does not notice later
    // edits of its file.
    std::lock_guard guarda(trava);
    if (auto tabela = lidas.value(origem))
        return tabela;
    QFile arquivo(origem);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Não foi possível ler a tabela de serviços \"%1\": %2")
                              .arg(origem, arquivo.errorString()),
                          {EtapaErro::Envio, origem, arquivo.errorString()});
    auto tabela = std::make_shared<const TabelaServicos>(nome, arquivo.readAll());
    lidas.insert(origem, tabela);
    return tabela;
}

TabelaServicos::TabelaServicos(const QString& nome, const QByteArray& texto)
    : m_nome(nome)
    , m_ini(texto)
{
}

TabelaServicos::Endereco TabelaServicos::LerServicoDeParams(const QString& prefixo, const QString& autorizador,
                                                            TTipoAmbiente ambiente, const QString& servico,
                                                            double versao) const
{
    if (prefixo.trimmed().isEmpty())
        throw EngineError(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (autorizador.trimmed().isEmpty())
        throw EngineError(QStringLiteral("UF não pode ser vazia"));

    // Prefix "CTe", authorizer "SP" and taProducao give "CTe_SP_P"; any other environment value
    // ends in "H".
    QString secao = prefixo + u'_' + autorizador + u'_'
        + (ambiente == taProducao ? QStringLiteral("P") : QStringLiteral("H"));
    const QString inicioChave = servico + u'_';
    QSet<QString> visitadas;
    for (;;) {
        // Compared in lower case, so a redirect back to the same section in other letters is still
        // caught and the loop must end.
        if (visitadas.contains(secao.toLower()))
            throw EngineError(QStringLiteral("Redirecionamento circular detectado: Sessão \"%1\" no arquivo \"%2\"")
                                  .arg(secao, m_nome));
        visitadas.insert(secao.toLower());
        if (!m_ini.temSecao(secao))
            throw EngineError(
                QStringLiteral("Sessão \"%1\", não encontrada no arquivo \"%2\"").arg(secao, m_nome));

        Endereco achado;
        // The version is written with two decimals, so 3 looks for a key ending in "_3.00".
        achado.url = m_ini.valor(secao, inicioChave + QString::number(versao, 'f', 2));
        if (!achado.url.isEmpty()) {
            achado.versao = versao;
            return ExigirHttps(achado, servico, secao);
        }
        // The highest listed version not above the requested one.
        int melhor = -1;
        // With 4.00 requested and keys for 1.00, 3.00 and 5.00, the scan rises from 100 to 300 and
        // passes over 500. A longer service name sharing the prefix drops out because the rest of
        // its key is not a number.
        for (const QString& chave : m_ini.chaves(secao)) {
            if (!chave.startsWith(inicioChave, Qt::CaseInsensitive))
                continue;
            bool ok = false;
            const double v = versaoDoTexto(chave.mid(inicioChave.size()), ok);
            const QString url = m_ini.valor(secao, chave);
            if (ok && !url.isEmpty() && centesimos(v) <= centesimos(versao) && centesimos(v) > melhor) {
                melhor = centesimos(v);
                achado = {url, v};
            }
        }
        if (!achado.url.isEmpty())
            return ExigirHttps(achado, servico, secao);
        // Here `versao` stays 0, which tells the caller that the address carries no version.
        achado.url = m_ini.valor(secao, servico);
        if (!achado.url.isEmpty())
            return ExigirHttps(achado, servico, secao);

        // Followed only when this section has no address of its own. The value replaces the whole
        // section name, so it must include the environment ending.
        const QString usar = m_ini.valor(secao, QStringLiteral("Usar"));
        if (usar.isEmpty())
            throw EngineError(
                QStringLiteral("URL para o serviço \"%1\" não encontrada na sessão \"%2\" no arquivo \"%3\"")
                    .arg(servico, secao, m_nome));
        secao = usar;
    }
}

// Returns the very object it was given; LerServicoDeParams copies it into its result before the
// local goes away.
const TabelaServicos::Endereco& TabelaServicos::ExigirHttps(const Endereco& endereco, const QString& servico,
                                                           const QString& secao) const
{
    if (enderecoDeServico(servico) && !endereco.url.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw EngineError(QStringLiteral("O endereço \"%1\" do serviço \"%2\" (sessão \"%3\", arquivo \"%4\") não usa "
                                         "HTTPS e foi recusado. Corrija a tabela de serviços: só endereços https:// "
                                         "são aceitos")
                              .arg(endereco.url, servico, secao, m_nome));
    return endereco;
}
