#include "company/frmcademp.h"

#include "common/func.h"
#include "data/consultaempresa.h"
#include "data/dataerror.h"
#include "data/execucaosql.h"
#include "data/dataset.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "dataui/frmselecionacertificado.h"
#include "engine/common/configuracoes.h"
#include "engine/common/dfessl.h"
#include "engine/common/engineerror.h"
#include "engine/common/repositoriocertificados.h"
#include "engine/mdfe/mdfeengine.h"
#include "registro/vinculocampos.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString TituloJanela = QStringLiteral("Cadastro de Empresas");
const QString TituloGravacao = QStringLiteral("Cadastro de Empresa");

const QStringList NomesSSLLib { "libNone", "libOpenSSL", "libCapicom", "libCapicomSoap", "libWinCrypt", "libCustom" };
const QStringList NomesCryptLib { "cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt" };
const QStringList NomesHttpLib { "httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy" };
const QStringList NomesXmlSignLib { "xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2" };
const QStringList NomesSSLType { "LT_all",     "LT_SSLv2",   "LT_SSLv3",   "LT_TLSv1",
                                 "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2" };

QString semPontuacaoCNPJ(QString texto)
{
    for (QChar c : { u'-', u'.', u',', u'/' })
        texto.remove(c);
    return texto.trimmed();
}

// "99999-999" from the digits typed so far (the stored form of a postal code).
QVariant cepArmazenado(const QString& texto)
{
    const QString digitos = Func::SomenteDigitos(texto);
    if (digitos.isEmpty())
        return {};
    return digitos.size() > 5 ? digitos.left(5) + u'-' + digitos.mid(5) : digitos;
}

QVariant textoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

void executa(const QSqlDatabase& banco, const QString& sql, const QVariantList& valores)
{
    ExecutaSql(banco, sql, valores);
}

QComboBox* lista(const QStringList& nomes, const QString& nome, QWidget* pai)
{
    auto* cb = new QComboBox(pai);
    cb->setObjectName(nome);
    cb->addItems(nomes);
    return cb;
}

QLineEdit* campo(const QString& nome, int tamanho, QWidget* pai)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (tamanho > 0)
        e->setMaxLength(tamanho);
    return e;
}

QSpinBox* numero(const QString& nome, int maximo, QWidget* pai)
{
    auto* s = new QSpinBox(pai);
    s->setObjectName(nome);
    s->setRange(0, maximo);
    return s;
}

} // namespace

struct TfrmCadEmp::ResultadoBusca {
    DadosEmpresaWeb dados;
    QString erro;
};

void TfrmCadEmp::NovaEmpresa(TDM& dm, QWidget* parent)
{
    TfrmCadEmp janela(dm, 0, parent);
    if (janela.aberta())
        janela.exec();
}

void TfrmCadEmp::EditarEmpresa(TDM& dm, int codigoEmpresa, QWidget* parent)
{
    TfrmCadEmp janela(dm, codigoEmpresa, parent);
    if (janela.aberta())
        janela.exec();
}

