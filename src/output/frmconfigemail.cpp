/*
 * Edits the current company's SMTP settings through a dataset bound to the fields, so typing,
 * presets and saving all work on the same PARAMETROS row. The constructor builds the fields, binds
 * them and then opens the row. Leaving the sender address can load a provider's values, which
 * presetEmail() works out from a table without touching the window. Saving posts the dataset and
 * closes, while any other way of closing cancels a pending edit. The test send reads the fields
 * directly, so it needs neither a saved nor an open row.
 */
#include "output/frmconfigemail.h"

#include "data/dataerror.h"
#include "data/dataset.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "dataui/camposTexto.h"
#include "output/envioemail.h"
#include "registro/vinculocampos.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Titulo = QStringLiteral("Configuração de Email");

// Matched in this order, each later match overriding the earlier values. The
// providers served on port 587 want STARTTLS there ("TLS"): TLS from the
// first byte ("SSL", the default row) only works on 465.
struct Provedor
{
    const char* dominio; // the at sign and what follows, anywhere in the address
    PresetEmail preset;
};
// A row gives only what differs from the starting values of presetEmail(), port 587 and type 1. A
// port of 0 or a type of -1 keeps the starting value, so the Gmail and Yahoo rows end as 465 with
// type 1 and the others as 587 with type 2.
const Provedor Provedores[] = {
    {"@gmail.com", {QStringLiteral("smtp.gmail.com"), 465, -1}},
    {"@hotmail.com", {QStringLiteral("smtp-mail.outlook.com"), 0, 2}},
    {"@outlook.com", {QStringLiteral("smtp-mail.outlook.com"), 0, 2}},
    {"@terra.com.br", {QStringLiteral("smtp.terra.com.br"), 0, 2}},
    // The company's own mail, hosted at Locaweb.
    {"@obrantel.com.br", {QStringLiteral("email-ssl.com.br"), 0, 2}},
    {"@bol.", {QStringLiteral("smtps.bol.com.br"), 0, 2}},
    {"@yahoo.com", {QStringLiteral("smtp.mail.yahoo.com"), 465, -1}},
};

} // namespace

PresetEmail presetEmail(const QString& email)
{
    PresetEmail p{{}, 587, 1};
    const QString endereco = email.trimmed().toLower();
    // The loop has no break, so the order of the table matters once an address contains more than
    // one of its domains. The test is "contains", not "ends with": "@yahoo.com" also covers
    // "@yahoo.com.br".
    for (const Provedor& prov : Provedores) {
        if (!endereco.contains(QLatin1String(prov.dominio)))
            continue;
        if (!prov.preset.host.isEmpty())
            p.host = prov.preset.host;
        if (prov.preset.porta > 0)
            p.porta = prov.preset.porta;
        if (prov.preset.tipo >= 0)
            p.tipo = prov.preset.tipo;
    }
    return p;
}

