#pragma once
// Events on an issued MDF-e (cancellation, closing, driver inclusion and the
// other published types) and the writer of their request.

#include "engine/mdfe/mdfe.h"
#include "engine/mdfe/mdfexmlwriter.h"
#include "engine/common/tabelaenum.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Scoped: the CT-e event types use some of the same names.
enum class TTipoEventoMDFe {
    teCancelamento,
    teEncerramento,
    teInclusaoCondutor,
    teInclusaoDFe,
    tePagamentoOperacao,
    teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe
};

OBRANTEL_TABELA_ENUM(TTipoEventoMDFe,
                     {TTipoEventoMDFe::teCancelamento, "110111"},
                     {TTipoEventoMDFe::teEncerramento, "110112"},
                     {TTipoEventoMDFe::teInclusaoCondutor, "110114"},
                     {TTipoEventoMDFe::teInclusaoDFe, "110115"},
                     {TTipoEventoMDFe::tePagamentoOperacao, "110116"},
                     {TTipoEventoMDFe::teConfirmaServMDFe, "110117"},
                     {TTipoEventoMDFe::teAlteracaoPagtoServMDFe, "110118"})

namespace EventoMDFe {

// descEvento written in the detail ("Cancelamento", "Encerramento", ...).
QString Descricao(TTipoEventoMDFe tipo);
// Local name of the detail element ("evCancMDFe", ...).
QString ElementoDetalhe(TTipoEventoMDFe tipo);
// Folder level of the processed event ("Cancelamento", "Encerramento", ...).
QString NomePasta(TTipoEventoMDFe tipo);
// "ID" + type code + key digits + sequence (2 digits).
QString MontarId(TTipoEventoMDFe tipo, const QString& chave, int nSeqEvento);

} // namespace EventoMDFe

// A document added to a manifest in transit.
struct TInfDocEventoMDFe {
    int cMunDescarga = 0;
    QString xMunDescarga;
    QString chNFe;
    bool operator==(const TInfDocEventoMDFe&) const = default;
};

struct TInfViagensMDFe {
    int qtdViagens = 0;
    int nroViagem = 0;
    bool operator==(const TInfViagensMDFe&) const = default;
};

// Details of every event type; each type writes only its own fields.
struct TDetEventoMDFe {
    QString descEvento; // as read; the writer writes the type's description
    QString nProt;      // the manifest's protocol; not in the driver inclusion
    // cancellation
    QString xJust;
    // closing
    QDate dtEnc;
    int cUF = 0;
    int cMun = 0;
    bool indEncPorTerceiro = false; // closed by someone other than the issuer
    // driver inclusion
    TCondutor condutor;
    // document inclusion
    int cMunCarrega = 0;
    QString xMunCarrega;
    TColecao<TInfDocEventoMDFe> infDoc;
    // payment of the operation (trips and payments) and its change (payments)
    TInfViagensMDFe infViagens;
    TColecao<TInfPag> infPag;
    bool operator==(const TDetEventoMDFe&) const = default;
};

struct TInfEventoMDFe {
    QString Id; // computed by the writer
    int cOrgao = 0; // 0: the state in the key
    TTipoAmbiente tpAmb = taHomologacao;
    QString CNPJ; // CNPJ or CPF; empty: the issuer in the key
    QString chMDFe;
    QDateTime dhEvento;
    TTipoEventoMDFe tpEvento = TTipoEventoMDFe::teCancelamento;
    int nSeqEvento = 0;
    double versaoEvento = 3.00;
    TDetEventoMDFe detEvento;
    bool operator==(const TInfEventoMDFe&) const = default;
};

// Result of one event, read from the answer, with the processed event's file
// name and XML once it was built.
struct TRetInfEventoMDFe {
    QString Id;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chMDFe;
    TTipoEventoMDFe tpEvento = TTipoEventoMDFe::teCancelamento;
    QString xEvento;
    int nSeqEvento = 0;
    QDateTime dhRegEvento;
    QString nProt;
    QString NomeArquivo;
    QString XML;
    bool operator==(const TRetInfEventoMDFe&) const = default;
};

struct TItemEventoMDFe {
    TInfEventoMDFe InfEvento;
    TSignature signature;
    TRetInfEventoMDFe RetInfEvento;
};

class TEventoMDFe
{
public:
    explicit TEventoMDFe(const OpcoesXmlMDFe& opcoes = {});

    int idLote = 0;
    double Versao = 3.00;
    TColecao<TItemEventoMDFe> Evento;

    void SetOpcoes(const OpcoesXmlMDFe& opcoes) { m_opcoes = opcoes; }

    // Writes the first event of the list (the service takes one per request),
    // refreshing its Id; true when no alert was raised.
    bool GerarXML();
    QString Xml() const { return m_xml; }
    QStringList ListaDeAlertas() const { return m_alertas; }

private:
    OpcoesXmlMDFe m_opcoes;
    QString m_xml;
    QStringList m_alertas;
};
