#include "tools/sefaz-sim/http.h"

#include <QList>

namespace {

const char* frase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    default:
        return "Status";
    }
}

} // namespace

LeitorHttp::Estado LeitorHttp::erro(int codigo)
{
    m_codigoErro = codigo;
    m_buffer.clear();
    return m_estado = Estado::Erro;
}

LeitorHttp::Estado LeitorHttp::Receber(const QByteArray& dados)
{
    if (m_estado != Estado::Incompleto)
        return m_estado;
    m_buffer += dados;
    if (!m_temCabecalhos) {
        const qsizetype fim = m_buffer.indexOf("\r\n\r\n");
        if (fim < 0)
            return m_buffer.size() > MaxCabecalhos ? erro(431) : m_estado;
        if (fim > MaxCabecalhos)
            return erro(431);
        if (lerCabecalhos(fim) != Estado::Incompleto)
            return m_estado;
    }
    if (m_buffer.size() - m_inicioCorpo < m_tamanhoCorpo)
        return m_estado;
    // Anything after the declared body is ignored: one request per connection.
    m_requisicao.corpo = m_buffer.mid(m_inicioCorpo, m_tamanhoCorpo);
    m_buffer.clear();
    return m_estado = Estado::Completo;
}

LeitorHttp::Estado LeitorHttp::lerCabecalhos(qsizetype fim)
{
    m_temCabecalhos = true;
    m_inicioCorpo = fim + 4;
    const QList<QByteArray> linhas = m_buffer.left(fim).split('\n');
    const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
    if (inicio.size() != 3 || !inicio[2].startsWith("HTTP/1.") || !inicio[1].startsWith('/'))
        return erro(400);
    m_requisicao.metodo = inicio[0];
    const qsizetype consulta = inicio[1].indexOf('?');
    m_requisicao.caminho = consulta < 0 ? inicio[1] : inicio[1].left(consulta);

    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QByteArray linha = linhas[i].trimmed();
        const qsizetype doisPontos = linha.indexOf(':');
        if (doisPontos <= 0)
            return erro(400);
        const QByteArray nome = linha.left(doisPontos).trimmed().toLower();
        const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
        if (m_requisicao.cabecalhos.contains(nome) && nome == "content-length"
            && m_requisicao.cabecalhos.value(nome) != valor)
            return erro(400);
        m_requisicao.cabecalhos.insert(nome, valor);
    }

    if (m_requisicao.cabecalhos.contains("transfer-encoding"))
        return erro(501);
    const QByteArray comprimento = m_requisicao.cabecalhos.value("content-length");
    if (comprimento.isEmpty())
        return m_requisicao.metodo == "POST" ? erro(411) : m_estado;
    bool ok = false;
    const qlonglong tamanho = comprimento.toLongLong(&ok);
    if (!ok || tamanho < 0)
        return erro(400);
    if (tamanho > MaxCorpo)
        return erro(413);
    m_tamanhoCorpo = static_cast<qsizetype>(tamanho);
    return m_estado;
}

QByteArray RespostaHttp(int status, const QByteArray& corpo)
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + frase(status)
           + "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}
