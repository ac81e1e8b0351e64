#pragma once
// The MDF-e editor: the company's manifests in a list read page by page (a
// large table opens at once), and the manifest's data pages on the register
// pattern. Saving, the edit lock of a sent manifest, the pages shown only for
// a TAC vehicle, the documents (typed or imported from an NF-e file) and the
// route are handled here; the other detail lists come from DetalhesMDFe.

#include "registro/frmcadnovo.h"

#include <QAbstractTableModel>
#include <QSqlRecord>

#include <functional>

class AcoesMDFe;
class DetalhesMDFe;
class QBoxLayout;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QTableWidget;
class TDM;
class TFrameViews;

// The list of manifests, read in pages as the view scrolls.
class ListaMDFe : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int TamanhoPagina = 100;

    explicit ListaMDFe(QObject* parent = nullptr);

    // Result columns of the list query ("VEI_PLACA" is the vehicle's PLACA).
    QStringList campos() const;
    // Reads again from the first page: the company's manifests, and only
    // those whose `campo` (one of campos(), else no condition) contains `texto`.
    void filtra(const QString& campo, const QString& texto);
    void recarrega();
    QSqlRecord linha(int indice) const { return m_linhas.value(indice); }
    int linhaDoCodigo(int codigo) const; // -1 when not read (yet)
    static QString textoStatus(const QVariant& statusGeral);

    void defineColunaDestaque(int coluna);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& pai) const override;
    void fetchMore(const QModelIndex& pai) override;

private:
    QList<QSqlRecord> lePagina(int inicio, bool& fim) const;

    QString m_condicao;
    QVariantList m_parametros;
    QList<QSqlRecord> m_linhas;
    bool m_fim = true;
    int m_destaque = 0;
};

class TfrmCadMDFe : public TfrmCadNovo
{
    Q_OBJECT
public:
    explicit TfrmCadMDFe(TDM& dm, QWidget* parent = nullptr);
    ~TfrmCadMDFe() override;

    // Set only while a consultation updates the status of a sent manifest.
    bool PodeEditar = false;

    // The file chosen for "Importar NFe" (empty: cancelled); a file dialog
    // unless replaced.
    std::function<QString()> escolheArquivoNFe;
    // Steps of "Importar NFe" with the chosen file.
    void importaNFe(const QString& arquivo);

    // The manifest being shown (0: none yet).
    int codigoAtual() const;

    // List page.
    ListaMDFe* modeloLista;
    QTableView* grdMDFe;
    QTableWidget* grdCondutoresLista; // drivers of the selected manifest
    QBoxLayout* barraAcoes;           // action buttons of the list page
    QToolButton* btnImportarNFe;
    AcoesMDFe* acoes;                 // the buttons of barraAcoes

    // Edit pages.
    QLabel* lblObrigatorios;
    QTabWidget* pgcDados;
    QWidget *tabDados, *tabVeiculos, *tabDocumentos, *tabPercurso, *tabSeguro, *tabValePedagio, *tabPagamento,
        *tabInfAdicionais;
    QTabWidget* pgcDocumentos;

    QLineEdit *edtCodigo, *edtSerie, *edtNumero;
    QDateTimeEdit *edtEmissao, *edtSaida;
    QComboBox *cbTpEmi, *cbUFIni, *cbUFFim, *cbUnidade, *cbTpCarga;
    QLineEdit *edtQuantidade, *edtValor, *edtDescricaoProd, *edtEAN, *edtNCM, *edtCEPCarregamento,
        *edtCEPDescarregamento;

    QComboBox* cbVeiculo;
    QLineEdit *edtRenavam, *edtTara, *edtCapKG, *edtCapM3, *edtPropriedade, *edtTipoProprietario, *edtNomeProp,
        *edtDocProp, *edtRNTRCProp, *edtIEProp, *edtUFProp;

    Dataset* QDOCsManuais;
    GradeDataset* grdDocumentos;
    QComboBox *cbCarregamento, *cbTipoDoc, *cbChave, *cbMunicipio;
    QPushButton *btnIncluirDocumento, *btnExcluirDocumento;

    Dataset* QPercurso;
    GradeDataset* grdPercurso;
    QComboBox* cbUFPercurso;
    QPushButton* btnExcluirPercurso;

    QPlainTextEdit* mmInfoAdd;
    DetalhesMDFe* detalhes;

protected:
    void btnFiltroClick() override;
    void novoClick() override;
    void gravarClick() override;
    void FormShow() override;
    void DSPadraoStateChange() override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void montaLista();
    void montaPaginas();
    QWidget* montaDados();
    QWidget* montaVeiculos();
    QWidget* montaDocumentos();
    QWidget* montaPercurso();
    QWidget* montaInfAdicionais();
    void ligaData(QDateTimeEdit* campo, const QString& nomeCampo);
    void mostraDatas();

    void abreRegistro(int codigo);
    void abreDetalhes();
    void linhaDaListaMudou();
    // Posts the row (the first save gives it its code) and reads it again;
    // `voltaEditando` puts it back in edit mode. False when nothing was saved.
    bool salvaInterno(bool voltaEditando);
    bool valoresValidos();
    bool antesDePostar();
    bool podeEntrarEmEdicao();
    int statusGeral() const;
    bool veiculoTAC() const;
    void aplicaRegraTAC();
    void mostraVeiculo();
    void veiculoEscolhido();
    void paginaMudou();
    void ajustaEdicao();

    void incluiDocumento();
    void excluiDocumento();
    void percursoEscolhido();
    void excluiPercurso();
    // Runs `acao` in one transaction on Conec; on a database error rolls it
    // back, reads the row again and tells the user `textoErro`.
    bool emTransacao(const QString& textoErro, const std::function<void()>& acao);

    TDM& m_dm;
    TFrameViews* m_listas;
    QList<QPair<QDateTimeEdit*, QString>> m_datas;
    bool m_mostrandoDatas = false;
    bool m_importacaoLiberada = false;
    bool m_trocandoPagina = false;
    bool m_montado = false;
    bool m_gravouNaTransacao = false;
};
