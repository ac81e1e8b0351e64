#pragma once
// Just enough HTTP/1.1 for SOAP posts: one request per connection, the body
// by Content-Length (no chunked bodies), one answer, then the connection closes.

#include <QByteArray>
#include <QHash>

struct RequisicaoHttp {
    QByteArray metodo;
    QByteArray caminho;                       // without the query
    QHash<QByteArray, QByteArray> cabecalhos; // names in lower case
    QByteArray corpo;
};

class LeitorHttp
{
public:
    static constexpr qsizetype MaxCabecalhos = 32 * 1024;
    static constexpr qsizetype MaxCorpo = 4 * 1024 * 1024;

    enum class Estado { Incompleto, Completo, Erro };

    // Takes the bytes received so far; Completo once the headers and the
    // whole body are in, Erro (see codigoErro) as soon as the request cannot
    // be served. Later calls keep the final state.
    Estado Receber(const QByteArray& dados);

    const RequisicaoHttp& requisicao() const { return m_requisicao; }
    int codigoErro() const { return m_codigoErro; }

private:
    Estado lerCabecalhos(qsizetype fim);
    Estado erro(int codigo);

    Estado m_estado = Estado::Incompleto;
    QByteArray m_buffer;
    bool m_temCabecalhos = false;
    qsizetype m_inicioCorpo = 0;
    qsizetype m_tamanhoCorpo = 0;
    RequisicaoHttp m_requisicao;
    int m_codigoErro = 0;
};

// Complete answer: status line, Content-Type, Content-Length, Connection: close.
QByteArray RespostaHttp(int status, const QByteArray& corpo);