TfrmCadEmp::TfrmCadEmp(TDM& dm, int codigoEmpresa, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setWindowTitle(TituloJanela);
    setModal(true);

    m_titulo = new QLabel(this);
    QFont fonte = m_titulo->font();
    fonte.setBold(true);
    m_titulo->setFont(fonte);
    m_passos = new QStackedWidget(this);
    montaPasso1();
    montaPasso2();

    m_painelBusca = new QLabel(QStringLiteral("Buscando CNPJ na Receita..."), this);
    m_painelBusca->setObjectName(QStringLiteral("pnlBusca"));
    m_painelBusca->setAlignment(Qt::AlignCenter);
    m_painelBusca->setFrameShape(QFrame::Panel);
    m_painelBusca->hide();

    m_voltar = new QPushButton(QStringLiteral("&Voltar"), this);
    m_avancar = new QPushButton(QStringLiteral("&Avançar"), this);
    m_concluir = new QPushButton(QStringLiteral("&Concluir"), this);
    for (QPushButton* b : { m_voltar, m_avancar, m_concluir })
        b->setAutoDefault(false);
    connect(m_voltar, &QPushButton::clicked, this, &TfrmCadEmp::voltar);
    connect(m_avancar, &QPushButton::clicked, this, &TfrmCadEmp::avancar);
    connect(m_concluir, &QPushButton::clicked, this, &TfrmCadEmp::concluir);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(m_voltar);
    botoes->addWidget(m_avancar);
    botoes->addWidget(m_concluir);
    auto* corpo = new QVBoxLayout(this);
    corpo->addWidget(m_titulo);
    corpo->addWidget(m_passos, 1);
    corpo->addWidget(m_painelBusca);
    corpo->addLayout(botoes);

    // The window's own transaction: a connection of its own, so that the
    // whole conclusion commits or rolls back alone.
    m_conexao = QStringLiteral("TfrmCadEmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase banco = QSqlDatabase::cloneDatabase(m_dm.Conec(), m_conexao);
        if (!banco.open()) {
            KDialog(QStringLiteral("Não foi possível abrir o cadastro de empresas: a conexão com o banco de dados "
                                   "falhou. Verifique o servidor e tente novamente."),
                    TituloJanela, QStringLiteral("ERRO"), banco.lastError().text());
            return;
        }
    }
    m_transacao = Transacao(m_conexao);

    m_emp = new Dataset(this);
    m_emp->defineTransacao(&m_transacao);
    m_emp->defineTabela(QStringLiteral("EMPRESA"), { QStringLiteral("COD_EMP") });
    m_emp->aoNovoRegistro = [this] {
        m_emp->defineValor(QStringLiteral("TIPO_EMP"), 0);
        m_emp->defineValor(QStringLiteral("PERFIL_EFD"), QStringLiteral("C"));
        m_emp->defineValor(QStringLiteral("TIPO_ATIVIDADE_EFD"), 1);
    };
    m_vinculo = new VinculoCampos(m_emp, this);

    try {
        QSqlQuery q(m_dm.Conec());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT CODIGO_MUNICIPIO, DESCRICAO, UF FROM MUNICIPIOS ORDER BY DESCRICAO, UF")))
            throw DataError(q.lastError().text());
        while (q.next())
            cbCidade->addItem(
                QStringLiteral("%1 / %2 - %3").arg(q.value(1).toString(), q.value(2).toString(), q.value(0).toString()),
                q.value(0).toString());
        abreEmpresa(codigoEmpresa);
        defaultsPasso2();
        if (codigoEmpresa != 0)
            carregaPasso2(codigoEmpresa);
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Não foi possível abrir o cadastro da empresa. Verifique a conexão com o banco de "
                               "dados e tente novamente."),
                TituloJanela, QStringLiteral("ERRO"), e.mensagem());
        return;
    }
    if (!m_emp->editando()) {
        KDialog(QStringLiteral("A empresa %1 não foi encontrada; ela pode ter sido excluída por outro usuário.")
                    .arg(codigoEmpresa),
                TituloJanela, QStringLiteral("INFO"));
        return;
    }
    CodigoEmpresa = codigoEmpresa;

    m_vinculo->liga(edtRazao, QStringLiteral("RAZAO_EMP"));
    m_vinculo->liga(edtFantasia, QStringLiteral("FANTASIA_EMP"));
    m_vinculo->liga(edtEndereco, QStringLiteral("END_EMP"));
    m_vinculo->liga(edtNumero, QStringLiteral("NUMERO_EMP"));
    m_vinculo->liga(edtBairro, QStringLiteral("BAI_EMP"));
    m_vinculo->liga(cbCidade, QStringLiteral("CODIGO_MUNICIPIO"));
    m_vinculo->liga(edtIE, QStringLiteral("INSC_EMP"));
    m_vinculo->liga(edtIM, QStringLiteral("INSCRICAO_MUNICIPAL"));
    m_vinculo->liga(edtTelefone, QStringLiteral("TEL_EMP"));
    m_vinculo->liga(edtFax, QStringLiteral("FAX_EMP"));
    ligaTexto(edtCNPJ, QStringLiteral("CNPJ_EMP"),
              [](const QString& t) { return textoOuNulo(Func::SomenteDigitos(t)); });
    ligaTexto(edtCep, QStringLiteral("CEP_EMP"), cepArmazenado);
    connect(m_tipoEmp, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_emp->editando())
            m_emp->defineValor(QStringLiteral("TIPO_EMP"), id);
    });
    connect(m_emp, &Dataset::registroMudou, this, &TfrmCadEmp::mostraTipoEmp);
    connect(m_emp, &Dataset::campoMudou, this, [this](const QString& c) {
        if (c.compare(QStringLiteral("TIPO_EMP"), Qt::CaseInsensitive) == 0)
            mostraTipoEmp();
        else if (c.compare(QStringLiteral("CODIGO_MUNICIPIO"), Qt::CaseInsensitive) == 0)
            municipioMudou();
    });
    mostraTipoEmp();
    for (auto [edit, coluna] : { std::pair { edtRazao, "RAZAO_EMP" },
                                 { edtFantasia, "FANTASIA_EMP" },
                                 { edtEndereco, "END_EMP" },
                                 { edtNumero, "NUMERO_EMP" },
                                 { edtBairro, "BAI_EMP" },
                                 { edtIE, "INSC_EMP" },
                                 { edtIM, "INSCRICAO_MUNICIPAL" },
                                 { edtTelefone, "TEL_EMP" },
                                 { edtFax, "FAX_EMP" } }) {
        const int tamanho = m_emp->estrutura().field(QString::fromLatin1(coluna)).length();
        if (tamanho > 0)
            edit->setMaxLength(tamanho);
    }

    for (QComboBox* cb : { cbSSLLib, cbCryptLib, cbHttpLib, cbXmlSignLib })
        connect(cb, &QComboBox::currentIndexChanged, this, [this, cb] { bibliotecaMudou(cb); });
    connect(cbSSLType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_mostrandoBibliotecas && i >= 0)
            m_dm.MDFe().SSL().setSSLType(static_cast<TSSLType>(i));
    });
    aplicaBibliotecasAoMotor();

    m_aberta = true;
    m_passos->setCurrentIndex(0);
    atualizaBotoes();
    edtCNPJ->setFocus();
    resize(620, 520);
}

TfrmCadEmp::~TfrmCadEmp()
{
    if (m_busca) {
        m_busca->wait();
        delete m_busca;
    }
    m_transacao.desfaz();
    delete m_vinculo;
    delete m_emp;
    if (!m_conexao.isEmpty()) {
        QSqlDatabase::database(m_conexao, false).close();
        QSqlDatabase::removeDatabase(m_conexao);
    }
}

void TfrmCadEmp::montaPasso1()
{
    auto* pagina = new QWidget(m_passos);
    auto* form = new QFormLayout;

    edtCNPJ = campo(QStringLiteral("edtCNPJ"), 0, pagina);
    edtCNPJ->setInputMask(QStringLiteral("99.999.999/9999-99;_"));
    m_buscar = new QPushButton(QStringLiteral("Buscar"), pagina);
    m_buscar->setObjectName(QStringLiteral("btnBuscar"));
    m_buscar->setAutoDefault(false);
    connect(m_buscar, &QPushButton::clicked, this, &TfrmCadEmp::buscarCNPJ);
    auto* linhaCNPJ = new QHBoxLayout;
    linhaCNPJ->addWidget(edtCNPJ, 1);
    linhaCNPJ->addWidget(m_buscar);
    form->addRow(QStringLiteral("CNPJ"), linhaCNPJ);

    edtRazao = campo(QStringLiteral("edtRazao"), 0, pagina);
    edtFantasia = campo(QStringLiteral("edtFantasia"), 0, pagina);
    edtEndereco = campo(QStringLiteral("edtEndereco"), 0, pagina);
    edtNumero = campo(QStringLiteral("edtNumero"), 0, pagina);
    edtBairro = campo(QStringLiteral("edtBairro"), 0, pagina);
    cbCidade = new QComboBox(pagina);
    cbCidade->setObjectName(QStringLiteral("cbCidade"));
    edtCep = campo(QStringLiteral("edtCep"), 0, pagina);
    edtCep->setInputMask(QStringLiteral("99999-999;_"));
    edtIE = campo(QStringLiteral("edtIE"), 0, pagina);
    edtIM = campo(QStringLiteral("edtIM"), 0, pagina);
    edtTelefone = campo(QStringLiteral("edtTelefone"), 0, pagina);
    edtFax = campo(QStringLiteral("edtFax"), 0, pagina);
    form->addRow(QStringLiteral("Razão"), edtRazao);
    form->addRow(QStringLiteral("Fantasia"), edtFantasia);
    form->addRow(QStringLiteral("Endereço"), edtEndereco);
    form->addRow(QStringLiteral("Número"), edtNumero);
    form->addRow(QStringLiteral("Bairro"), edtBairro);
    form->addRow(QStringLiteral("Cidade"), cbCidade);
    form->addRow(QStringLiteral("Cep"), edtCep);
    form->addRow(QStringLiteral("IE"), edtIE);
    form->addRow(QStringLiteral("IM"), edtIM);
    form->addRow(QStringLiteral("Telefone"), edtTelefone);
    form->addRow(QStringLiteral("Fax"), edtFax);

    auto* grupo = new QGroupBox(QStringLiteral(" Tipo Da Empresa "), pagina);
    auto* linhaTipo = new QHBoxLayout(grupo);
    m_tipoEmp = new QButtonGroup(this);
    const QStringList tipos { QStringLiteral("Simples Nacional"), QStringLiteral("Lucro Real"),
                              QStringLiteral("Lucro Presumido") };
    for (int i = 0; i < tipos.size(); ++i) {
        auto* r = new QRadioButton(tipos[i], grupo);
        r->setObjectName(QStringLiteral("rbTipoEmp%1").arg(i));
        m_tipoEmp->addButton(r, i);
        linhaTipo->addWidget(r);
    }
    auto* layout = new QVBoxLayout(pagina);
    layout->addLayout(form);
    layout->addWidget(grupo);
    layout->addStretch(1);
    m_passos->addWidget(pagina);
}

