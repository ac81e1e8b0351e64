/*
 * Drives the Firebird service manager through the C API to back up and restore databases, and
 * drops a database through a direct attachment. Backup and Restaura each fill a Parametros buffer
 * and pass it to executa, which attaches, starts the action and reads its output line by line on
 * the calling thread until it ends. Failures leave as DataError with the text of the status
 * vector. No state is kept between calls.
 */
#include "backup/servicobanco.h"

#include "data/dataerror.h"

#include <ibase.h>

#include <QStringList>

namespace {

// Parameter buffer of the service calls: a tag followed by its value, the
// lengths little-endian.
class Parametros
{
public:
    // Action buffers begin with the action's own tag and the database buffer with its version
    // byte; attaching to the service takes the pair below.
    explicit Parametros(char inicio) { m_bytes.append(inicio); }
    Parametros(char versao, char atual) { m_bytes.append(versao).append(atual); }

    // Attach parameters carry one length byte, action parameters two.
    void texto1(char tag, const QByteArray& valor)
    {
        // The length has to fit in one byte, so a longer value is cut to 255 bytes.
        const QByteArray cabe = valor.left(255);
        m_bytes.append(tag).append(char(cabe.size())).append(cabe);
    }
    void texto2(char tag, const QByteArray& valor)
    {
        // Low byte first: a value of 300 bytes (0x012C) is preceded by 0x2C and 0x01.
        m_bytes.append(tag).append(char(valor.size() & 0xff)).append(char((valor.size() >> 8) & 0xff)).append(valor);
    }
    void inteiro(char tag, quint32 valor)
    {
        m_bytes.append(tag);
        // Four bytes, lowest first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((valor >> (8 * i)) & 0xff));
    }
    void marca(char tag) { m_bytes.append(tag); }

