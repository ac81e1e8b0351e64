#pragma once
// Settings shared by the DACTE and DAMDFE printers, and the rules both use to
// name their PDF files and fill the PDF properties.

#include "engine/print/metadadospdf.h"
#include "engine/print/relatoriopreparado.h"

#include <QByteArray>
#include <QMarginsF>
#include <QString>

#include <functional>

// What a printer object asks of the paper output.
struct PedidoImpressora {
    QString impressora; // empty: the system's default printer
    int copias = 1;
    bool escolherImpressora = false; // the printer dialog first (MostraSetup)
};

// Preview and paper need Qt PrintSupport, which brings the widgets with it:
// they belong to the desktop program, which installs its output at start-up.
// The command line and the tests write PDF files and install none.
struct SaidaImpressao {
    std::function<void(const RelatorioPreparado&)> visualizar;
    // False when the user cancelled the printer dialog.
    std::function<bool(const RelatorioPreparado&, const PedidoImpressora&)> imprimir;
};
void InstalarSaidaImpressao(SaidaImpressao saida);
const SaidaImpressao& SaidaImpressaoInstalada();

class TDFeReport
{
public:
    TDFeReport() = default;
    virtual ~TDFeReport() = default;
    TDFeReport(const TDFeReport&) = delete;
    TDFeReport& operator=(const TDFeReport&) = delete;

    // With MostraPreview the prepared report goes to Visualizar (when set)
    // instead of the paper; both start as the installed output.
    std::function<void(const RelatorioPreparado&)> Visualizar = SaidaImpressaoInstalada().visualizar;
    std::function<bool(const RelatorioPreparado&, const PedidoImpressora&)> ImprimirPapel =
        SaidaImpressaoInstalada().imprimir;

    // Empty: the program folder + "pdf/". Read back with a trailing "/".
    QString PathPDF() const;
    void setPathPDF(const QString& valor) { m_pathPDF = valor; }
    bool UsaSeparadorPathPDF() const { return m_usaSeparadorPathPDF; }
    void setUsaSeparadorPathPDF(bool valor) { m_usaSeparadorPathPDF = valor; }
    // Empty: the system's default printer.
    QString Impressora() const { return m_impressora; }
    void setImpressora(const QString& valor) { m_impressora = valor; }
    int NumCopias() const { return m_numCopias; }
    void setNumCopias(int valor) { m_numCopias = valor; }
    bool MostraSetup() const { return m_mostraSetup; }
    void setMostraSetup(bool valor) { m_mostraSetup = valor; }
    bool MostraPreview() const { return m_mostraPreview; }
    void setMostraPreview(bool valor) { m_mostraPreview = valor; }
    bool MostraStatus() const { return m_mostraStatus; }
    void setMostraStatus(bool valor) { m_mostraStatus = valor; }
    // A file name, or the image data itself when no such file exists.
    QString Logo() const { return m_logo; }
    void setLogo(const QString& valor) { m_logo = valor; }
    QString Sistema() const { return m_sistema; }
    void setSistema(const QString& valor) { m_sistema = valor; }
    QString Usuario() const { return m_usuario; }
    void setUsuario(const QString& valor) { m_usuario = valor; }
    QString Site() const { return m_site; }
    void setSite(const QString& valor) { m_site = valor; }
    QString Email() const { return m_email; }
    void setEmail(const QString& valor) { m_email = valor; }
    // Millimetres; only values above 0 are applied.
    double MargemInferior() const { return m_margemInferior; }
    void setMargemInferior(double valor) { m_margemInferior = valor; }
    double MargemSuperior() const { return m_margemSuperior; }
    void setMargemSuperior(double valor) { m_margemSuperior = valor; }
    double MargemEsquerda() const { return m_margemEsquerda; }
    void setMargemEsquerda(double valor) { m_margemEsquerda = valor; }
    double MargemDireita() const { return m_margemDireita; }
    void setMargemDireita(double valor) { m_margemDireita = valor; }
    bool ExpandeLogoMarca() const { return m_expandeLogoMarca; }
    void setExpandeLogoMarca(bool valor) { m_expandeLogoMarca = valor; }
    // PDF file name to use instead of the default one.
    QString NomeDocumento() const { return m_nomeDocumento; }
    void setNomeDocumento(const QString& valor) { m_nomeDocumento = valor; }
    bool AlterarEscalaPadrao() const { return m_alterarEscalaPadrao; }
    void setAlterarEscalaPadrao(bool valor) { m_alterarEscalaPadrao = valor; }
    int NovaEscala() const { return m_novaEscala; }
    void setNovaEscala(int valor) { m_novaEscala = valor; }
    // Full name of the last PDF written.
    QString ArquivoPDF() const { return m_arquivoPDF; }

    // The logo's bytes: the file's contents, or the setting's own text when
    // no such file exists; empty without a logo.
    QByteArray DadosLogo() const;

    // Full name of the next PDF: NomeDocumento (trimmed) or `nomePadrao`,
    // inside the PDF folder (plus `subpasta` when UsaSeparadorPathPDF is on),
    // which is created here. Remembered as ArquivoPDF. A folder that cannot
    // be created, or a name that leaves the folder, throws ErroRelatorio.
    QString PrepararArquivoPDF(const QString& nomePadrao, const QString& subpasta = {});

    // Puts the margins above 0 into `margens` (mm), keeping the others.
    void AplicarMargens(QMarginsF& margens) const;

    // PDF properties: author, creator and producer are Sistema.
    PropriedadesPdf Propriedades(const QString& titulo, const QString& assunto,
                                 const QString& palavrasChave) const;

    // To the preview, or to paper (Impressora, NumCopias, MostraSetup).
    // Without a paper output throws ErroRelatorio.
    void Imprimir(const RelatorioPreparado& relatorio) const;

private:
    QString m_pathPDF;
    bool m_usaSeparadorPathPDF = false;
    QString m_impressora;
    int m_numCopias = 1;
    bool m_mostraSetup = false;
    bool m_mostraPreview = true;
    bool m_mostraStatus = true;
    QString m_logo;
    QString m_sistema = QStringLiteral("Obrantel - emissão de documentos fiscais eletrônicos");
    QString m_usuario;
    QString m_site;
    QString m_email;
    double m_margemInferior = 8;
    double m_margemSuperior = 8;
    double m_margemEsquerda = 6;
    double m_margemDireita = 5.1;
    bool m_expandeLogoMarca = false;
    QString m_nomeDocumento;
    bool m_alterarEscalaPadrao = false;
    int m_novaEscala = 96;
    QString m_arquivoPDF;
};