// The order matters here: the binding object needs the dataset, liga() needs the finished fields,
// and the row is opened last, when the fields are already bound. A database error while opening is
// reported and the window still comes up.
TfrmConfigEmail::TfrmConfigEmail(TDM& dm, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("Configurações de Email SMTP"));
    setModal(true);
    DSParametros = new Dataset(this);
    DSParametros->defineConexao(dm.Conec());
    DSParametros->defineTabela(QStringLiteral("PARAMETROS"), {QStringLiteral("COD_EMP")});
    m_vinculo = new VinculoCampos(DSParametros, this);

    edtHost = new QLineEdit(this);
    edtPorta = new QLineEdit(this);
    edtPorta->setValidator(new QIntValidator(0, 65535, edtPorta));
    cbTipo = new QComboBox(this);
    // The position in this list is also the item's data, and the same numbers are used by the
    // presets and decoded by testarClick(). Reordering the labels would change what an SMTP_TIPO
    // value means.
    const char* tipos[] = {"Nenhuma", "SSL", "TLS", "SSL+TLS"};
    for (int i = 0; i < 4; ++i)
        cbTipo->addItem(QString::fromUtf8(tipos[i]), i);
    cbAutenticacao = new QComboBox(this);
    cbAutenticacao->addItem(QStringLiteral("Sim"), 1);
    cbAutenticacao->addItem(QStringLiteral("Não"), 0);
    edtEmail = new QLineEdit(this);
    edtNome = new QLineEdit(this);
    edtUsuario = new QLineEdit(this);
    edtSenha = new QLineEdit(this);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtAssunto = new QLineEdit(this);
    memMensagem = new CampoMultilinha(this);
    for (QLineEdit* e : {edtHost, edtEmail, edtNome, edtUsuario, edtSenha, edtAssunto})
        e->setMaxLength(255);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Servidor SMTP"), edtHost);
    campos->addRow(QStringLiteral("Porta( Padrões 25/487/587 )"), edtPorta);
    campos->addRow(QStringLiteral("Tipo de Autenticação"), cbTipo);
    campos->addRow(QStringLiteral("Servidor requer Autenticação"), cbAutenticacao);
    campos->addRow(QStringLiteral("Email"), edtEmail);
    campos->addRow(QStringLiteral("Nome"), edtNome);
    campos->addRow(QStringLiteral("Usuário"), edtUsuario);
    campos->addRow(QStringLiteral("Senha"), edtSenha);
    campos->addRow(QStringLiteral("Assunto do email"), edtAssunto);
    campos->addRow(QStringLiteral("Mensagem do email"), memMensagem);

    btnSalvar = new QPushButton(QStringLiteral("Salvar Configurações"), this);
    edtEmailRetorno = new QLineEdit(this);
    edtEmailRetorno->installEventFilter(this);
    btnTestar = new QPushButton(QStringLiteral("Testar Envio de Email"), this);
    // Enter in a field must not save and close the window.
    btnSalvar->setAutoDefault(false);
    btnTestar->setAutoDefault(false);
    auto* teste = new QHBoxLayout;
    teste->addWidget(new QLabel(QStringLiteral("Email de Retorno"), this));
    teste->addWidget(edtEmailRetorno, 1);
    teste->addWidget(btnTestar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(teste);
    layout->addWidget(btnSalvar);

    m_vinculo->liga(edtHost, QStringLiteral("SMTP_HOST"));
    m_vinculo->liga(edtPorta, QStringLiteral("SMTP_PORTA"));
    m_vinculo->liga(cbTipo, QStringLiteral("SMTP_TIPO"));
    m_vinculo->liga(cbAutenticacao, QStringLiteral("SMTP_AUT"));
    m_vinculo->liga(edtEmail, QStringLiteral("SMTP_EMAIL"));
    m_vinculo->liga(edtNome, QStringLiteral("SMTP_NOME"));
    m_vinculo->liga(edtUsuario, QStringLiteral("SMTP_USUARIO"));
    m_vinculo->liga(edtSenha, QStringLiteral("SMTP_SENHA"));
    m_vinculo->liga(edtAssunto, QStringLiteral("SMTP_ASSUNTO"));
    m_vinculo->liga(memMensagem, QStringLiteral("SMTP_MEN"));

    // The login is the sender address unless the user types another after it.
    connect(edtEmail, &QLineEdit::textEdited, this, [this](const QString& texto) {
        if (DSParametros->editando())
            DSParametros->defineValor(QStringLiteral("SMTP_USUARIO"), texto);
    });
    // editingFinished comes on Enter as well as on leaving the field, so either one can bring up
    // the preset question.
    connect(edtEmail, &QLineEdit::editingFinished, this, &TfrmConfigEmail::emailSaiu);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmConfigEmail::salvarClick);
    connect(btnTestar, &QPushButton::clicked, this, &TfrmConfigEmail::testarClick);

    try {
        DSParametros->abre(QStringLiteral("SELECT COD_EMP, SMTP_HOST, SMTP_PORTA, SMTP_TIPO, SMTP_AUT, SMTP_EMAIL, "
                                          "SMTP_NOME, SMTP_USUARIO, SMTP_SENHA, SMTP_ASSUNTO, SMTP_MEN "
                                          "FROM PARAMETROS WHERE COD_EMP = ?"),
                           {iEmp});
        // A company without its parameters row gets one on saving.
        if (DSParametros->vazio() && DSParametros->insere())
            DSParametros->defineValor(QStringLiteral("COD_EMP"), iEmp);
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Não foi possível abrir as configurações de e-mail da empresa. Feche a janela e tente "
                               "de novo; se o erro continuar, verifique a conexão com o banco de dados."),
                Titulo, QStringLiteral("ERRO"), e.mensagem());
    }
}

TfrmConfigEmail::~TfrmConfigEmail() = default;

// The window lives on the stack and is destroyed as soon as exec() returns, possibly while a test
// send is still running.
void TfrmConfigEmail::ShowConfigEmail(TDM& dm, QWidget* parent)
{
    TfrmConfigEmail janela(dm, parent);
    janela.exec();
}

