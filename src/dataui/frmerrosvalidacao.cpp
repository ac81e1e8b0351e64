/*
 * Turns the alert lines and the complete error text into what the validation window shows, then
 * shows it. MontaErrosValidacao does the sorting without touching a widget, so the constructor can
 * run it in its initialiser list and build both views from the result. Tree and memo share one
 * layout and take turns being visible: the content picks the first one, F10 swaps them.
 */
#include "dataui/frmerrosvalidacao.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The two commonest omissions of a CT-e, put in plain words when only the
// error text names them (no alert lines); the search is case-sensitive.
struct Embutido
{
    // Searched as Latin-1 and reused as the entry's Tag, while the two texts below are decoded as
    // UTF-8 because they may carry accents.
    const char* palavra;
    const char* nomeCampo;
    const char* mensagem;
};
constexpr Embutido kEmbutidos[] = {
    {"infCarga", "Inf.Carga/Quantidades da Carga", "Preencha as Quantidades da Carga Em (Inf. Carga)"},
    {"infDoc", "Inf. Documentos", "Informe ao menos um documento em (Inf. Documentos)"},
};

// Accepts both LF and CRLF endings and drops blank lines: "a|b\r\n\r\n" gives the single line
// "a|b". Trimming serves the blank test alone, so a kept line retains its leading and trailing
// spaces.
QStringList linhasDeAlerta(const QString& alertas)
{
    QStringList linhas;
    for (QString linha : alertas.split(u'\n')) {
        if (linha.endsWith(u'\r'))
            linha.chop(1);
        if (!linha.trimmed().isEmpty())
            linhas << linha;
    }
    return linhas;
}

// The new item appends itself to its parent, which owns it, so the order of the calls is the order
// of the rows.
QTreeWidgetItem* no(QTreeWidgetItem* pai, const QString& campo, const QString& detalhe)
{
    return new QTreeWidgetItem(pai, {campo, detalhe});
}

} // namespace

TfrmErrosValidacaoErro TfrmErrosValidacaoErro::DaLinha(const QString& linha)
{
    const QStringList partes = linha.split(u'|');
    // QList::at needs a valid index, so the bound check is what lets a short line through: "1|x"
    // gives TagNivel "1", TagID "x" and three empty strings.
    const auto parte = [&](qsizetype i) { return i < partes.size() ? partes.at(i) : QString(); };
    return {parte(0), parte(1), parte(2), parte(3), parte(4)};
}

// m_posicao maps each NomeCampo to its index in m_entradas. Entries are replaced but never
// removed, so a stored index stays right: adding A, B and A again leaves the second A at 0 and B
// at 1. Entries with an empty name share one key, so the last of them stays.
void TListaErrosValidacao::Adiciona(const TfrmErrosValidacaoErro& erro)
{
    const auto existente = m_posicao.constFind(erro.NomeCampo);
    if (existente != m_posicao.constEnd()) {
        m_entradas[*existente] = erro;
        return;
    }
    // The size is read before the append, which makes it the index the new entry is about to get.
    m_posicao.insert(erro.NomeCampo, m_entradas.size());
    m_entradas.append(erro);
}

// The pointer leads into the list itself, so don't keep it across a call to Adiciona, which may
// move the entries.
const TfrmErrosValidacaoErro* TListaErrosValidacao::Busca(const QString& nomeCampo) const
{
    const auto i = m_posicao.constFind(nomeCampo);
    return i == m_posicao.constEnd() ? nullptr : &m_entradas.at(*i);
}

TConteudoErrosValidacao MontaErrosValidacao(const QString& alertas, const QString& erroCompleto)
{
    TConteudoErrosValidacao c;
    c.Memo = erroCompleto;
    const QStringList linhas = linhasDeAlerta(alertas);
    // Without alert lines the error text is searched for the known words. If none is found the
    // tree would be empty, so the memo is shown instead.
    if (linhas.isEmpty()) {
        for (const Embutido& e : kEmbutidos)
            if (erroCompleto.contains(QLatin1String(e.palavra), Qt::CaseSensitive))
                c.Lista.Adiciona({{}, {}, QString::fromLatin1(e.palavra), QString::fromUtf8(e.nomeCampo),
                                  QString::fromUtf8(e.mensagem)});
        c.MostraArvore = !c.Lista.isEmpty();
        return c;
    }
    // The separator goes in only after existing text: "Falha" with alerts a and b gives three
    // lines, while an empty error text gives two, with no blank line on top.
    if (!c.Memo.isEmpty())
        c.Memo += u'\n';
    c.Memo += linhas.join(u'\n');
    for (const QString& linha : linhas)
        c.Lista.Adiciona(TfrmErrosValidacaoErro::DaLinha(linha));
    // MostraArvore keeps its default of true, since at least one alert line means at least one
    // entry.
    return c;
}

