#pragma once
// The company register: a two-step wizard over the company's EMPRESA row
// (step 1) and its issuing parameters (step 2). Concluding writes the row,
// the general and issuing parameters and the users' access in one
// transaction of the window's own connection: all of it or nothing.

#include "data/transacao.h"
#include "engine/common/certificado.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class Dataset;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QThread;
class QToolButton;
class TDM;
class VinculoCampos;

class TfrmCadEmp : public QDialog
{
    Q_OBJECT
public:
    // Opens the window modally for a new company / for `codigoEmpresa`.
    static void NovaEmpresa(TDM& dm, QWidget* parent = nullptr);
    static void EditarEmpresa(TDM& dm, int codigoEmpresa, QWidget* parent = nullptr);

    // Replaceable choosers (file dialogs cannot be driven offscreen): a PFX
    // file, a folder, a certificate of the store list ("" = cancelled).
    static inline std::function<QString(QWidget*)> EscolheArquivoPFX;
    static inline std::function<QString(QWidget*, const QString& atual)> EscolhePasta;
    static inline std::function<QString(const QList<TDadosCertificado>&, QWidget*)> EscolheCertificado;

    // 0 for a new company.
    TfrmCadEmp(TDM& dm, int codigoEmpresa, QWidget* parent = nullptr);
    ~TfrmCadEmp() override;

    int CodigoEmpresa = 0;
    // False when the company to edit could not be opened (already told).
    bool aberta() const { return m_aberta; }
    int passo() const;
    bool buscando() const;
    Dataset* QEmp() const { return m_emp; }

public slots:
    void avancar();
    void voltar();
    void concluir();
    void buscarCNPJ();
    void certificadoDoRepositorio();
    void importarPFX();
    void escolherPastaBase();
    // Cancels the pending row; refused while the look-up runs.
    void reject() override;

signals:
    // The CNPJ look-up ended (its result, if any, already applied).
    void buscaTerminada();

private:
    void montaPasso1();
    void montaPasso2();
    void abreEmpresa(int codigo);
    void defaultsPasso2();
    void carregaPasso2(int codigo);
    void ligaTexto(QLineEdit* campo, const QString& coluna, std::function<QVariant(const QString&)> converte);
    void mostraTipoEmp();
    void municipioMudou();
    void atualizaBotoes();
    bool verificaPasso1();
    bool aceitaCertificado(const TDadosCertificado& dados);
    void avisoCampo(const QString& texto, QWidget* foco, const QString& titulo = QStringLiteral("Faltam Dados"),
                    const QString& tipo = QStringLiteral("INFO"));

    // Library lists: apply the choice of one list to the MDF-e engine and
    // show the engine's four choices; a refused one is told and undone.
    void bibliotecaMudou(QComboBox* lista);
    void aplicaBibliotecasAoMotor();
    void mostraBibliotecasDoMotor();
    void habilitaSSLType();

    void gravaTudo(int codigo, QString& etapa);
    void terminaBusca();

    TDM& m_dm;
    bool m_aberta = false;
    bool m_mostrandoBibliotecas = false;
    QLineEdit* m_digitando = nullptr;
    QString m_conexao;
    Transacao m_transacao;
    Dataset* m_emp = nullptr;
    VinculoCampos* m_vinculo = nullptr;
    QThread* m_busca = nullptr;
    struct ResultadoBusca;
    std::shared_ptr<ResultadoBusca> m_resultado;

    QStackedWidget* m_passos = nullptr;
    QLabel* m_titulo = nullptr;
    QPushButton *m_voltar = nullptr, *m_avancar = nullptr, *m_concluir = nullptr, *m_buscar = nullptr;
    QLabel* m_painelBusca = nullptr;

    // Step 1.
    QLineEdit *edtCNPJ = nullptr, *edtRazao = nullptr, *edtFantasia = nullptr, *edtEndereco = nullptr,
              *edtNumero = nullptr, *edtBairro = nullptr, *edtCep = nullptr, *edtIE = nullptr, *edtIM = nullptr,
              *edtTelefone = nullptr, *edtFax = nullptr;
    QComboBox* cbCidade = nullptr;
    QButtonGroup* m_tipoEmp = nullptr;

    // Step 2.
    QLineEdit *edtCertificado = nullptr, *edtSenha = nullptr, *edtRNTRC = nullptr, *edtCIOT = nullptr,
              *edtPastaBase = nullptr, *edtRegEst = nullptr, *edtTAF = nullptr;
    QToolButton* m_botaoCertificado = nullptr;
    QSpinBox *spMDFeSerie = nullptr, *spMDFeNumero = nullptr, *spCTeOSSerie = nullptr, *spCTeOSNumero = nullptr;
    QComboBox *cbAmbiente = nullptr, *cbSSLLib = nullptr, *cbCryptLib = nullptr, *cbHttpLib = nullptr,
              *cbXmlSignLib = nullptr, *cbSSLType = nullptr;
    QGroupBox* m_grupoCTeOS = nullptr;
    QButtonGroup* m_tipoEmissao = nullptr;
    QList<int> m_bibliotecasMostradas; // the four positions last shown, to undo a refusal
};