void TfrmCadEmp::montaPasso2()
{
    auto* pagina = new QWidget(m_passos);
    auto* form = new QFormLayout;

    edtCertificado = campo(QStringLiteral("edtCertificado"), 255, pagina);
    m_botaoCertificado = new QToolButton(pagina);
    m_botaoCertificado->setObjectName(QStringLiteral("btnCertificado"));
    m_botaoCertificado->setText(QStringLiteral("..."));
    m_botaoCertificado->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_botaoCertificado);
    menu->addAction(QStringLiteral("Certificados da pasta de certificados..."), this,
                    &TfrmCadEmp::certificadoDoRepositorio)
        ->setObjectName(QStringLiteral("actRepositorio"));
    menu->addAction(QStringLiteral("Importar arquivo PFX..."), this, &TfrmCadEmp::importarPFX)
        ->setObjectName(QStringLiteral("actImportarPFX"));
    m_botaoCertificado->setMenu(menu);
    auto* linhaCert = new QHBoxLayout;
    linhaCert->addWidget(edtCertificado, 1);
    linhaCert->addWidget(m_botaoCertificado);
    form->addRow(QStringLiteral("Certificado"), linhaCert);
    // The certificate's password: never shown.
    edtSenha = campo(QStringLiteral("edtSenha"), 255, pagina);
    edtSenha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Senha"), edtSenha);

    auto* transportadora = new QGroupBox(QStringLiteral("Dados Transportadora"), pagina);
    auto* formTransp = new QFormLayout(transportadora);
    edtRNTRC = campo(QStringLiteral("edtRNTRC"), 8, transportadora);
    edtCIOT = campo(QStringLiteral("edtCIOT"), 8, transportadora);
    formTransp->addRow(QStringLiteral("RNTRC"), edtRNTRC);
    formTransp->addRow(QStringLiteral("CIOT"), edtCIOT);

    auto* emissao = new QGroupBox(QStringLiteral("Dados Emissão"), pagina);
    auto* layoutEmissao = new QVBoxLayout(emissao);
    auto* mdfe = new QGroupBox(QStringLiteral("MDF-e"), emissao);
    auto* formMDFe = new QFormLayout(mdfe);
    spMDFeSerie = numero(QStringLiteral("spMDFeSerie"), 999, mdfe);
    spMDFeNumero = numero(QStringLiteral("spMDFeNumero"), 999999999, mdfe);
    formMDFe->addRow(QStringLiteral("Série"), spMDFeSerie);
    formMDFe->addRow(QStringLiteral("Numero"), spMDFeNumero);
    layoutEmissao->addWidget(mdfe);
    cbAmbiente
        = lista({ QStringLiteral("Produção"), QStringLiteral("Homologação") }, QStringLiteral("cbAmbiente"), emissao);
    auto* formAmbiente = new QFormLayout;
    formAmbiente->addRow(QStringLiteral("Ambiente"), cbAmbiente);
    layoutEmissao->addLayout(formAmbiente);

    auto* arquivos = new QGroupBox(QStringLiteral("Gravação de Arquivos"), pagina);
    auto* formArquivos = new QFormLayout(arquivos);
    edtPastaBase = campo(QStringLiteral("edtPastaBase"), 1024 - 32, arquivos); // room for the sub-folders
    auto* escolhePasta = new QToolButton(arquivos);
    escolhePasta->setText(QStringLiteral("..."));
    connect(escolhePasta, &QToolButton::clicked, this, &TfrmCadEmp::escolherPastaBase);
    auto* linhaPasta = new QHBoxLayout;
    linhaPasta->addWidget(edtPastaBase, 1);
    linhaPasta->addWidget(escolhePasta);
    formArquivos->addRow(QStringLiteral("Local Base"), linhaPasta);

    m_grupoCTeOS = new QGroupBox(QStringLiteral("CTe-OS"), pagina);
    auto* formOS = new QFormLayout(m_grupoCTeOS);
    spCTeOSSerie = numero(QStringLiteral("spCTeOSSerie"), 999, m_grupoCTeOS);
    spCTeOSNumero = numero(QStringLiteral("spCTeOSNumero"), 999999999, m_grupoCTeOS);
    edtRegEst = campo(QStringLiteral("edtRegEst"), 25, m_grupoCTeOS);
    edtTAF = campo(QStringLiteral("edtTAF"), 100, m_grupoCTeOS);
    formOS->addRow(QStringLiteral("Série"), spCTeOSSerie);
    formOS->addRow(QStringLiteral("Numero"), spCTeOSNumero);
    formOS->addRow(QStringLiteral("Reg. Estadual"), edtRegEst);
    formOS->addRow(QStringLiteral("TAF"), edtTAF);
    m_grupoCTeOS->hide(); // not offered in this edition

    auto* formLibs = new QFormLayout;
    cbSSLLib = lista(NomesSSLLib, QStringLiteral("cbSSLLib"), pagina);
    cbCryptLib = lista(NomesCryptLib, QStringLiteral("cbCryptLib"), pagina);
    cbHttpLib = lista(NomesHttpLib, QStringLiteral("cbHttpLib"), pagina);
    cbXmlSignLib = lista(NomesXmlSignLib, QStringLiteral("cbXmlSignLib"), pagina);
    cbSSLType = lista(NomesSSLType, QStringLiteral("cbSSLType"), pagina);
    formLibs->addRow(QStringLiteral("SSLLib"), cbSSLLib);
    formLibs->addRow(QStringLiteral("CryptLib"), cbCryptLib);
    formLibs->addRow(QStringLiteral("HttpLib"), cbHttpLib);
    formLibs->addRow(QStringLiteral("XmlSignLib"), cbXmlSignLib);
    formLibs->addRow(QStringLiteral("SSLType"), cbSSLType);

    auto* tipoEmissao = new QGroupBox(QStringLiteral("Tipo Emissão"), pagina);
    auto* linhaTipo = new QHBoxLayout(tipoEmissao);
    m_tipoEmissao = new QButtonGroup(this);
    const QStringList tipos { QStringLiteral("Normal"), QStringLiteral("Contingência") };
    for (int i = 0; i < tipos.size(); ++i) {
        auto* r = new QRadioButton(tipos[i], tipoEmissao);
        r->setObjectName(QStringLiteral("rbTipoEmissao%1").arg(i));
        m_tipoEmissao->addButton(r, i);
        linhaTipo->addWidget(r);
    }

    auto* layout = new QVBoxLayout(pagina);
    layout->addLayout(form);
    auto* linha = new QHBoxLayout;
    linha->addWidget(transportadora);
    linha->addWidget(emissao);
    layout->addLayout(linha);
    layout->addWidget(arquivos);
    layout->addWidget(m_grupoCTeOS);
    layout->addLayout(formLibs);
    layout->addWidget(tipoEmissao);
    layout->addStretch(1);
    m_passos->addWidget(pagina);
}

