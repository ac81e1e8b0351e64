#pragma once
// The action buttons of the MDF-e list: send, service status, consultation,
// cancellation, closing (also of manifests issued by other software), the
// DAMDFE and e-mail. The engine's calls run on a worker thread while the
// window stays alive and shows the engine's progress on the status window.

#include <QDate>
#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QPushButton;
class TDM;
class TfrmCadMDFe;

class AcoesMDFe : public QObject
{
    Q_OBJECT
public:
    // Puts the buttons on the window's action row and binds F12.
    AcoesMDFe(TDM& dm, TfrmCadMDFe& janela);

    QPushButton *btnEnviar, *btnConsultaWS, *btnConsulta, *btnCancelar, *btnEncerrar, *btnImprimir, *btnEmail;
    // Right-click menu of "Encerrar"; the entries for other software carry
    // tag 0 (XML file) and 1 (typed data) in their data.
    QMenu* menuEncerrar;

    // The XML file chosen with `filtro` (empty: cancelled); a file dialog
    // unless replaced.
    std::function<QString(const QString& filtro)> escolheArquivo;
    // Typed key, protocol and municipality of a manifest issued elsewhere;
    // false when cancelled. TfrmEncerrarPorEdicao unless replaced.
    std::function<bool(QString& chave, QString& protocolo, int& codMun, QString& uf)> editarDados;

    void Enviar();
    void ConsultaWS();
    void Consulta();
    void Cancelar();
    void Encerrar();
    void ImprimirDACTE();
    void Email();
    // Tag 0: from an XML file; 1: from typed data.
    void EncerrarOutroSoftware(int tag);
    // F12: closes the manifest of a chosen file without consulting it.
    void EncerrarArquivo();

    // The e-mail window with these attachments; TfrmSendEmail unless replaced.
    std::function<void(const QStringList& anexos)> abreEmail;

    // Attachments of "Email": the stored XML (folder of the departure
    // month) and the DAMDFE PDF, in the PDF folder or its month folder.
    static QStringList AnexosEmail(TDM& dm, const QString& chave, const QDate& saida, const QDate& emissao = {});
    // The stored XML of `chave` in the manifest folder of the month of `data`;
    // when it is not there, the one in the month of `outraData` (the other
    // of issue and departure dates) if that one exists.
    static QString ArquivoMDFe(TDM& dm, const QString& chave, const QDate& data, const QDate& outraData = {});

private:
    QSqlRecord linhaAtual() const;
    // Common pre-checks of cancellation (`encerrar` false) and closing.
    bool preChecagem(const QSqlRecord& r, bool encerrar) const;
    void atualizaLista(int codigo);
    void gravaStatus(int codigo, int status);
    // The stored XML of row `r` (departure month first with `pelaSaida`, as
    // "Cancelar" and "Email" look, else the issue month); "" with "Arquivo
    // não Encontrado" told when there is none.
    QString arquivoDaLinha(const QSqlRecord& r, bool pelaSaida) const;
    // Runs `acao` off the window thread with the event loop alive; rethrows.
    void emSegundoPlano(const std::function<void()>& acao);

    TDM& m_dm;
    TfrmCadMDFe& m_janela;
};
