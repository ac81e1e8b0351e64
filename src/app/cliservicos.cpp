// obrantel-cli commands that talk to the tax authority's web services.

#include "cli.h"

#include "cteengine.h"
#include "ctewebservices.h"
#include "dfetipos.h"
#include "engineerror.h"
#include "mdfeengine.h"
#include "mdfewebservices.h"

#include <QFile>
#include <QHash>

#include <memory>

namespace {

// `--opção valor` pairs; an error text when the usage is wrong.
QString lerOpcoes(const QStringList& args, const QStringList& aceitas, QHash<QString, QString>& opcoes)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--senha"))
            return QStringLiteral("A senha não é aceita na linha de comando: use --senha-arquivo ou "
                                  "OBRANTEL_SENHA_PFX.");
        if (!aceitas.contains(a))
            return QStringLiteral("Opção desconhecida: %1").arg(a);
        if (i + 1 >= args.size())
            return QStringLiteral("A opção %1 precisa de um valor.").arg(a);
        opcoes.insert(a, args.at(++i));
    }
    return {};
}

int usoIncorreto(QTextStream& erros, const QString& motivo)
{
    erros << motivo << "\n(obrantel-cli sem argumentos mostra o uso)\n";
    return SaidaUsoIncorreto;
}

// The settings every web-service command shares: certificate, state,
// environment, service table, extra CA and schema folder.
QString configurar(TDFeEngine& motor, const QHash<QString, QString>& o, bool mdfe, QTextStream& erros)
{
    const QString uf = o.value(QStringLiteral("--uf")).toUpper();
    if (DFe::UFParaCodigo(uf) == 0)
        return QStringLiteral("Informe --uf com a sigla de um estado (SP, RS, ...).");
    const QString ambiente = o.value(QStringLiteral("--ambiente"));
    if (ambiente != QLatin1String("1") && ambiente != QLatin1String("2"))
        return QStringLiteral("Informe --ambiente 1 (produção) ou 2 (homologação).");
    const QString pfx = o.value(QStringLiteral("--pfx"));
    if (pfx.isEmpty())
        return QStringLiteral("Informe --pfx ARQ.pfx.");
    const QString servicos = o.value(QStringLiteral("--servicos"));
    if (!servicos.isEmpty() && !QFile::exists(servicos))
        return QStringLiteral("Tabela de serviços não encontrada: %1").arg(servicos);

    QString senha;
    if (!SenhaPfx(o.value(QStringLiteral("--senha-arquivo")), senha, erros))
        return QStringLiteral("Não foi possível ler a senha do certificado.");

    TConfiguracoes& c = motor.Configuracoes();
    // PFX files through the certificate-store part, libxml2 for XML.
    c.Geral().setSSLLib(libWinCrypt);
    c.Certificados().setArquivoPFX(pfx);
    c.Certificados().setSenha(senha);
    c.WebServices().setUF(uf);
    c.WebServices().setAmbiente(ambiente == QLatin1String("1") ? taProducao : taHomologacao);
    c.WebServices().setArquivoCA(o.value(QStringLiteral("--ca")));
    c.WebServices().setSalvar(false);
    c.Geral().setSalvar(false);
    c.Arquivos().setIniServicos(servicos);
    c.Arquivos().setPathSchemas(PastaSchemas(o.value(QStringLiteral("--schemas")), mdfe));
    return {};
}

} // namespace

int executaStatus(const QStringList& args, QTextStream& saida, QTextStream& erros)
{
    QHash<QString, QString> o;
    QString problema = lerOpcoes(args,
                                 {QStringLiteral("--modelo"), QStringLiteral("--uf"), QStringLiteral("--ambiente"),
                                  QStringLiteral("--pfx"), QStringLiteral("--senha-arquivo"),
                                  QStringLiteral("--servicos"), QStringLiteral("--ca"), QStringLiteral("--schemas"),
                                  QStringLiteral("--versao")},
                                 o);
    if (!problema.isEmpty())
        return usoIncorreto(erros, problema);
    const QString modelo = o.value(QStringLiteral("--modelo"));
    const QString versao = o.value(QStringLiteral("--versao"), QStringLiteral("3.00"));
    if (modelo != QLatin1String("cte") && modelo != QLatin1String("cteos") && modelo != QLatin1String("mdfe"))
        return usoIncorreto(erros, QStringLiteral("Informe --modelo cte, cteos ou mdfe."));
    if (versao != QLatin1String("3.00") && (versao != QLatin1String("4.00") || modelo == QLatin1String("mdfe")))
        return usoIncorreto(erros, QStringLiteral("Versão de layout não suportada: %1").arg(versao));

    const bool mdfe = modelo == QLatin1String("mdfe");
    std::unique_ptr<TDFeEngine> motor;
    if (mdfe) {
        motor = std::make_unique<TMDFeEngine>();
    } else {
        auto cte = std::make_unique<TCTeEngine>();
        cte->Configuracoes().Geral().setModeloDF(modelo == QLatin1String("cteos") ? moCTeOS : moCTe);
        cte->Configuracoes().Geral().setVersaoDF(versao == QLatin1String("4.00") ? ve400 : ve300);
        motor = std::move(cte);
    }
    problema = configurar(*motor, o, mdfe, erros);
    if (!problema.isEmpty())
        return usoIncorreto(erros, problema);
    // Warnings of the transport (an unverified server) go to standard error.
    motor->OnGerarLog = [&erros](const QString& mensagem, bool&) {
        if (mensagem.startsWith(QLatin1String("Aviso")))
            erros << mensagem << "\n";
    };

    try {
        bool ok = false;
        const DadosStatusServico* status = nullptr;
        if (mdfe) {
            auto& servico = static_cast<TMDFeEngine&>(*motor).WebServices().StatusServico();
            ok = servico.Executar();
            status = &servico;
        } else {
            auto& servico = static_cast<TCTeEngine&>(*motor).WebServices().StatusServico();
            ok = servico.Executar();
            status = &servico;
        }
        saida << "cStat: " << status->cStat << "\n"
              << "xMotivo: " << status->xMotivo << "\n";
        return ok ? SaidaOk : SaidaRecusada;
    } catch (const EngineError& e) {
        erros << e.mensagem() << "\n";
        return SaidaRecusada;
    }
}
