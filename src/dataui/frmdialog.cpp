/*
 * Builds a fixed-size message dialog whose header, icon and buttons follow from the kind string.
 * The constructor lays out the widgets and sizes the window from the measured text. The static
 * executa shows it modally and turns the result into a bool, while alternaDetalhes opens and
 * closes the details panel and resizes the window to match.
 */
#include "dataui/frmdialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Look and buttons of one message kind; cabecalho is UTF-8 text that the constructor decodes.
struct Tipo
{
    const char* cabecalho;
    QRgb cor;
    QStyle::StandardPixmap icone;
    bool pergunta;     // "&Sim" and "&Não"
    bool leiaMais;     // "Leia mais" when details are given
};

Tipo tipoDe(const QString& tipo)
{
    // Surrounding spaces are ignored but case counts: "erro" falls through to the plain
    // information look.
    const QString t = tipo.trimmed();
    if (t == u"PERGUNTA")
        return {"Confirmação", 0x4F8CFF, QStyle::SP_MessageBoxQuestion, true, false};
    if (t == u"ERRO")
        return {"Erro", 0xFF5151, QStyle::SP_MessageBoxCritical, false, true};
    if (t == u"INFO2")
        return {"Informação", 0x4F8CFF, QStyle::SP_MessageBoxInformation, false, true};
    // "INFO" and anything unknown look the same.
    return {"Informação", 0x4F8CFF, QStyle::SP_MessageBoxInformation, false, false};
}

// Messages quote "\r" as a line break.
QString quebrasDeLinha(QString texto)
{
    // The pair goes first; otherwise each "\r\n" would end up as two line breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    return texto;
}

} // namespace

TfrmDialog::TfrmDialog(const QString& texto, const QString& titulo, const QString& tipo, const QString& detalhes,
                       QWidget* parent)
    : QDialog(parent)
    , m_detalhes(detalhes)
{
    const Tipo t = tipoDe(tipo);
    setWindowTitle(titulo);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_cabecalho = new QWidget(this);
    m_cabecalho->setObjectName(QStringLiteral("cabecalho"));
    m_cabecalho->setFixedHeight(AlturaCabecalho);
    // Without this a plain child widget would not paint its own Window colour.
    m_cabecalho->setAutoFillBackground(true);
    QPalette paleta = m_cabecalho->palette();
    paleta.setColor(QPalette::Window, QColor(t.cor));
    paleta.setColor(QPalette::WindowText, Qt::white);
    m_cabecalho->setPalette(paleta);
    auto* icone = new QLabel(m_cabecalho);
    icone->setPixmap(style()->standardIcon(t.icone).pixmap(32, 32));
    m_textoCabecalho = new QLabel(QString::fromUtf8(t.cabecalho), m_cabecalho);
    QFont fonteCabecalho = m_textoCabecalho->font();
    fonteCabecalho.setPointSize(fonteCabecalho.pointSize() + 4);
    fonteCabecalho.setBold(true);
    m_textoCabecalho->setFont(fonteCabecalho);
    auto* linhaCabecalho = new QHBoxLayout(m_cabecalho);
    linhaCabecalho->addWidget(icone);
    linhaCabecalho->addWidget(m_textoCabecalho, 1);

    auto* mensagem = new QLabel(quebrasDeLinha(texto), this);
    mensagem->setObjectName(QStringLiteral("mensagem"));
    mensagem->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_painelDetalhes = new QPlainTextEdit(this);
    m_painelDetalhes->setReadOnly(true);
    m_painelDetalhes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_painelDetalhes->setFixedHeight(AlturaDetalhes);
    m_painelDetalhes->hide();

    m_primeiro = new QPushButton(t.pergunta ? QStringLiteral("&Sim") : QStringLiteral("OK"), this);
    m_segundo = new QPushButton(QStringLiteral("&Não"), this);
    // The second button is created for every kind and merely hidden, so botaoSegundo never returns
    // null.
    m_segundo->setVisible(t.pergunta);
    m_leiaMais = new QPushButton(QStringLiteral("Leia mais"), this);
    // Both conditions count: an "ERRO" without details has no such button, and a "PERGUNTA" never
    // shows it even when details are given.
    m_leiaMais->setVisible(t.leiaMais && !detalhes.isEmpty());
    m_primeiro->setDefault(true);
    connect(m_primeiro, &QPushButton::clicked, this, &QDialog::accept);
    // Esc and the window's close button end in reject as well, so they count as a "no".
    connect(m_segundo, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_leiaMais, &QPushButton::clicked, this, &TfrmDialog::alternaDetalhes);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(m_leiaMais);
    botoes->addStretch(1);
    botoes->addWidget(m_primeiro);
    botoes->addWidget(m_segundo);

    auto* corpo = new QVBoxLayout(this);
    corpo->setContentsMargins(0, 0, 0, 8);
    corpo->addWidget(m_cabecalho);
    auto* margemTexto = new QVBoxLayout;
    margemTexto->setContentsMargins(16, 8, 16, 0);
    margemTexto->addWidget(mensagem, 1);
    margemTexto->addWidget(m_painelDetalhes);
    margemTexto->addLayout(botoes);
    corpo->addLayout(margemTexto, 1);
    // Leaves the window size to the setFixedSize calls instead of the layout's own minimum.
    corpo->setSizeConstraint(QLayout::SetNoConstraint);

    // The message decides the size: its height plus 67 under the header, and
    // its width plus 80, never narrower than 270.
    const QRect medida = mensagem->fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::TextExpandTabs,
                                                              mensagem->text());
    // A text measuring 100 by 16 gives max(270, 180) = 270 wide and 57 + 16 + 67 = 140 high; one
    // 300 wide gives 380.
    setFixedSize(qMax(LarguraMinima, medida.width() + 80), AlturaCabecalho + medida.height() + 67);
    // Centred on the primary screen, not over the parent.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

bool TfrmDialog::executa(const QString& texto, const QString& titulo, const QString& tipo, const QString& detalhes,
                         QWidget* parent)
{
    TfrmDialog janela(texto, titulo, tipo, detalhes, parent);
    return janela.exec() == QDialog::Accepted;
}

QString TfrmDialog::textoCabecalho() const
{
    return m_textoCabecalho->text();
}

QColor TfrmDialog::corCabecalho() const
{
    return m_cabecalho->palette().color(QPalette::Window);
}

bool TfrmDialog::detalhesVisiveis() const
{
    // isHidden tells the panel's own state even while the dialog itself is not on screen, where
    // isVisible would be false.
    return !m_painelDetalhes->isHidden();
}

QString TfrmDialog::detalhesMostrados() const
{
    // Empty until the panel is first opened, because alternaDetalhes fills it; the text stays
    // after closing.
    return m_painelDetalhes->toPlainText();
}

void TfrmDialog::alternaDetalhes()
{
    if (m_painelDetalhes->isHidden()) {
        m_painelDetalhes->setPlainText(m_detalhes);
        m_painelDetalhes->show();
        // A 270 by 140 dialog becomes 430 by 266; one already wider than 430 keeps its width.
        setFixedSize(qMax(width(), LarguraComDetalhes), height() + CrescimentoDetalhes);
    } else {
        m_painelDetalhes->hide();
        // Only the height is given back: the same dialog closes to 430 by 140, so repeated
        // toggling does not make it drift.
        setFixedSize(width(), height() - CrescimentoDetalhes);
    }
}
