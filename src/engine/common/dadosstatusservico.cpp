#include "engine/common/dadosstatusservico.h"

#include "engine/common/dfetipos.h"
#include "engine/common/dfewebservice.h"
#include "engine/common/leitorxml.h"

#include <stdexcept>

void DadosStatusServico::LerStatus(const QString& xml, const QString& raiz)
{
    LimparStatus();
    if (xml.trimmed().isEmpty())
        return;
    const LeitorXml leitor(xml);
    if (!leitor.ok())
        throw std::runtime_error(("Resposta inválida" + leitor.Erro()).toStdString());
    versao = LeitorXml::Atributo(leitor.Elemento(raiz), QStringLiteral("versao"));
    tpAmb = leitor.Inteiro(QStringLiteral("tpAmb"));
    verAplic = leitor.Texto(QStringLiteral("verAplic"));
    cStat = leitor.Inteiro(QStringLiteral("cStat"));
    xMotivo = leitor.Texto(QStringLiteral("xMotivo"));
    cUF = leitor.Inteiro(QStringLiteral("cUF"));
    dhRecbto = QDateTime::fromString(leitor.Texto(QStringLiteral("dhRecbto")), Qt::ISODate);
    TMed = leitor.Inteiro(QStringLiteral("tMed"));
    dhRetorno = QDateTime::fromString(leitor.Texto(QStringLiteral("dhRetorno")), Qt::ISODate);
    xObs = leitor.Texto(QStringLiteral("xObs"));
}

QString DadosStatusServico::ResumoStatus() const
{
    return TDFeWebService::FormatarResumo(
        QStringLiteral("Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\n"
                       "Status Descrição: %s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\nRetorno: %s\r\n"
                       "Observação: %s\r\n"),
        {versao, tpAmb ? QString::number(tpAmb) : QString(), verAplic, QString::number(cStat), xMotivo,
         DFe::CodigoParaUF(cUF), TDFeWebService::DataHoraResumo(dhRecbto), QString::number(TMed),
         TDFeWebService::DataHoraResumo(dhRetorno), xObs});
}