// Only the row being edited is read; a new company's query is empty and
// gets the row to insert.
void TfrmCadEmp::abreEmpresa(int codigo)
{
    m_emp->abre(QStringLiteral("SELECT * FROM EMPRESA WHERE COD_EMP = ?"), { codigo == 0 ? -1 : codigo });
    if (codigo == 0)
        m_emp->insere();
    else if (!m_emp->vazio())
        m_emp->edita();
}

void TfrmCadEmp::defaultsPasso2()
{
    for (QLineEdit* e : { edtCertificado, edtSenha, edtRNTRC, edtCIOT, edtRegEst, edtTAF })
        e->clear();
    spMDFeSerie->setValue(1);
    spMDFeNumero->setValue(0);
    spCTeOSSerie->setValue(0);
    spCTeOSNumero->setValue(0);
    cbAmbiente->setCurrentIndex(1);
    edtPastaBase->setText(QDir(m_dm.pastaExecutavel()).filePath(QStringLiteral("XMLs")));
    // The choices that sign and send on this platform: the store folder finds
    // the certificate by its serial number, libxml2 signs, TLS 1.2.
    m_mostrandoBibliotecas = true;
    cbSSLLib->setCurrentIndex(libWinCrypt);
    cbCryptLib->setCurrentIndex(cryWinCrypt);
    cbHttpLib->setCurrentIndex(httpWinHttp);
    cbXmlSignLib->setCurrentIndex(xsLibXml2);
    cbSSLType->setCurrentIndex(LT_TLSv1_2);
    m_mostrandoBibliotecas = false;
    m_tipoEmissao->setExclusive(false);
    for (QAbstractButton* b : m_tipoEmissao->buttons())
        b->setChecked(false);
    m_tipoEmissao->setExclusive(true);
}

void TfrmCadEmp::carregaPasso2(int codigo)
{
    QSqlQuery q(m_dm.Conec());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM PARAMETROS_CTE WHERE COD_EMP=:COD_EMP")))
        throw DataError(q.lastError().text());
    q.bindValue(QStringLiteral(":COD_EMP"), codigo);
    if (!q.exec())
        throw DataError(q.lastError().text());
    if (!q.next())
        return;
    const auto texto = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString(); };
    const auto inteiro = [&](const char* c) { return q.value(QString::fromLatin1(c)).toInt(); };
    edtCertificado->setText(texto("CERTIFICADO_SERIE"));
    edtSenha->setText(texto("SENHA"));
    edtRNTRC->setText(texto("RNTRC"));
    edtCIOT->setText(texto("CIOT"));
    spMDFeSerie->setValue(inteiro("MDFE_SERIE"));
    spMDFeNumero->setValue(inteiro("MDFE_NUMERO"));
    spCTeOSNumero->setValue(inteiro("CTEOS_NUMERO"));
    spCTeOSSerie->setValue(inteiro("CTEOS_SERIE"));
    if (inteiro("AMBIENTE") == 0 || inteiro("AMBIENTE") == 1)
        cbAmbiente->setCurrentIndex(inteiro("AMBIENTE"));
    edtRegEst->setText(texto("CTEOS_REG_EST"));
    edtTAF->setText(texto("CTEOS_TAF"));
    m_mostrandoBibliotecas = true;
    for (auto [cb, coluna] : { std::pair { cbSSLLib, "SSLLIB" },
                               { cbCryptLib, "CRYPTLIB" },
                               { cbHttpLib, "HTTPLIB" },
                               { cbXmlSignLib, "XMLSIGNLIB" },
                               { cbSSLType, "SSLTYPE" } }) {
        const int posicao = inteiro(coluna);
        if (posicao >= 0 && posicao < cb->count())
            cb->setCurrentIndex(posicao);
    }
    m_mostrandoBibliotecas = false;
    const QString tipo = texto("TP_EMISSAO");
    m_tipoEmissao->button(tipo == u"1" ? 1 : 0)->setChecked(true);
    if (!texto("PASTA_BASE").isEmpty())
        edtPastaBase->setText(texto("PASTA_BASE"));
}