// Puts the dataset into editing if it is not there yet and returns whether it got there. A dataset
// that is not open gives false, so callers must check the result before setting values.
bool TfrmConfigEmail::edita()
{
    if (!DSParametros->ativo())
        return false;
    if (!DSParametros->editando())
        DSParametros->edita();
    return DSParametros->editando();
}

// An empty address ends the method before the question is asked, since the || stops at its first
// true part.
void TfrmConfigEmail::emailSaiu()
{
    if (edtEmail->text().trimmed().isEmpty()
        || !KDialog(QStringLiteral("Carregar configuração padrão?"), Titulo, QStringLiteral("PERGUNTA")))
        return;
    if (!edita())
        return;
    const PresetEmail p = presetEmail(edtEmail->text());
    // Only the host can come back empty, and the stored server is then kept. Port and type are
    // always filled in by presetEmail(), so they are overwritten even when the provider is
    // unknown.
    if (!p.host.isEmpty())
        DSParametros->defineValor(QStringLiteral("SMTP_HOST"), p.host);
    DSParametros->defineValor(QStringLiteral("SMTP_PORTA"), p.porta);
    DSParametros->defineValor(QStringLiteral("SMTP_TIPO"), p.tipo);
    // 1 is the data of the "Sim" item of cbAutenticacao: loading a preset always turns
    // authentication on.
    DSParametros->defineValor(QStringLiteral("SMTP_AUT"), 1);
}

// Closes the window only after a successful post, or when there was nothing to post. A database
// error returns early, keeping the window open with what was typed.
void TfrmConfigEmail::salvarClick()
{
    try {
        if (DSParametros->editando())
            DSParametros->posta();
    } catch (const DataError& e) {
        KDialog(QStringLiteral("As configurações de e-mail não foram salvas. Confira os campos e tente de novo; se o "
                               "erro continuar, verifique a conexão com o banco de dados."),
                Titulo, QStringLiteral("ERRO"), e.mensagem());
        return;
    }
    accept();
}

// Esc and the title bar's close button also end up here, so a pending edit or the row inserted by
// the constructor is dropped before the window closes.
void TfrmConfigEmail::reject()
{
    if (DSParametros->editando())
        DSParametros->cancela();
    QDialog::reject();
}

// Builds the message from the fields instead of the dataset. The return address only has to
// contain an "@", and this check comes before the button is disabled, so a refused address leaves
// it usable.
void TfrmConfigEmail::testarClick()
{
    const QString retorno = edtEmailRetorno->text().trimmed();
    if (!retorno.contains(u'@')) {
        KDialog(QStringLiteral("Email de retorno inválido"), Titulo, QStringLiteral("INFO"));
        edtEmailRetorno->setFocus();
        return;
    }
    // The fields as they are, saved or not.
    MensagemEmail m;
    m.host = edtHost->text().trimmed();
    m.porta = edtPorta->text().toInt();
    m.usuario = edtUsuario->text().trimmed();
    m.senha.definir(edtSenha->text());
    m.remetente = edtEmail->text().trimmed();
    m.nomeRemetente = edtNome->text();
    m.assunto = QStringLiteral("Teste de Conexao");
    m.destinatarios = {retorno};
    m.corpo = QStringLiteral("Mensagem de teste de conexao recebida com sucesso!");
    m.corpoHtml = false;
    const int tipo = cbTipo->currentData().toInt();
    // The single type number is split into two independent switches: 0 sets neither, 1 only ssl, 2
    // only tlsAutomatico, and 3 both.
    m.ssl = tipo == 1 || tipo == 3;
    m.tlsAutomatico = tipo == 2 || tipo == 3;
    m.arquivoCA = arquivoCAEmail(m_dm);
    btnTestar->setEnabled(false);
    // The callback may run after the window is gone. It therefore captures no "this" and holds the
    // button through a QPointer, which becomes null when the button is destroyed.
    enviarEmailEmSegundoPlano(std::move(m), [botao = QPointer<QPushButton>(btnTestar)](const QString&) {
        if (botao)
            botao->setEnabled(true);
    });
}

// Only recolours the return address field: the focus colour on entry, the window's own base colour
// on exit. The event is passed on in every case, so the field still handles its focus normally.
bool TfrmConfigEmail::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == edtEmailRetorno && (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)) {
        QPalette p = edtEmailRetorno->palette();
        p.setColor(QPalette::Base, evento->type() == QEvent::FocusIn ? CampoMultilinha::CorFoco
                                                                     : palette().color(QPalette::Base));
        edtEmailRetorno->setPalette(p);
    }
    return QDialog::eventFilter(objeto, evento);
}
