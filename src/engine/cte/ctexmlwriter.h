#pragma once
// XML writer of the CT-e and CT-e OS (layouts 2.00, 3.00 and 4.00).

#include "engine/cte/chave.h"
#include "engine/cte/cte.h"
#include "engine/cte/pcnconversao.h"

#include <QString>
#include <QStringList>

#include <functional>

inline constexpr const char* kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

// Where the UTC offset of the layout's date-times comes from.
enum TModoFusoHorario {
    fhSistema,    // the date-time's own offset: the computer's for local times
    fhUFEmitente, // the issuer state's legal time (state from ide.cUF)
    fhManual      // FusoHorario, e.g. "-03:00"
};

// What the writer takes from the engine settings.
struct OpcoesXmlCTe {
    // Defaults of a new document (InicializarCTe); the writer itself reads
    // version, model, environment and emission type from the document.
    TVersaoCTe VersaoDF = ve400;
    TModeloCTe ModeloDF = moCTe;
    TTipoAmbiente Ambiente = taHomologacao;
    TTipoEmissao FormaEmissao = teNormal;

    QString FormatoAlerta = QString::fromLatin1(kFormatoAlertaPadrao);
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    QString QuebraLinha = QStringLiteral("|");
    bool NormatizarMunicipios = false; // municipality file: not used by this system
    QString PathArquivoMunicipios;
    bool SuprimirDecimais = false; // whole values without ".00"
    bool SomenteValidar = false;   // collect alerts, write nothing
    QString DecimalChar = QStringLiteral(".");
    TpcnTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    bool ValidarInscricoes = false; // per-state IE check digits: not implemented

    TModoFusoHorario ModoFusoHorario = fhSistema;
    QString FusoHorario = QStringLiteral("-03:00");

    int IdCSRT = 0;
    QString CSRT;
};
using TCTeXmlWriterOptions = OpcoesXmlCTe;

// Fills what the engine gives every new document from its settings: layout
// version, model, environment, emission type, normal type, process version
// "DFeCTe", not globalised, taker change indicator 1.
void InicializarCTe(TCTe& cte, const OpcoesXmlCTe& opcoes);

class TCTeXmlWriter
{
public:
    TCTeXmlWriter(TCTe& cte, const OpcoesXmlCTe& opcoes);

    // Writes the document (refreshing infCTe.Id, ide.cCT, ide.cDV and, with a
    // CSRT, infRespTec.idCSRT/hashCSRT in the model) and collects the alerts.
    // True when no alert was raised; the XML is produced either way (nothing
    // with SomenteValidar, and nothing for a model the writer does not know).
    bool GerarXml();

    // UTF-8 text with declaration (QString here; encode with toUtf8()).
    QString Xml() const { return m_xml; }
    QStringList ListaDeAlertas() const { return m_alertas; }
    // Digits of the Id + "-cte.xml".
    QString ObterNomeArquivo() const;

    // Source of the numeric-code draw; values must lie in [0, 99999999).
    void DefinirSorteio(std::function<int()> sorteio) { m_sorteio = std::move(sorteio); }

private:
    TCTe& m_cte;
    OpcoesXmlCTe m_opcoes;
    QString m_xml;
    QStringList m_alertas;
    std::function<int()> m_sorteio;
};

// Base64 of SHA-1 over the CSRT followed by the 44-digit key (28 characters).
QString CalcularHashCSRT(const QString& csrt, const QString& chave);
