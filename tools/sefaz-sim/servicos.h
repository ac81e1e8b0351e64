#pragma once
// The services the simulator answers, and the dispatcher: it finds the
// service by the request's path, reads the envelope, makes the checks every
// tax authority service makes before its own work, hands the request to the
// service's handler and wraps the answer.

#include "tools/sefaz-sim/enderecos.h"
#include "tools/sefaz-sim/http.h"
#include "tools/sefaz-sim/rejeicoes.h"
#include "tools/sefaz-sim/soap.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

class BaseDocumentos;
class EstadoSimulador;
struct DescricaoServico;

// A request that reached its service.
struct Pedido {
    const DescricaoServico* servico = nullptr;
    Endereco endereco;
    NoXml dados = nullptr; // the data message (consStatServCte, ...) when there is one
    DocXml dadosDescompactados; // holds `dados` when the message came compressed
    QString tpAmb;         // of the data message
    QString cUF;           // of the SOAP header, or of the data message when the layout has no header
    QDateTime recebimento;
    const EstadoSimulador* estado = nullptr;
    QString pastaSchemas;
    QString caClientes;  // the CA the signatures must chain to
    QString cnpjCliente; // of the client certificate
    int processando = 0; // "processando N": the lot answers 105 to its next N queries
    QString complemento; // answer content the service composed (protocols, receipt...)
    QString nProt;       // protocol the service gave, for the Id of its answer
};

struct DescricaoServico {
    const char* familia;          // "cte", "mdfe"
    const char* versao;           // "3.00"
    const char* nome;             // name in the service table
    const char* namespaceServico; // of the header and body elements
    const char* acao;             // the SOAP action is namespaceServico + "/" + acao
    const char* cabecalho;        // "cteCabecMsg", "mdfeCabecMsg"; "" when the layout has none
    const char* elementoDados;    // "cteDadosMsg", "mdfeDadosMsg"
    const char* resultado;        // element of the answer body
    const char* namespaceDados;   // of the data message and of the answer document
    const char* raizDados; // root of the data message (its schema: SchemasSim)
    const char* raizRetorno;      // root of the answer document
    // The service's own work on a request that passed the common checks; it
    // may leave content for its answer in `complemento`.
    Situacao (*processar)(Pedido&);
    // The answer document, for an accepted request or a rejected one.
    QString (*retorno)(const Pedido&, const Situacao&, bool aceito);
    // The data message comes as the text gzip-compressed and Base64-encoded.
    bool compactado;
    // The header may be left out (the state then comes from the message).
    bool cabecalhoOpcional;
};

// The service at that family, version and table name; null when the
// simulator does not answer it.
const DescricaoServico* ProcurarServico(const QString& familia, const QString& versao, const QString& nome);

// Answer fields every service fills the same way.
QString AmbienteDaResposta(const Pedido& p);    // the endpoint's environment, else the request's
QString UFDaResposta(const Pedido& p);          // the request's state when served, else the authority's own
QString DataHoraSefaz(const QDateTime& quando); // AAAA-MM-DDThh:mm:ss-03:00
QString VersaoAplicativo();

// The code's text in the family of the service asked.
Situacao SituacaoDoServico(const Pedido& p, int codigo, const QString& complemento = {});

// Pieces the document services share.
QString Elemento(const char* nome, const QString& texto); // <nome>texto</nome>, escaped
QString AbreRetorno(const Pedido& p);                     // root of the answer with namespace and versao
QString FechaRetorno(const Pedido& p);
QString SemDeclaracao(const QString& xml);
// Trimmed text down a path of child names.
QString TextoEm(NoXml no, const char* caminho, const char* ns);
// tpAmb, cUF, verAplic, cStat, xMotivo: the head of the answers that take that order.
QString CabecalhoUFPrimeiro(const Pedido& p, const Situacao& s);
// The issuer's CNPJ root is the client certificate's.
bool MesmaRaizCNPJ(const Pedido& p, const QString& cnpj);
// Schema (the document's and its modal's, or the event's and its detail's)
// and signature, as the authority checks them before reading the content;
// `codigoSchema` is the code for a schema failure.
std::optional<Situacao> ConferirForma(const Pedido& p, const QString& xml, const char* elementoAssinado,
                                      int codigoSchema);
// The authorisation protocol of a document: prot<sigla> with ch<sigla>, its
// Id <sigla><nProt> when there is a protocol number ("CTe", "MDFe").
QString Protocolo(const Pedido& p, const char* sigla, const QString& chave, const Situacao& s, const QString& nProt,
                  const QString& digVal);
// Answer documents several services share: the head in the order tpAmb,
// cUF, verAplic, cStat, xMotivo; the head in the order tpAmb, verAplic,
// cStat, xMotivo, cUF; the event answer. Then the service's `complemento`.
QString RetornoUFPrimeiro(const Pedido& p, const Situacao& situacao, bool aceito);
QString RetornoUFAposMotivo(const Pedido& p, const Situacao& situacao, bool aceito);
QString RetornoEvento(const Pedido& p, const Situacao& situacao, bool aceito);
// What a document's key repeats, read from its ide and emit groups; the
// number and numeric code fields are "nCT"/"cCT", "nMDF"/"cMDF".
struct Identificacao {
    QString cUF;
    QString cnpj;
    int mod = 0;
    int serie = 0;
    int numero = 0;
    bool confereComChave = false; // the key is built from these fields, dhEmi, tpEmis and the code
};
Identificacao LerIdentificacao(NoXml inf, const char* ns, const char* campoNumero, const char* campoCodigo,
                               const QString& chave);
// Events kept with their document under "eventos": tpEvento, nSeqEvento,
// nProt and the processed event under the name of its root.
// Each type's sequence only grows: a number at or below one registered is a repeat.
bool EventoRepetido(const QJsonObject& documento, const QString& tpEvento, int nSeq);
// Registers the event `p` carries (`xmlEvento`, signed) on `documento`: a
// protocol in p.nProt, the registration (`registro`, then nProt) added to
// p.complemento, the processed event (root `raizProcessado`) kept. 135.
Situacao RegistrarEvento(Pedido& p, BaseDocumentos& base, QJsonObject& documento, const QString& xmlEvento,
                         const char* raizProcessado, const QString& registro);
// The DigestValue of the document's signature.
QString DigestDoDocumento(NoXml documento);

struct Resposta {
    int status = 200;
    QByteArray corpo;
    QString servico; // for the request log
    QString versao;
    QString resultado; // the cStat answered, or "FALHA " + the fault text
};

class Despachante
{
public:
    Despachante(const EstadoSimulador& estado, const QString& pastaSchemas, const QString& caClientes);

    // `forcada`, when set, replaces the code and text the service would answer;
    // `cnpjCliente` is the CNPJ of the client certificate; `processando` the
    // count of a "processando N" fault (0 without one).
    Resposta Atender(const RequisicaoHttp& requisicao, const std::optional<Situacao>& forcada,
                     const QString& cnpjCliente = {}, int processando = 0) const;

private:
    std::optional<Situacao> verificar(const EnvelopeLido& envelope, NoXml elementoDados, Pedido& p) const;
    Resposta falha(Resposta r, int status, bool doCliente, const QString& motivo) const;

    const EstadoSimulador& m_estado;
    QString m_pastaSchemas;
    QString m_caClientes;
};

// The text of the fault for services the simulator does not answer yet.
QString ServicoIndisponivel();