// A masked field: what is stored is derived from the text (digits only,
// the postal code with its hyphen).
void TfrmCadEmp::ligaTexto(QLineEdit* edit, const QString& coluna, std::function<QVariant(const QString&)> converte)
{
    const auto mostra = [this, edit, coluna] {
        if (m_digitando != edit)
            edit->setText(m_emp->valor(coluna).toString());
    };
    connect(edit, &QLineEdit::textEdited, this, [this, edit, coluna, converte] {
        if (!m_emp->editando() || m_emp->valor(coluna) == converte(edit->text()))
            return;
        // The field keeps what is being typed (mask and cursor).
        m_digitando = edit;
        m_emp->defineValor(coluna, converte(edit->text()));
        m_digitando = nullptr;
    });
    connect(m_emp, &Dataset::registroMudou, edit, mostra);
    connect(m_emp, &Dataset::campoMudou, edit, [mostra, coluna](const QString& c) {
        if (c.compare(coluna, Qt::CaseInsensitive) == 0)
            mostra();
    });
    edit->setText(m_emp->valor(coluna).toString());
}

void TfrmCadEmp::mostraTipoEmp()
{
    const QVariant tipo = m_emp->valor(QStringLiteral("TIPO_EMP"));
    if (QAbstractButton* b = m_tipoEmp->button(tipo.isNull() ? -1 : tipo.toInt()))
        b->setChecked(true);
}

void TfrmCadEmp::municipioMudou()
{
    if (!m_emp->editando())
        return;
    const QVariant codigo = m_emp->valor(QStringLiteral("CODIGO_MUNICIPIO"));
    try {
        QString cidade, uf;
        if (!codigo.isNull()) {
            cidade = m_dm.RetornaStringTabela(QStringLiteral("DESCRICAO"), QStringLiteral("MUNICIPIOS"),
                                              QStringLiteral("CODIGO_MUNICIPIO"), codigo);
            uf = m_dm.RetornaStringTabela(QStringLiteral("UF"), QStringLiteral("MUNICIPIOS"),
                                          QStringLiteral("CODIGO_MUNICIPIO"), codigo);
        }
        // CID_EMP is shorter than the longest municipality names.
        const int tamanho = m_emp->estrutura().field(QStringLiteral("CID_EMP")).length();
        m_emp->defineValor(QStringLiteral("CID_EMP"), textoOuNulo(tamanho > 0 ? cidade.left(tamanho) : cidade));
        m_emp->defineValor(QStringLiteral("EST_EMP"), textoOuNulo(uf));
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Não foi possível ler a cidade e o estado do município escolhido. Verifique a conexão "
                               "com o banco de dados e escolha o município de novo."),
                TituloJanela, QStringLiteral("ERRO"), e.mensagem());
    }
}

int TfrmCadEmp::passo() const
{
    return m_passos->currentIndex() + 1;
}

bool TfrmCadEmp::buscando() const
{
    return m_busca != nullptr;
}

void TfrmCadEmp::atualizaBotoes()
{
    const bool livre = !buscando();
    m_voltar->setEnabled(livre && passo() > 1);
    m_avancar->setEnabled(livre && passo() < 2);
    m_concluir->setEnabled(livre && passo() == 2);
    m_buscar->setEnabled(livre);
    m_titulo->setText(passo() == 1 ? QStringLiteral("Passo 1/2 - Dados Da Empresa")
                                   : QStringLiteral("Passo 2/2 - Dados do Certificado"));
}

void TfrmCadEmp::avisoCampo(const QString& texto, QWidget* foco, const QString& titulo, const QString& tipo)
{
    KDialog(texto, titulo, tipo);
    if (foco)
        foco->setFocus();
}

bool TfrmCadEmp::verificaPasso1()
{
    const auto vazio = [this](const char* coluna) {
        return m_emp->valor(QString::fromLatin1(coluna)).toString().trimmed().isEmpty();
    };
    const QString cnpj = m_emp->valor(QStringLiteral("CNPJ_EMP")).toString();
    // Fewer digits would be padded into a valid-looking CNPJ that is not the one stored.
    if (!Func::ValidaCPFCNPJ(Func::FormataCNPJ(cnpj)) || cnpj.size() != 14) {
        avisoCampo(QStringLiteral("CNPJ Inválido"), edtCNPJ);
        return false;
    }
    if (cnpj.isEmpty() || Func::SomenteDigitos(edtCNPJ->text()).isEmpty()) {
        avisoCampo(QStringLiteral("Preencha o CNPJ"), edtCNPJ);
        return false;
    }
    const std::pair<const char*, std::pair<QWidget*, const char*>> obrigatorios[]
        = { { "RAZAO_EMP", { edtRazao, "Preencha a Razão Social" } },
            { "END_EMP", { edtEndereco, "Preencha o Endereço" } },
            { "NUMERO_EMP", { edtNumero, "Preencha o Número" } },
            { "BAI_EMP", { edtBairro, "Preencha o Bairro" } },
            { "CODIGO_MUNICIPIO", { cbCidade, "Preencha o Município" } } };
    for (const auto& [coluna, aviso] : obrigatorios)
        if (vazio(coluna)) {
            avisoCampo(QString::fromUtf8(aviso.second), aviso.first);
            return false;
        }
    const QString cep = Func::SomenteDigitos(m_emp->valor(QStringLiteral("CEP_EMP")).toString());
    if (!cep.isEmpty() && cep.size() != 8) {
        avisoCampo(QStringLiteral("CEP inválido: informe os 8 dígitos"), edtCep);
        return false;
    }
    return true;
}

void TfrmCadEmp::avancar()
{
    if (!m_avancar->isEnabled() || !verificaPasso1())
        return;
    m_passos->setCurrentIndex(1);
    atualizaBotoes();
    edtCertificado->setFocus();
}

void TfrmCadEmp::voltar()
{
    if (!m_voltar->isEnabled())
        return;
    m_passos->setCurrentIndex(0);
    atualizaBotoes();
    edtCNPJ->setFocus();
}

void TfrmCadEmp::reject()
{
    if (buscando()) {
        KDialog(QStringLiteral("Aguarde o fim da consulta do CNPJ para fechar a janela."), TituloJanela,
                QStringLiteral("INFO"));
        return;
    }
    if (m_emp)
        m_emp->cancela();
    QDialog::reject();
}

// ------------------------------------------------------------------ libraries

