#include "tools/sefaz-sim/tabelaservicos.h"

#include "tools/sefaz-sim/enderecos.h"

namespace {

const char* const Ambientes[] = {"P", "H"};

QString secao(const QString& prefixo, const QString& autorizador, const QString& ambiente)
{
    return prefixo + u'_' + autorizador + u'_' + ambiente;
}

QString cabecalho(const QString& tabela)
{
    return QStringLiteral("; %1 do simulador da SEFAZ (sefaz-sim): todos os serviços apontam para ele.\n"
                          "; Reescrita a cada início do simulador.\n")
        .arg(tabela);
}

} // namespace

const QStringList& ServicosCTe()
{
    static const QStringList nomes{
        QStringLiteral("CTeRecepcao"),          QStringLiteral("CTeRetRecepcao"),
        QStringLiteral("CTeCancelamento"),      QStringLiteral("CTeInutilizacao"),
        QStringLiteral("CTeConsultaProtocolo"), QStringLiteral("CTeStatusServico"),
        QStringLiteral("CTeConsultaCadastro"),  QStringLiteral("RecepcaoEvento"),
        QStringLiteral("RecepcaoEventoAN"),     QStringLiteral("CTeDistribuicaoDFe"),
        QStringLiteral("CTeRecepcaoOS"),        QStringLiteral("CTeRecepcaoSinc"),
        QStringLiteral("CTeRecepcaoGTVe"),      QStringLiteral("CTeRecepcaoSimp"),
    };
    return nomes;
}

const QStringList& ServicosMDFe()
{
    static const QStringList nomes{
        QStringLiteral("MDFeStatusServico"), QStringLiteral("MDFeRecepcaoSinc"), QStringLiteral("MDFeRecepcao"),
        QStringLiteral("MDFeRetRecepcao"),   QStringLiteral("MDFeConsulta"),     QStringLiteral("MDFeRecepcaoEvento"),
        QStringLiteral("MDFeConsNaoEnc"),
    };
    return nomes;
}

QString TabelaCTe(const QString& base)
{
    QString ini = cabecalho(QStringLiteral("CTeServicos"));
    for (const QString& autorizador : Autorizadores()) {
        for (const char* amb : Ambientes) {
            const QString ambiente = QString::fromLatin1(amb);
            ini += QStringLiteral("\n[%1]\n").arg(secao(QStringLiteral("CTe"), autorizador, ambiente));
            for (const QString& versao : {QStringLiteral("3.00"), QStringLiteral("4.00")})
                for (const QString& servico : ServicosCTe())
                    ini += QStringLiteral("%1_%2=%3%4\n")
                               .arg(servico, versao, base,
                                    MontarCaminho({QStringLiteral("cte"), versao, servico, ambiente, autorizador}));
            ini += QStringLiteral("URL-QRCode=%1/qrcode/cte\nURL-ConsultaCTe=%1/consulta/cte\n").arg(base);
            for (const QString& prefixo : {QStringLiteral("CTeOS"), QStringLiteral("GTVe"), QStringLiteral("CTeSimp")})
                ini += QStringLiteral("\n[%1]\nUsar=%2\n")
                           .arg(secao(prefixo, autorizador, ambiente),
                                secao(QStringLiteral("CTe"), autorizador, ambiente));
        }
    }
    return ini;
}

QString TabelaMDFe(const QString& base)
{
    QString ini = cabecalho(QStringLiteral("MDFeServicos"));
    const QString svrs = QStringLiteral("SVRS");
    for (const char* amb : Ambientes) {
        const QString ambiente = QString::fromLatin1(amb);
        ini += QStringLiteral("\n[%1]\n").arg(secao(QStringLiteral("MDFe"), svrs, ambiente));
        for (const QString& servico : ServicosMDFe())
            ini += QStringLiteral("%1_3.00=%2%3\n")
                       .arg(servico, base,
                            MontarCaminho({QStringLiteral("mdfe"), QStringLiteral("3.00"), servico, ambiente, svrs}));
        ini += QStringLiteral("URL-QRCode=%1/qrcode/mdfe\nURL-ConsultaMDFe=%1/consulta/mdfe\n").arg(base);
        for (const QString& autorizador : Autorizadores())
            if (autorizador != svrs)
                ini += QStringLiteral("\n[%1]\nUsar=%2\n")
                           .arg(secao(QStringLiteral("MDFe"), autorizador, ambiente),
                                secao(QStringLiteral("MDFe"), svrs, ambiente));
    }
    return ini;
}