    // The pointer belongs to the buffer: it ends with the object and may change with the next
    // append.
    const char* dados() const { return m_bytes.constData(); }
    unsigned short tamanho() const { return static_cast<unsigned short>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// fb_interpret writes one message per call, moves p forward and returns 0 at the end. Only the
// local pointer moves, so the caller's vector can be read again.
QString motivo(const ISC_STATUS* status)
{
    QStringList partes;
    char texto[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(texto, sizeof texto, &p) > 0)
        partes << QString::fromLocal8Bit(texto);
    return partes.join(QStringLiteral(" - "));
}

QByteArray nomeArquivo(const QString& caminho)
{
    // The names this program builds are ASCII; a folder's accents go as
    // UTF-8, the file-name encoding of the systems the program runs on.
    return caminho.toUtf8();
}

// Attaches, starts `acao`, hands every output line on until the service
// says it is done, and detaches whatever happened.
void executa(const ConexaoBanco& conexao, const Parametros& acao, const ServicoBanco::Linha& linha, const QString& oque)
{
    ISC_STATUS_ARRAY status {};
    isc_svc_handle servico = 0;
    const QByteArray nome = ServicoBanco::Gerenciador(conexao.servidor).toUtf8();

    Parametros anexo(isc_spb_version, isc_spb_current_version);
    anexo.texto1(isc_spb_user_name, conexao.usuario.toUtf8());
    if (!conexao.senha.isEmpty())
        anexo.texto1(isc_spb_password, conexao.senha.toUtf8());

    // Reads status when it is called, so it must be used straight after the failed call, before
    // another one overwrites the vector.
    auto erro = [&](const QString& etapa) {
        return DataError(QStringLiteral("%1 do banco de dados \"%2\" falhou (%3): %4")
                             .arg(oque, conexao.nomeBanco(), etapa, motivo(status)));
    };

    if (isc_service_attach(status, static_cast<unsigned short>(nome.size()), nome.constData(), &servico,
                           anexo.tamanho(), anexo.dados()))
        throw erro(QStringLiteral("conexão ao gerenciador de serviços \"%1\"").arg(QString::fromUtf8(nome)));

    // Declared after the attach, so from here on every exit, thrown or normal, detaches. It uses
    // its own status vector to leave the one of the failure intact.
    struct Desanexa {
        isc_svc_handle& s;
        ~Desanexa()
        {
            ISC_STATUS_ARRAY st {};
            if (s)
                isc_service_detach(st, &s);
        }
    } desanexa { servico };

    // Only starts the work; the loop below follows it to its end, and leaving earlier would detach
    // from a running service.
    if (isc_service_start(status, &servico, nullptr, acao.tamanho(), const_cast<char*>(acao.dados())))
        throw erro(QStringLiteral("início do serviço"));

    const char pedido[] = { isc_info_svc_line };
    char resposta[4096];
    // Every call returns one line; an empty line is the end of the output.
    // The service's own failure comes back as the status of a query.
    for (;;) {
        if (isc_service_query(status, &servico, nullptr, 0, nullptr, sizeof pedido, pedido, sizeof resposta, resposta))
            throw erro(QStringLiteral("execução"));
        const char* p = resposta;
        if (*p++ != isc_info_svc_line)
            break;
        // The casts matter where char is signed: a length byte of 0xC8 must count as 200, not as a
        // negative number.
        const int tamanho = static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8);
        if (tamanho <= 0)
            break;
        // Three bytes of the reply are the tag and the length, which leaves 4093 for text; the
        // limit keeps the read inside the buffer.
        const int disponivel = int(sizeof resposta) - 3;
        const QString texto = QString::fromUtf8(p + 2, std::min(tamanho, disponivel));
        // Called on the thread that runs executa, so a callback that updates a window has to pass
        // the line on to the GUI thread.
        if (linha)
            linha(texto);
    }
}

} // namespace

namespace ServicoBanco {

QString Gerenciador(const QString& servidor)
{
    const QString host = servidor.trimmed();
    return host.isEmpty() ? QStringLiteral("service_mgr") : host + QStringLiteral(":service_mgr");
}

void Backup(const ConexaoBanco& conexao, const QString& arquivoBackup, const Linha& linha)
{
    Parametros acao(isc_action_svc_backup);
    // Only the path goes here; the server is already chosen by the service manager's name in
    // executa.
    acao.texto2(isc_spb_dbname, nomeArquivo(conexao.caminhoBanco.trimmed()));
    acao.texto2(isc_spb_bkp_file, nomeArquivo(arquivoBackup));
    acao.marca(isc_spb_verbose);
    acao.inteiro(isc_spb_options, isc_spb_bkp_no_garbage_collect);
    executa(conexao, acao, linha, QStringLiteral("O backup"));
}

void Restaura(const ConexaoBanco& conexao, const QString& arquivoBackup, const Linha& linha)
{
    Parametros acao(isc_action_svc_restore);
    acao.texto2(isc_spb_bkp_file, nomeArquivo(arquivoBackup));
    acao.texto2(isc_spb_dbname, nomeArquivo(conexao.caminhoBanco.trimmed()));
    acao.marca(isc_spb_verbose);
    // Both flags travel in one value, so the same call serves the real database, which exists, and
    // the scratch one, which normally does not.
    acao.inteiro(isc_spb_options, isc_spb_res_replace | isc_spb_res_create);
    executa(conexao, acao, linha, QStringLiteral("A restauração"));
}

ConexaoBanco BancoDeVerificacao(const ConexaoBanco& conexao)
{
    ConexaoBanco verificacao = conexao;
    // Trimmed first so that the suffix joins the name itself: "/db/x.fdb " becomes
    // "/db/x.fdb.restauracao". Server and login stay the same.
    verificacao.caminhoBanco = conexao.caminhoBanco.trimmed() + QStringLiteral(".restauracao");
    return verificacao;
}

void Apaga(const ConexaoBanco& conexao)
{
    Parametros dpb(isc_dpb_version1);
    dpb.texto1(isc_dpb_user_name, conexao.usuario.toUtf8());
    if (!conexao.senha.isEmpty())
        dpb.texto1(isc_dpb_password, conexao.senha.toUtf8());
    const QByteArray nome = conexao.nomeBanco().toUtf8();
    ISC_STATUS_ARRAY status {};
    isc_db_handle banco = 0;
    // A database can be dropped only through an attachment, so the drop is tried only if the
    // attach worked.
    if (isc_attach_database(status, static_cast<short>(nome.size()), nome.constData(), &banco,
                            static_cast<short>(dpb.tamanho()), dpb.dados())
        || isc_drop_database(status, &banco)) {
        // The reason is taken before the cleanup. If the drop failed, the handle is still set and
        // has to be detached; if the attach failed, there is nothing to release.
        const QString causa = motivo(status);
        if (banco) {
            ISC_STATUS_ARRAY st {};
            isc_detach_database(st, &banco);
        }
        throw DataError(
            QStringLiteral("O banco de dados \"%1\" não pôde ser apagado: %2").arg(conexao.nomeBanco(), causa));
    }
}

} // namespace ServicoBanco