void TfrmCadEmp::aplicaBibliotecasAoMotor()
{
    // The engine must hold what the lists show, or reading its choices back
    // after the first change would bring in another company's. A stored
    // choice this platform refuses stays in the list as the row holds it.
    auto& geral = m_dm.MDFe().Configuracoes().Geral();
    const auto aplica = [](const auto& passo) {
        try {
            passo();
        } catch (const EngineError&) {
        }
    };
    aplica([&] { geral.setSSLCryptLib(static_cast<TSSLCryptLib>(cbCryptLib->currentIndex())); });
    aplica([&] { geral.setSSLHttpLib(static_cast<TSSLHttpLib>(cbHttpLib->currentIndex())); });
    aplica([&] { geral.setSSLXmlSignLib(static_cast<TSSLXmlSignLib>(cbXmlSignLib->currentIndex())); });
    if (cbSSLLib->currentIndex() == libCustom)
        aplica([&] { geral.setSSLLib(libCustom); });
    m_dm.MDFe().SSL().setSSLType(static_cast<TSSLType>(cbSSLType->currentIndex()));
    m_bibliotecasMostradas = { cbSSLLib->currentIndex(), cbCryptLib->currentIndex(), cbHttpLib->currentIndex(),
                               cbXmlSignLib->currentIndex() };
    habilitaSSLType();
}

void TfrmCadEmp::mostraBibliotecasDoMotor()
{
    const auto& geral = m_dm.MDFe().Configuracoes().Geral();
    m_mostrandoBibliotecas = true;
    cbSSLLib->setCurrentIndex(geral.SSLLib());
    cbCryptLib->setCurrentIndex(geral.SSLCryptLib());
    cbHttpLib->setCurrentIndex(geral.SSLHttpLib());
    cbXmlSignLib->setCurrentIndex(geral.SSLXmlSignLib());
    m_mostrandoBibliotecas = false;
    m_bibliotecasMostradas = { cbSSLLib->currentIndex(), cbCryptLib->currentIndex(), cbHttpLib->currentIndex(),
                               cbXmlSignLib->currentIndex() };
}

void TfrmCadEmp::habilitaSSLType()
{
    const int http = cbHttpLib->currentIndex();
    cbSSLType->setEnabled(http == httpWinHttp || http == httpOpenSSL);
}

void TfrmCadEmp::bibliotecaMudou(QComboBox* cb)
{
    if (m_mostrandoBibliotecas || cb->currentIndex() < 0)
        return;
    auto& geral = m_dm.MDFe().Configuracoes().Geral();
    const TSSLLib lib = geral.SSLLib();
    const TSSLCryptLib crypt = geral.SSLCryptLib();
    const TSSLHttpLib http = geral.SSLHttpLib();
    const TSSLXmlSignLib xs = geral.SSLXmlSignLib();
    const int escolha = cb->currentIndex();
    try {
        if (cb == cbSSLLib)
            geral.setSSLLib(static_cast<TSSLLib>(escolha));
        else if (cb == cbCryptLib)
            geral.setSSLCryptLib(static_cast<TSSLCryptLib>(escolha));
        else if (cb == cbHttpLib)
            geral.setSSLHttpLib(static_cast<TSSLHttpLib>(escolha));
        else
            geral.setSSLXmlSignLib(static_cast<TSSLXmlSignLib>(escolha));
    } catch (const EngineError& e) {
        // A preset may have changed some parts before one was refused.
        try {
            geral.setSSLCryptLib(crypt);
            geral.setSSLHttpLib(http);
            geral.setSSLXmlSignLib(xs);
            if (geral.SSLLib() != lib)
                geral.setSSLLib(lib);
        } catch (const EngineError&) {
        }
        m_mostrandoBibliotecas = true;
        const QList<QComboBox*> listas { cbSSLLib, cbCryptLib, cbHttpLib, cbXmlSignLib };
        for (int i = 0; i < listas.size(); ++i)
            listas[i]->setCurrentIndex(m_bibliotecasMostradas.value(i));
        m_mostrandoBibliotecas = false;
        habilitaSSLType();
        KDialog(QStringLiteral("A opção \"%1\" não pode ser usada neste sistema; a escolha anterior foi mantida. "
                               "Escolha outra opção.")
                    .arg(cb->itemText(escolha)),
                TituloJanela, QStringLiteral("INFO"), e.mensagem());
        cb->setFocus();
        return;
    }
    mostraBibliotecasDoMotor();
    habilitaSSLType();
}

// --------------------------------------------------------------- certificate

bool TfrmCadEmp::aceitaCertificado(const TDadosCertificado& dados)
{
    QString motivo;
    const QString cnpjEmpresa = m_emp->valor(QStringLiteral("CNPJ_EMP")).toString();
    if (dados.DataVenc < QDateTime::currentDateTime())
        motivo = QStringLiteral("O certificado venceu em %1. Escolha um certificado dentro da validade.")
                     .arg(dados.DataVenc.toString(QStringLiteral("dd/MM/yyyy")));
    else if (dados.CNPJ.left(8) != cnpjEmpresa.left(8) || dados.CNPJ.size() != 14)
        motivo = QStringLiteral("O certificado é do CNPJ %1, que não é da empresa (CNPJ %2). Escolha um certificado "
                                "da própria empresa ou de uma de suas filiais.")
                     .arg(dados.CNPJ.isEmpty() ? QStringLiteral("(não informado)") : Func::FormataCNPJ(dados.CNPJ),
                          Func::FormataCNPJ(cnpjEmpresa));
    if (motivo.isEmpty())
        return true;
    avisoCampo(motivo, edtCertificado, TituloJanela);
    return false;
}

void TfrmCadEmp::certificadoDoRepositorio()
{
    const QString pasta = RepositorioCertificados::PastaPadrao();
    const QList<TDadosCertificado> lista = RepositorioCertificados::ListaCertificados(pasta, edtSenha->text());
    if (lista.isEmpty()) {
        avisoCampo(QStringLiteral("Nenhum certificado da pasta de certificados (%1) abre com a senha informada. "
                                  "Confira a senha do certificado ou importe o arquivo PFX.")
                       .arg(QDir::toNativeSeparators(pasta)),
                   edtSenha, TituloJanela);
        return;
    }
    const QString serie
        = EscolheCertificado ? EscolheCertificado(lista, this) : SelecionarCertificadoNaJanela(lista, this);
    if (serie.isEmpty())
        return;
    for (const TDadosCertificado& dados : lista)
        if (dados.NumeroSerie == serie) {
            if (aceitaCertificado(dados))
                edtCertificado->setText(serie);
            return;
        }
}

