/*
 * Builds a customer search dialog whose combo decides how the typed text is read. mudaModo keeps
 * the entry field in step with the combo, and btnOKClick turns the visible field into a query on
 * active customers, which the base opens into QConsulta for the grid. When a row is taken, the
 * base's localizarClick calls atribuicoes, which pairs the customer's code with the column
 * colunaDoModo gives for the opener's mode. The event filter adds two keyboard aids: the code is
 * selected on focus, and a letter typed in the grid searches by name.
 */
#include "registro/frmconscli.h"

#include "registro/camposbusca.h"
#include "common/func.h"
#include "registro/gradedataset.h"
#include "data/interfaceusuario.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

TFrmConsCli::TFrmConsCli(int modo, Dataset* destino, QWidget* parent)
    : TFrmConsultaBase(modo, destino, parent)
{
    setWindowTitle(QStringLiteral("Consulta de Cliente"));

    auto* grpConsultar = new QGroupBox(QStringLiteral("Consultar por"), this);
    cbConsulta = new QComboBox(grpConsultar);
    cbConsulta->addItems({QStringLiteral("CÓDIGO"), QStringLiteral("NOME"), QStringLiteral("CNPJ/CPF")});
    (new QHBoxLayout(grpConsultar))->addWidget(cbConsulta);

    grpValor = new QGroupBox(this);
    edtCodigo = new QLineEdit(grpValor);
    edtCodigo->setAlignment(Qt::AlignRight);
    // The pattern also accepts an empty field, which btnOKClick reads as "list all", and it sets
    // no limit on the number of digits. leCodigo is therefore still needed: 99999999999 passes
    // here but does not fit an int.
    edtCodigo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtCodigo));
    edtCodigo->installEventFilter(this);
    edtTexto = new QLineEdit(grpValor);
    forcaMaiusculas(edtTexto);
    auto* valor = new QHBoxLayout(grpValor);
    valor->addWidget(edtCodigo);
    valor->addWidget(edtTexto);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnLocalizar = new QPushButton(QStringLiteral("Localizar"), this);
    btnSair = new QPushButton(QStringLiteral("Sair"), this);

    grdConsulta->defineColunas({{QStringLiteral("COD_CLI"), QStringLiteral("CÓDIGO")},
                                {QStringLiteral("NOME_CLI"), QStringLiteral("NOME")},
                                {QStringLiteral("CNPJ_CLI"), QStringLiteral("CPF/CNPJ")},
                                {QStringLiteral("CIDRES_CLI"), QStringLiteral("CIDADE")},
                                {QStringLiteral("TELRES_CLI"), QStringLiteral("TELEFONE")},
                                {QStringLiteral("NASCIMENTO_CLI"), QStringLiteral("NASCIMENTO")}});
    grdConsulta->installEventFilter(this);

    auto* topo = new QHBoxLayout;
    topo->addWidget(grpConsultar);
    topo->addWidget(grpValor, 1);
    topo->addWidget(btnOK, 0, Qt::AlignBottom);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnLocalizar);
    botoes->addWidget(btnSair);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(grdConsulta, 1);
    principal->addLayout(botoes);
    resize(760, 420);
    // Enter follows this order too, because the base's keyPressEvent calls focusNextChild(). The
    // hidden entry field is skipped, so Enter in edtCodigo goes straight to btnOK, and a second
    // Enter clicks it.
    setTabOrder(cbConsulta, edtCodigo);
    setTabOrder(edtCodigo, edtTexto);
    setTabOrder(edtTexto, btnOK);
    setTabOrder(btnOK, grdConsulta);
    setTabOrder(grdConsulta, btnLocalizar);
    setTabOrder(btnLocalizar, btnSair);

    connect(cbConsulta, &QComboBox::currentIndexChanged, this, &TFrmConsCli::mudaModo);
    connect(btnOK, &QPushButton::clicked, this, &TFrmConsCli::btnOKClick);
    connect(btnLocalizar, &QPushButton::clicked, this, [this] { localizarClick(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    lembraPosicao(cbConsulta, QStringLiteral("FrmConsCli.ComboCons"));
    // The items were added before the signal was connected, so the initial selection never reached
    // mudaModo. Without this call both entry fields would show, under an untitled group.
    mudaModo(cbConsulta->currentIndex());
}

QString TFrmConsCli::colunaDoModo(int modo)
{
    // The order is the mode number: modo - 1 is the index, so mode 1 gives COD_REMETENTE and mode
    // 7 gives TOMADOR.
    static const QStringList colunas{QStringLiteral("COD_REMETENTE"),    QStringLiteral("COD_DESTINATARIO"),
                                     QStringLiteral("COD_EXPEDIDOR"),    QStringLiteral("COD_RECEBEDOR"),
                                     QStringLiteral("COD_TOMADOR"),      QStringLiteral("COD_LOCAL_ENTREGA"),
                                     QStringLiteral("TOMADOR")};
    // value() returns an empty string for an index outside the list, so mode 0 (index -1) or 8
    // needs no check of its own.
    return colunas.value(modo - 1);
}

TFrmConsultaBase::Atribuicoes TFrmConsCli::atribuicoes(int modo, const QSqlRecord& escolhido) const
{
    const QString coluna = colunaDoModo(modo);
    // With no assignments, localizarClick returns without touching the opener's record and leaves
    // the dialog open.
    if (coluna.isEmpty())
        return {};
    return {{coluna, escolhido.value(QStringLiteral("COD_CLI"))}};
}

void TFrmConsCli::mudaModo(int indice)
{
    static const QStringList titulos{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CNPJ/CPF")};
    grpValor->setTitle(titulos.value(indice));
    // One field is visible at a time, and btnOKClick reads that same one by the combo's position.
    // Text left in the hidden field stays there but is not searched.
    edtCodigo->setVisible(indice == PorCodigo);
    edtTexto->setVisible(indice != PorCodigo);
    (indice == PorCodigo ? edtCodigo : edtTexto)->setFocus();
}

void TFrmConsCli::btnOKClick()
{
    // The WHERE is already in place, so the cases add their conditions with AND. Typed values
    // travel as bound parameters and are not pasted into the SQL.
    QString sql = QStringLiteral("SELECT C.* FROM CLIENTE C WHERE ATIVO_CLI = 'S'");
    QVariantList parametros;
    switch (cbConsulta->currentIndex()) {
    case PorCodigo:
        if (edtCodigo->text().trimmed().isEmpty()) {
            sql += QStringLiteral(" ORDER BY C.COD_CLI");
        } else {
            int codigo = 0;
            // leCodigo has already told the user, and returning here keeps the list as it was.
            if (!leCodigo(edtCodigo->text(), codigo))
                return;
            sql += QStringLiteral(" AND C.COD_CLI = ?");
            parametros << codigo;
        }
        break;
    case PorNome:
        sql += QStringLiteral(" AND UPPER(C.NOME_CLI) LIKE ? ORDER BY C.NOME_CLI");
        // Both sides of the LIKE are in upper case, so the stored name's letter case does not
        // matter.
        parametros << padraoContem(edtTexto->text().toUpper());
        break;
    case PorCNPJ: {
        // Spaces are dropped before formatting, and an empty result is taken as an incomplete
        // number. The comparison below is an equality, so part of a number cannot be searched.
        const QString cnpj = Ubibli1::FormataCNPJ(QString(edtTexto->text()).remove(u' '));
        if (cnpj.isEmpty()) {
            KDialog(QStringLiteral("Informe o CNPJ (14 dígitos) ou o CPF (11 dígitos) completo."),
                    QStringLiteral("Tramvelisca"), QStringLiteral("INFO"));
            return;
        }
        sql += QStringLiteral(" AND C.CNPJ_CLI = ? ORDER BY C.NOME_CLI");
        parametros << cnpj;
        break;
    }
    default:
        return;
    }
    abreConsulta(sql, parametros);
}

bool TFrmConsCli::eventFilter(QObject* objeto, QEvent* e)
{
    // The filter runs before the field handles the focus event, and a mouse press that gave the
    // focus is handled later still and would clear the selection. The zero timer delays selectAll
    // until control is back in the event loop.
    if (objeto == edtCodigo && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edtCodigo, &QLineEdit::selectAll);
    if (objeto == grdConsulta && e->type() == QEvent::KeyPress) {
        const QString texto = static_cast<QKeyEvent*>(e)->text();
        // Digits, arrows and Enter fail this test and reach the grid as usual. A letter is
        // consumed by returning true, so the view's own keyboard search does not run on top of
        // localiza.
        if (texto.size() == 1 && texto.front().isLetter()) {
            QConsulta->localiza(QStringLiteral("NOME_CLI"), texto, true);
            return true;
        }
    }
    return TFrmConsultaBase::eventFilter(objeto, e);
}
