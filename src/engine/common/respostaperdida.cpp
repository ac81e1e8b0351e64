/*
 * Works out what became of a document whose send got no usable answer, from the files on disk and
 * the result of a consultation. CodigoArquivado searches earlier files by key and asks
 * ArquivoGuardaMais which of them holds a protocol; ExigirDigest turns down an authorisation given
 * to other content; the last two functions word the outcome for the user. The key is read by
 * position: 35 characters that identify the document, 8 of numeric code and a final one, 44 in
 * all.
 */
#include "engine/common/respostaperdida.h"

#include "engine/common/chavedfe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace RespostaPerdida {

// An empty envelope means the failure came before a request existed, so there is nothing the
// authority could have decided on.
bool FalhaNaTroca(const EngineError& erro, const TrocaWebService& troca)
{
    return erro.etapa() == EtapaErro::Envio && !troca.EnvelopeSoap.isEmpty();
}

bool ArquivoGuardaMais(const QString& arquivo, const QString& documento)
{
    // A file that is missing or cannot be opened gives false, the same as one with nothing to add.
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly)
        && !TDFeEngine::ProtocolosPerdidos(QString::fromUtf8(f.readAll()), documento).isEmpty();
}

int CodigoArquivado(const QString& pasta, const QString& chave, const QString& sufixo)
{
    if (!ChaveAcesso::Valida(chave))
        return 0;
    int codigo = 0;
    const QDir dir(pasta);
    // The wildcard stands for the 9 characters that may differ between attempts, the numeric code
    // and the last digit.
    for (const QString& nome : dir.entryList({chave.left(35) + u'*' + sufixo}, QDir::Files, QDir::Name)) {
        const QString anterior = nome.left(44);
        // The wildcard also matches longer or shorter names, so the length is checked: with an
        // 8-character suffix only names of 52 characters pass.
        if (nome.size() != 44 + sufixo.size() || !ChaveAcesso::Valida(anterior))
            continue;
        // Compared with an empty document, a protocol in the file is enough to settle the search
        // at once.
        if (ArquivoGuardaMais(dir.filePath(nome), {}))
            return anterior.mid(35, 8).toInt();
        // Without a protocol the first name is only a fallback; the loop goes on because a later
        // file may hold one.
        if (codigo == 0)
            codigo = anterior.mid(35, 8).toInt();
    }
    return codigo;
}

void ExigirDigest(TDFeEngine& motor, const QString& chave, const QString& digestAssinado, const QString& digVal,
                  const QString& nProt, const QString& resposta, const QString& arquivoAssinado)
{
    // An empty digVal counts as a mismatch, even against an empty signed digest.
    if (!digVal.isEmpty() && digVal.compare(digestAssinado, Qt::CaseInsensitive) == 0)
        return;
    const QString pasta = QFileInfo(arquivoAssinado).path();
    const QString arquivoResposta = QDir(pasta).filePath(chave + QStringLiteral("-sit.xml"));
    // Written before the throw because the message sends the user to this file.
    motor.Gravar(arquivoResposta, resposta);
    throw EngineError(
        QStringLiteral("A SEFAZ autorizou a chave %1 (protocolo %2), mas o digVal do protocolo (%3) não é o do "
                       "documento assinado (%4): o documento autorizado não é este.\nO documento assinado ficou em %5 "
                       "e a resposta da SEFAZ em %6. Não envie de novo: confira na SEFAZ o documento autorizado.")
            .arg(chave, nProt, digVal, digestAssinado, QDir::toNativeSeparators(arquivoAssinado),
                 QDir::toNativeSeparators(arquivoResposta)),
        {EtapaErro::Resposta, chave, {}});
}

QString Pendencia(const QString& chave, const Consulta& consulta, const QString& arquivoAssinado)
{
    const QString arquivo = QDir::toNativeSeparators(arquivoAssinado);
    // Tested first: after a failed consultation cStat is still 0 and says nothing about the
    // document.
    if (consulta.erro) {
        // The authority answered, but its answer cannot be taken: its own text says why.
        if (consulta.erro->etapa() == EtapaErro::Resposta)
            return consulta.erro->mensagem();
        return QStringLiteral("Não foi possível consultar a chave %1: %2\nO documento assinado ficou em %3. Consulte "
                              "a chave antes de enviar de novo: a SEFAZ pode tê-lo autorizado.")
            .arg(chave, consulta.erro->mensagem(), arquivo);
    }
    if (consulta.cStat == 101 || consulta.cStat == 151 || consulta.cStat == 155)
        return QStringLiteral("A chave %1 consta na SEFAZ como cancelada (%2 - %3); o documento processado ficou em %4.")
            .arg(chave, QString::number(consulta.cStat), consulta.xMotivo, arquivo);
    return QStringLiteral("A consulta da chave %1 não encontrou autorização (%2 - %3).\nO documento assinado ficou em "
                          "%4; corrija o que a SEFAZ apontar e envie de novo.")
        .arg(chave, QString::number(consulta.cStat), consulta.xMotivo, arquivo);
}

QString Recuperado(const QString& chave, const QString& arquivo)
{
    return QStringLiteral("Aviso: a resposta do envio não chegou ou apontou duplicidade; a consulta da chave %1 "
                          "trouxe a autorização, e o documento processado foi gravado em %2.")
        .arg(chave, QDir::toNativeSeparators(arquivo));
}

} // namespace RespostaPerdida