void TfrmCadEmp::importarPFX()
{
    const QString arquivo = EscolheArquivoPFX
        ? EscolheArquivoPFX(this)
        : QFileDialog::getOpenFileName(this, QStringLiteral("Importar certificado"), {},
                                       QStringLiteral("Certificado A1 (*.pfx *.p12)"));
    if (arquivo.isEmpty())
        return;
    bool aberto = false;
    bool recusado = false;
    try {
        const TDadosCertificado dados = RepositorioCertificados::ImportarPFX(
            RepositorioCertificados::PastaPadrao(), arquivo, edtSenha->text(), [&](const TDadosCertificado& d) {
                aberto = true;
                if (!aceitaCertificado(d)) {
                    recusado = true;
                    throw EngineError(QStringLiteral("Certificado recusado"));
                }
            });
        edtCertificado->setText(dados.NumeroSerie);
    } catch (const EngineError& e) {
        if (recusado)
            return; // already told at the field
        if (!aberto && QFileInfo::exists(arquivo))
            avisoCampo(QStringLiteral("Não foi possível abrir o certificado com a senha informada. Confira a senha "
                                      "do certificado em \"Senha\" (%1).")
                           .arg(e.mensagem()),
                       edtSenha, TituloJanela);
        else
            avisoCampo(e.mensagem(), edtCertificado, TituloJanela, QStringLiteral("ERRO"));
    }
}

void TfrmCadEmp::escolherPastaBase()
{
    const QString pasta = EscolhePasta
        ? EscolhePasta(this, edtPastaBase->text())
        : QFileDialog::getExistingDirectory(this, QStringLiteral("Local Base"), edtPastaBase->text());
    if (!pasta.isEmpty())
        edtPastaBase->setText(pasta);
}

// ---------------------------------------------------------------- CNPJ look-up

void TfrmCadEmp::buscarCNPJ()
{
    if (buscando())
        return;
    const QString cnpj = semPontuacaoCNPJ(edtCNPJ->text());
    if (cnpj.size() != 14) {
        avisoCampo(QStringLiteral("CNPJ inválido!"), edtCNPJ, TituloJanela);
        return;
    }
    m_resultado = std::make_shared<ResultadoBusca>();
    // The look-up runs off the window's thread; the window stays responsive
    // and its fields are only touched back here, when it ends.
    m_busca = QThread::create([resultado = m_resultado, &dm = m_dm, cnpj] {
        try {
            resultado->dados = BuscaEmpresaPorCNPJ(dm, cnpj);
        } catch (const DataError& e) {
            resultado->erro = e.mensagem();
        } catch (const std::exception& e) {
            resultado->erro = QString::fromUtf8(e.what());
        }
    });
    connect(m_busca, &QThread::finished, this, &TfrmCadEmp::terminaBusca, Qt::QueuedConnection);
    m_painelBusca->show();
    atualizaBotoes();
    m_busca->start();
}

void TfrmCadEmp::terminaBusca()
{
    if (!m_busca)
        return;
    m_busca->wait();
    delete m_busca;
    m_busca = nullptr;
    m_painelBusca->hide();
    atualizaBotoes();
    const std::shared_ptr<ResultadoBusca> resultado = std::move(m_resultado);
    if (!resultado->erro.isEmpty()) {
        KDialog(QStringLiteral("Não foi possível consultar o CNPJ na Receita. Verifique a conexão com a internet e "
                               "tente de novo, ou preencha os dados da empresa manualmente."),
                TituloJanela, QStringLiteral("ERRO"), resultado->erro);
    } else if (!resultado->dados.encontrada) {
        KDialog(QStringLiteral("O CNPJ não foi encontrado na consulta da Receita. Confira o número ou preencha os "
                               "dados da empresa manualmente."),
                TituloJanela, QStringLiteral("INFO"));
    } else if (m_emp->editando()) {
        const DadosEmpresaWeb& d = resultado->dados;
        // Web answers may be longer than the columns.
        const auto define = [this](const char* coluna, const QString& valor) {
            const QString nome = QString::fromLatin1(coluna);
            const int tamanho = m_emp->estrutura().field(nome).length();
            m_emp->defineValor(nome, textoOuNulo(tamanho > 0 ? valor.left(tamanho) : valor));
        };
        define("RAZAO_EMP", d.razao);
        define("END_EMP", d.endereco);
        define("NUMERO_EMP", d.numero);
        m_emp->defineValor(QStringLiteral("CEP_EMP"), cepArmazenado(d.cep));
        define("FANTASIA_EMP", d.fantasia);
        define("BAI_EMP", d.bairro);
        if (!d.codigoMunicipio.isEmpty())
            m_emp->defineValor(QStringLiteral("CODIGO_MUNICIPIO"), d.codigoMunicipio);
    }
    emit buscaTerminada();
}

// ----------------------------------------------------------------- conclusion