TfrmErrosValidacao::TfrmErrosValidacao(const QString& alertas, const QString& /*erros*/, const QString& erroCompleto,
                                       QWidget* parent)
    : QDialog(parent)
    , m_conteudo(MontaErrosValidacao(alertas, erroCompleto))
{
    setWindowTitle(QStringLiteral("Erros de validação"));
    setModal(true);
    resize(640, 420);

    auto* titulo = new QLabel(QStringLiteral("Erros na Validação"), this);
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setAlignment(Qt::AlignCenter);
    // A label doesn't paint its palette's Window colour unless told to fill its background.
    titulo->setAutoFillBackground(true);
    titulo->setMargin(10);
    QFont fonte = titulo->font();
    fonte.setPointSize(fonte.pointSize() + 4);
    fonte.setBold(true);
    titulo->setFont(fonte);
    QPalette paleta = titulo->palette();
    paleta.setColor(QPalette::Window, QColor(0xFF5151));
    paleta.setColor(QPalette::WindowText, Qt::white);
    titulo->setPalette(paleta);

    m_arvore = new QTreeWidget(this);
    m_arvore->setColumnCount(2);
    m_arvore->setHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Detalhes")});
    m_arvore->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_arvore->header()->setSectionsMovable(true);
    m_arvore->setColumnWidth(0, 260);

    m_memo = new QPlainTextEdit(this);
    m_memo->setReadOnly(true);
    m_memo->setPlainText(m_conteudo.Memo);
    m_memo->hide();

    auto* corpo = new QVBoxLayout(this);
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->addWidget(titulo);
    corpo->addWidget(m_arvore, 1);
    corpo->addWidget(m_memo, 1);

    if (m_conteudo.MostraArvore) {
        preencheArvore();
    } else {
        m_arvore->hide();
        m_memo->show();
    }

    // F10 must reach the window before whichever control has the focus.
    installEventFilter(this);
    // The search is recursive, so it also reaches inner widgets such as the views' viewports. It
    // sees just the widgets that exist by now, so create new ones above this point.
    for (QWidget* filho : findChildren<QWidget*>())
        filho->installEventFilter(this);
}

void TfrmErrosValidacao::preencheArvore()
{
    m_arvore->clear();
    const QIcon erro = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    for (const TfrmErrosValidacaoErro& e : m_conteudo.Lista.Entradas()) {
        auto* topo = new QTreeWidgetItem(m_arvore, {e.NomeCampo, QString()});
        topo->setIcon(0, erro);
        no(topo, QStringLiteral("Mensagem"), e.Mensagem);
        QTreeWidgetItem* tecnicos = no(topo, QStringLiteral("Dados Técnicos"), QString());
        no(tecnicos, QStringLiteral("TagID"), e.TagID);
        no(tecnicos, QStringLiteral("Tag"), e.Tag);
        // Opens the field to show its message, while the technical data below stays folded.
        topo->setExpanded(true);
    }
}

void TfrmErrosValidacao::alternaVisao()
{
    // isHidden reports the explicit hide, so it's right even before the window is shown, when
    // isVisible would be false for both views.
    const bool mostraMemo = m_memo->isHidden();
    m_memo->setVisible(mostraMemo);
    m_arvore->setVisible(!mostraMemo);
    (mostraMemo ? static_cast<QWidget*>(m_memo) : m_arvore)->setFocus();
}

bool TfrmErrosValidacao::eventFilter(QObject* objeto, QEvent* evento)
{
    // The type is tested first because the cast holds only for key events. Returning true consumes
    // the key; otherwise it could travel on to a parent whose filter would swap the views back.
    if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F10) {
        alternaVisao();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmErrosValidacao::ShowErros(const QString& Alertas, const QString& Erros, const QString& ErroCompleto,
                                   QWidget* parent)
{
    // The QPointer turns null if the window is destroyed during exec, and deleting null does
    // nothing.
    QPointer<TfrmErrosValidacao> janela = new TfrmErrosValidacao(Alertas, Erros, ErroCompleto, parent);
    janela->exec();
    // A parent closed under the modal loop frees it first.
    delete janela.data();
}
