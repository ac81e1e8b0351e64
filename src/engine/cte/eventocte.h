#pragma once
// Events on an issued CT-e (correction letter, cancellation and the published
// types the program receives or may send) and the writer of their request.

#include "common/decimal.h"
#include "engine/cte/cte.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/cte/pcnconversao.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

enum TTipoEvento {
    teCCe,
    teCancelamento,
    teEPEC,
    teMultiModal,
    tePrestDesacordo,
    teGTV,
    teComprEntrega,
    teCancComprEntrega,
    teCancPrestDesacordo,
    teInsucessoEntregaCTe,
    teCancInsucessoEntregaCTe
};

template <>
struct TabelaEnum<TTipoEvento> {
    static constexpr std::pair<TTipoEvento, const char*> itens[] = {
        {teCCe, "110110"},
        {teCancelamento, "110111"},
        {teEPEC, "110113"},
        {teMultiModal, "110160"},
        {tePrestDesacordo, "610110"},
        {teGTV, "110170"},
        {teComprEntrega, "110180"},
        {teCancComprEntrega, "110181"},
        {teCancPrestDesacordo, "610111"},
        {teInsucessoEntregaCTe, "110190"},
        {teCancInsucessoEntregaCTe, "110191"}};
};

namespace EventoCTe {

// descEvento written in the detail ("Carta de Correcao", "Cancelamento", ...).
QString Descricao(TTipoEvento tipo);
// Local name of the detail element and of its schema ("evCCeCTe", ...).
QString ElementoDetalhe(TTipoEvento tipo);
// Title printed on the event report; "" for the types that have none.
QString TituloImpressao(TTipoEvento tipo);

// The conditions of use of the correction letter, fixed by the layout.
QString CondicaoDeUso();

// "ID" + type code + key digits + sequence (2 digits, 3 from layout 4.00).
QString MontarId(TTipoEvento tipo, const QString& chave, int nSeqEvento, TVersaoCTe versao = ve300);

} // namespace EventoCTe

// Holds the fixed conditions-of-use text whatever is assigned to it.
struct TCondUso {
    TCondUso& operator=(const QString&) { return *this; }
    operator QString() const { return EventoCTe::CondicaoDeUso(); }
    bool operator==(const TCondUso&) const = default;
};

struct TInfCorrecao {
    QString grupoAlterado;
    QString campoAlterado;
    QString valorAlterado;
    int nroItemAlterado = 0; // 0: not written
    bool operator==(const TInfCorrecao&) const = default;
};

// Taker of an EPEC.
struct TEPECToma4 {
    TpcteTomador toma = tmRemetente;
    QString UF;
    QString CNPJCPF;
    QString IE;
    bool operator==(const TEPECToma4&) const = default;
};

struct TInfEspecieGTV {
    int tpEspecie = 1; // 1 notes, 2 coins, 3 other value, 4 gold
    Decimal vEspecie;
    bool operator==(const TInfEspecieGTV&) const = default;
};

struct TParteGTV {
    QString CNPJCPF;
    QString IE;
    QString UF;
    QString xNome;
    bool operator==(const TParteGTV&) const = default;
};

struct TInfGTV {
    QString nDoc;
    QString id;
    QString serie;
    QString subserie;
    QDate dEmi;
    QString nDV;
    Decimal qCarga;
    TColecao<TInfEspecieGTV> infEspecie;
    TParteGTV rem;
    TParteGTV dest;
    QString placa;
    QString UF;
    QString RNTRC;
    bool operator==(const TInfGTV&) const = default;
};

struct TInfEntrega {
    QString chNFe;
    bool operator==(const TInfEntrega&) const = default;
};

// Details of every event type; each type writes only its own fields.
struct TDetEvento {
    QString descEvento; // as read; the writer writes the type's description
    // correction letter
    TColecao<TInfCorrecao> infCorrecao;
    TCondUso xCondUso;
    // cancellation, proof of delivery, delivery failure and their cancellations
    QString nProt;
    QString xJust;
    // EPEC
    Decimal vICMS;
    Decimal vICMSST;
    Decimal vTPrest;
    Decimal vCarga;
    TEPECToma4 toma4;
    TpcteModal modal = mdRodoviario;
    QString UFIni;
    QString UFFim;
    QDateTime dhEmi;
    // multimodal registration
    QString xRegistro;
    QString nDoc; // also the receiver's document of the proof of delivery
    // service disagreement and its cancellation
    QString xObs;
    QString nProtEvPrestDes;
    // GTV information
    TColecao<TInfGTV> infGTV;
    // proof of delivery and its cancellation
    QDateTime dhEntrega;
    QString xNome;
    QString latitude;
    QString longitude;
    QString hashEntrega;
    QDateTime dhHashEntrega;
    TColecao<TInfEntrega> infEntrega;
    QString nProtCE;
    // delivery failure and its cancellation
    QDateTime dhTentativaEntrega;
    int nTentativa = 0;
    int tpMotivo = 0;
    QString xJustMotivo;
    QString hashTentativaEntrega;
    QDateTime dhHashTentativaEntrega;
    QString nProtIE;
    bool operator==(const TDetEvento&) const = default;
};

struct TInfEvento {
    QString Id; // computed by the writer
    int cOrgao = 0; // 0: the state in the key
    TTipoAmbiente tpAmb = taHomologacao;
    QString CNPJ; // CNPJ or CPF; empty: the issuer in the key
    QString chCTe;
    QDateTime dhEvento;
    TTipoEvento tpEvento = teCCe;
    int nSeqEvento = 0;
    double versaoEvento = 3.00;
    TDetEvento detEvento;
    QString DescEvento() const { return EventoCTe::Descricao(tpEvento); }
    bool operator==(const TInfEvento&) const = default;
};

// Result of one event, read from the answer; the file name and processed XML
// are kept by whoever stores them.
struct TRetInfEvento {
    QString Id;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chCTe;
    TTipoEvento tpEvento = teCCe;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    QDateTime dhRegEvento;
    QString nProt;
    QString NomeArquivo;
    QString XML;
    bool operator==(const TRetInfEvento&) const = default;
};

struct TItemEvento {
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
};

class TEventoCTe
{
public:
    explicit TEventoCTe(const OpcoesXmlCTe& opcoes = {});

    int idLote = 0;
    double Versao = 3.00;
    TColecao<TItemEvento> Evento;

    void SetOpcoes(const OpcoesXmlCTe& opcoes) { m_opcoes = opcoes; }

    // Writes the first event of the list (the service takes one per request),
    // refreshing its Id; true when no alert was raised.
    bool GerarXML();
    QString Xml() const { return m_xml; }
    QStringList ListaDeAlertas() const { return m_alertas; }

private:
    OpcoesXmlCTe m_opcoes;
    QString m_xml;
    QStringList m_alertas;
};