void TfrmCadEmp::concluir()
{
    if (!m_concluir->isEnabled())
        return;
    if (!m_tipoEmissao->checkedButton()) {
        KDialog(QStringLiteral("Escolha o tipo de emissão: Normal ou Contingência"), TituloGravacao,
                QStringLiteral("ERRO"));
        return;
    }
    if (!verificaPasso1()) {
        voltar();
        return;
    }
    const QString base = QDir::cleanPath(edtPastaBase->text().trimmed());
    if (edtPastaBase->text().trimmed().isEmpty() || !QDir().mkpath(base)) {
        avisoCampo(QStringLiteral("Não foi possível criar a pasta \"%1\". Escolha em \"Local Base\" uma pasta em que "
                                  "o programa possa gravar.")
                       .arg(QDir::toNativeSeparators(base)),
                   edtPastaBase, TituloGravacao);
        return;
    }

    // A code taken once is kept for a new try after a failure: it is never
    // handed to anybody else.
    int codigo = CodigoEmpresa;
    if (codigo == 0) {
        codigo = m_emp->valor(QStringLiteral("COD_EMP")).toInt();
        if (codigo == 0) {
            try {
                codigo = m_dm.BuscaUltimoCodigo(QStringLiteral("EMPRESA"), QStringLiteral("COD_EMP"));
                if (codigo == 0)
                    throw DataError(QStringLiteral("Não foi possível obter o código da nova empresa."));
            } catch (const DataError& e) {
                KDialog(QStringLiteral("Erro ao Gravar Empresa"), TituloGravacao, QStringLiteral("ERRO"), e.mensagem());
                return;
            }
        }
    }

    const QSqlRecord digitado = m_emp->registro();
    const bool nova = CodigoEmpresa == 0;
    QString etapa = QStringLiteral("Erro ao Gravar Empresa");
    try {
        m_transacao.inicia();
        if (nova) {
            m_emp->defineValor(QStringLiteral("COD_EMP"), codigo);
            m_emp->defineValor(QStringLiteral("CALCULA_ST"), QStringLiteral("N"));
        }
        m_emp->defineValor(QStringLiteral("TIPO_CARGA_BALANCA"), 0);
        m_emp->defineValor(QStringLiteral("CADASTRAR_CLIENTE_SEM_CPF"), QStringLiteral("S"));
        m_emp->defineValor(QStringLiteral("MOSTRAR_SITCLI_PREVENDA"), QStringLiteral("S"));
        m_emp->defineValor(QStringLiteral("VERSAO_EFD"), 0);
        if (!m_emp->posta())
            throw DataError(QStringLiteral("A empresa não foi gravada."));
        gravaTudo(codigo, etapa);
        etapa = QStringLiteral("Erro ao Gravar Empresa");
        m_transacao.confirma();
    } catch (const DataError& e) {
        m_transacao.desfaz();
        // Back to the row as typed, still pending, for another try.
        try {
            if (!m_emp->editando()) {
                abreEmpresa(CodigoEmpresa);
                for (int i = 0; i < digitado.count(); ++i)
                    m_emp->defineValor(digitado.fieldName(i), digitado.value(i));
                if (nova)
                    m_emp->defineValor(QStringLiteral("COD_EMP"), codigo);
            }
        } catch (const DataError&) {
        }
        KDialog(etapa, TituloGravacao, QStringLiteral("ERRO"), e.mensagem());
        return;
    }
    CodigoEmpresa = codigo;
    accept();
}

// Everything after the company row, in the window's transaction.
void TfrmCadEmp::gravaTudo(int codigo, QString& etapa)
{
    const QSqlDatabase banco = m_transacao.db();
    etapa = QStringLiteral("Erro ao Gravar Parametros");
    const QString base = QDir::cleanPath(edtPastaBase->text().trimmed());
    const QDir dirBase(base);

    {
        QSqlQuery q(banco);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT COD_EMP FROM PARAMETROS WHERE COD_EMP=:COD_EMP")))
            throw DataError(q.lastError().text());
        q.bindValue(QStringLiteral(":COD_EMP"), codigo);
        if (!q.exec())
            throw DataError(q.lastError().text());
        const bool existe = q.next();
        q.finish();
        if (!existe) {
            try {
                executa(banco, QStringLiteral("INSERT INTO PARAMETROS (COD_EMP) VALUES (?)"), { codigo });
            } catch (const DataError& e) {
                throw DataError(QStringLiteral("Erro ao Gravar Parametros\n") + e.mensagem());
            }
        }
    }

    const QString vazio = QStringLiteral("");
    const QVariantList valores {
        codigo,
        QStringLiteral("R"),
        0,
        cbAmbiente->currentIndex(),
        cbAmbiente->currentIndex(),
        QDir(m_dm.pastaExecutavel()).filePath(QStringLiteral("Report/DACTE.fr3")),
        dirBase.filePath(QStringLiteral("CTe/PDFs")),
        dirBase.filePath(QStringLiteral("CTe/Canceladas")),
        dirBase.filePath(QStringLiteral("CTe/Transmitidas")),
        dirBase.filePath(QStringLiteral("CTe/Eventos")),
        dirBase.filePath(QStringLiteral("CTe/Inutilizadas")),
        dirBase.filePath(QStringLiteral("CTe/Logs")),
        dirBase.filePath(QStringLiteral("MDFe")),
        base,
        QStringLiteral("S"),
        vazio,
        edtCertificado->text().trimmed(),
        edtSenha->text(),
        edtRNTRC->text(),
        edtCIOT->text(),
        vazio,
        QVariant(QMetaType::fromType<int>()),
        vazio,
        vazio,
        vazio,
        vazio,
        vazio,
        spMDFeSerie->value(),
        spMDFeNumero->value(),
        spCTeOSNumero->value(),
        spCTeOSSerie->value(),
        edtRegEst->text(),
        edtTAF->text(),
        QStringLiteral("R"),
        cbSSLLib->currentIndex(),
        cbCryptLib->currentIndex(),
        cbHttpLib->currentIndex(),
        cbXmlSignLib->currentIndex(),
        cbSSLType->currentIndex(),
        QString::number(m_tipoEmissao->checkedId()),
    };
    etapa = QStringLiteral("Erro ao Gravar Parametros CTe");
    executa(banco,
            QStringLiteral("UPDATE OR INSERT INTO PARAMETROS_CTE (COD_EMP, IMPRESSAO, TIPO_EMISSAO, AMBIENTE, "
                           "MDFE_HAMBIENTE, ARQUIVO_FAT, PASTA_PDF, PASTA_CANCELAMENTOS, PASTA_CTE, PASTA_EVENTOS, "
                           "PASTA_INUTILIZADAS, PASTA_LOGS, MDFE_PASTA, PASTA_BASE, SALVAR_LOGS, "
                           "CERTIFICADO_CAMINHO, CERTIFICADO_SERIE, SENHA, RNTRC, CIOT, SMTP_SERVIDOR, SMTP_PORTA, "
                           "SMTP_USUARIO, SMTP_SENHA, SMTP_EMAIL, SMTP_SEGURO, SMTP_ASSUNTO, MDFE_SERIE, "
                           "MDFE_NUMERO, CTEOS_NUMERO, CTEOS_SERIE, CTEOS_REG_EST, CTEOS_TAF, MDFE_IMP, SSLLIB, "
                           "CRYPTLIB, HTTPLIB, XMLSIGNLIB, SSLTYPE, TP_EMISSAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?) MATCHING (COD_EMP)"),
            valores);

    // Every user may work for every company.
    etapa = QStringLiteral("Erro ao Gravar Usuários");
    executa(banco,
            QStringLiteral("INSERT INTO EMPRESA_USUARIO (COD_USU, COD_EMP) SELECT U.COD_USU, E.COD_EMP "
                           "FROM USUARIO U CROSS JOIN EMPRESA E WHERE NOT EXISTS (SELECT 1 FROM EMPRESA_USUARIO X "
                           "WHERE X.COD_USU = U.COD_USU AND X.COD_EMP = E.COD_EMP)"),
            {});
}
