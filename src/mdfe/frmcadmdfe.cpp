/*
 * Lists one company's manifests page by page and edits the chosen one. A row picked in the list
 * gives a code; abreRegistro loads that code into DSPadrao, and abreDetalhes then opens the detail
 * lists under it. While DSPadrao is being edited, list and filter are locked and row changes are
 * ignored, so the edit buffer is not replaced under the user. Detail rows are keyed by the
 * manifest's code, so a manifest still being inserted is posted before documents are attached.
 * Importing or removing a document changes the row, its totals and the document in one
 * transaction. ajustaEdicao derives the enabled controls from the dataset's state, STATUS_GERAL
 * and PodeEditar.
 */
#include "mdfe/frmcadmdfe.h"

#include "mdfe/acoesmdfe.h"

#include "common/decimal.h"
#include "common/leitornfe.h"
#include "data/dataerror.h"
#include "data/execucaosql.h"
#include "data/dm.h"
#include "data/identificadorsql.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "mdfe/detalhesmdfe.h"
#include "registro/camposbusca.h"
#include "registro/frameviews.h"
#include "registro/gradedataset.h"
#include "registro/vinculocampos.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

const QString Titulo = QStringLiteral("MDFe");
const QString Info = QStringLiteral("INFO");

// The states offered for the route. The start and end combos add "EX" to this list themselves, so
// it is not a choice in the route combo.
const QStringList Estados = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                             "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The vehicle and the employee are joined under the aliases the search
// column's prefixes name ("VEI_PLACA" searches VEI.PLACA).
const QString Juncao = QStringLiteral(
    " FROM MDFE_NEW M"
    " LEFT JOIN VEICULOS VEI ON VEI.COD_EMP = M.COD_EMP AND VEI.COD = M.COD_VEIC"
    " LEFT JOIN FUNCIONARIO FUNC ON FUNC.COD_FUN = M.COD_COND"
    " WHERE M.COD_EMP = ? AND M.MODULO = 1");
// CODIGO last keeps pages stable among manifests not numbered yet. COD_EMP
// and MODULO are fixed by the condition; leading with them lets a descending
// index on (COD_EMP, MODULO, SERIE, NUMERO, CODIGO) serve the pages in order.
const QString Ordem = QStringLiteral(" ORDER BY M.COD_EMP DESC, M.MODULO DESC, M.SERIE DESC, M.NUMERO DESC, M.CODIGO DESC");

// The status words as SQL, so that a filter typed on that column is compared with what the user
// sees. The words must stay equal to those of textoStatus; a null status counts as 0 in both, and
// a status such as 2 gives an empty text in both.
const QString SqlStatus = QStringLiteral(
    "CASE COALESCE(M.STATUS_GERAL, 0) WHEN 0 THEN 'Não Enviada' WHEN 1 THEN 'Em Trânsito' "
    "WHEN 3 THEN 'Encerrada' WHEN 4 THEN 'Cancelada' ELSE '' END");

// One column of the list. The field name is read as Latin-1 and is both the key into the query's
// record and the name given to the filter; the title is read as UTF-8 because it carries accents.
struct ColunaLista {
    const char* campo;
    const char* titulo;
};
// The order here is the order on screen, and campos() maps a column number to its field through
// it. Names must match the fields or aliases selected in lePagina, except MSG_STATUS, which no
// query returns: data() derives it from STATUS_GERAL.
const ColunaLista ColunasLista[] = {
    {"CODIGO", "Código"},      {"SERIE", "Série"},      {"NUMERO", "Número"},
    {"DH_EMI", "Emissão"},     {"UF_INI", "UF Inicial"}, {"UF_FIM", "UF Final"},
    {"CARGA_VALOR", "Valor"},  {"VEI_PLACA", "Placa Veículo"}, {"MSG_STATUS", "Status"},
    {"RET_CHAVE", "CHAVE"},
};
// Zero-based position of MSG_STATUS in ColunasLista: CODIGO is 0, VEI_PLACA 7, MSG_STATUS 8.
// Inserting or moving a column before it means changing this number too.
constexpr int ColunaStatus = 8;

// Values are bound to the ? marks in order, so wherever Juncao opens the condition the company
// code must be the first value.
QSqlQuery consulta(const QString& sql, const QVariantList& valores)
{
    return ExecutaSql(DM->Conec(), sql, valores, QStringLiteral("Erro no banco de dados: "));
}

// The blue is the one lblObrigatorios explains to the user. It marks the label and checks nothing.
QLabel* rotulo(const QString& texto, bool obrigatorio, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    if (obrigatorio)
        l->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    return l;
}

// Click focus keeps these fields out of the Tab order while their text can still be selected and
// copied.
QLineEdit* campoSomenteLeitura(QWidget* pai)
{
    auto* c = new QLineEdit(pai);
    c->setReadOnly(true);
    c->setFocusPolicy(Qt::ClickFocus);
    return c;
}

// Digits, optionally with a decimal separator: letters cannot be typed.
QValidator* validadorDecimal(QObject* pai, int casas)
{
    // With two places "1500,50" and "1500." pass, while a third decimal is refused. Thousands
    // separators do not fit the pattern either: "1.500" already has three digits after its
    // separator.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,13}([.,]\\d{0,%1})?").arg(casas)), pai);
}

// The size is an upper limit, not an exact length: an empty or shorter text is accepted as well.
QValidator* validadorDigitos(QObject* pai, int tamanho)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(tamanho)), pai);
}

// Lets totals be summed from a column that is still empty: what DoBanco gives no number for counts
// as zero.
Decimal decimalOuZero(const QVariant& valor)
{
    return Decimal::DoBanco(valor).value_or(Decimal());
}

void preencheMunicipios(QComboBox* combo, const TFrameViews& listas)
{
    const ModeloDataset* m = listas.QMunicipios;
    // The display column's position is looked up once, before the loop, instead of by name for
    // each municipality.
    const int texto = m->dataset()->estrutura().indexOf(QStringLiteral("DESC_MOST"));
    combo->clear();
    for (int i = 0; i < m->dataset()->quantidade(); ++i) {
        const QSqlRecord r = m->dataset()->linha(i);
        combo->addItem(r.value(texto).toString(), r.value(QStringLiteral("CODIGO_MUNICIPIO")));
    }
    // Adding to an empty combo selects its first item; without this reset the first municipality
    // would look chosen and its code would be stored.
    combo->setCurrentIndex(-1);
}

} // namespace

// ---------------------------------------------------------------- ListaMDFe

ListaMDFe::ListaMDFe(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Position in this list equals the column number. The window uses it both ways: column to field on
// a header click, field to column in the fine search.
QStringList ListaMDFe::campos() const
{
    QStringList lista;
    for (const ColunaLista& c : ColunasLista)
        lista << QString::fromLatin1(c.campo);
    return lista;
}

// The condition and its parameter are kept as members because fetchMore repeats them for later
// pages. Both are cleared and rebuilt together, since their ? marks and values must stay in step.
void ListaMDFe::filtra(const QString& campo, const QString& texto)
{
    m_condicao.clear();
    m_parametros.clear();
    // An empty box lists every row, those with an empty column too.
    if (campos().contains(campo) && !texto.isEmpty()) {
        // Upper-cased because the status comparison below puts UPPER() on its side; lower-case
        // letters in the pattern would never match there.
        const QString padrao = padraoContem(texto).toUpper();
        if (campo == u"MSG_STATUS") {
            m_condicao = QStringLiteral(" AND UPPER(") + SqlStatus + QStringLiteral(") LIKE ?");
        } else {
            // A column name cannot be bound as a parameter, so it is joined into the SQL text. The
            // test against campos() above limits it to the names of ColunasLista.
            const QString coluna = campo.startsWith(u"FUNC_") || campo.startsWith(u"VEI_")
                                       ? TDM::GeraNomeCampo(campo, {QStringLiteral("FUNC_"), QStringLiteral("VEI_")})
                                       : QStringLiteral("M.") + exigeIdentificador(campo);
            // Int stands here for any column that is not text, so the date DH_EMI and the amount
            // CARGA_VALOR are passed as Int as well. A new numeric or date column belongs in this
            // list.
            const bool ehTexto = !QStringList{"CODIGO", "SERIE", "NUMERO", "DH_EMI", "CARGA_VALOR"}.contains(campo);
            m_condicao = QStringLiteral(" AND ")
                         + condicaoLike(coluna, QMetaType(ehTexto ? QMetaType::QString : QMetaType::Int));
        }
        m_parametros << padrao;
    }
    recarrega();
}

// The page is read before the reset begins. If the query throws, the rows on screen stay as they
// were and the views are not left in the middle of a reset.
void ListaMDFe::recarrega()
{
    bool fim = true;
    const QList<QSqlRecord> primeira = lePagina(0, fim);
    beginResetModel();
    m_linhas = primeira;
    m_fim = fim;
    endResetModel();
}

// The page's codes first, sorting only the manifest table (the vehicle is
// joined only when the filter is on one of its columns), then those rows.
QList<QSqlRecord> ListaMDFe::lePagina(int inicio, bool& fim) const
{
    // Both alternatives end in an open WHERE whose single ? is the company, so the filter and the
    // order can be appended to either. The aliases are looked for in the condition's text, so a
    // filter on a joined column must be written with "VEI." or "FUNC.".
    const QString tabelas = m_condicao.contains(QStringLiteral("VEI.")) || m_condicao.contains(QStringLiteral("FUNC."))
                                ? Juncao
                                : QStringLiteral(" FROM MDFE_NEW M WHERE M.COD_EMP = ? AND M.MODULO = 1");
    // Firebird's FIRST and SKIP cut the page. The start is the number of rows already held, so the
    // next page continues right after them; FIRST and SKIP are written before the bound values and
    // take no ? mark.
    QSqlQuery codigos = consulta(QStringLiteral("SELECT FIRST %1 SKIP %2 M.CODIGO").arg(TamanhoPagina).arg(inicio)
                                     + tabelas + m_condicao + Ordem,
                                 QVariantList{iEmp} + m_parametros);
    QVariantList lista;
    QStringList marcas;
    while (codigos.next()) {
        lista << codigos.value(0);
        marcas << QStringLiteral("?");
    }
    // A short page is the last one. When the total is an exact multiple of the page size, the last
    // full page does not show it: one more read comes back empty and sets the end.
    fim = lista.size() < TamanhoPagina;
    // Leaving here also avoids an empty "IN ()", which is not valid SQL.
    if (lista.isEmpty())
        return {};
    // CODIGO must stay the first field, because the code below, linhaDoCodigo and
    // linhaDaListaMudou read it as value(0). STATUS_GERAL has no column of its own but feeds the
    // status text and colour in data().
    QSqlQuery q = consulta(QStringLiteral("SELECT M.CODIGO, M.SERIE, M.NUMERO, M.DH_EMI, M.UF_INI, M.UF_FIM, "
                                          "M.CARGA_VALOR, VEI.PLACA AS VEI_PLACA, M.STATUS_GERAL, M.RET_CHAVE")
                               + Juncao + QStringLiteral(" AND M.CODIGO IN (%1)").arg(marcas.join(u',')),
                           QVariantList{iEmp} + lista);
    // IN returns rows in no promised order, so they are indexed by code and then laid out in the
    // order of the first query. A code whose row vanished between the two queries is left out.
    QHash<int, QSqlRecord> porCodigo;
    while (q.next())
        porCodigo.insert(q.value(0).toInt(), q.record());
    QList<QSqlRecord> linhas;
    for (const QVariant& codigo : std::as_const(lista))
        if (porCodigo.contains(codigo.toInt()))
            linhas << porCodigo.value(codigo.toInt());
    return linhas;
}

// Searches the pages read so far; -1 can also mean that the manifest lies on a page not fetched
// yet.
int ListaMDFe::linhaDoCodigo(int codigo) const
{
    for (int i = 0; i < m_linhas.size(); ++i)
        if (m_linhas[i].value(0).toInt() == codigo)
            return i;
    return -1;
}

// A null status converts to 0 and reads as not sent, as COALESCE does in SqlStatus. Values outside
// the four cases give an empty text.
QString ListaMDFe::textoStatus(const QVariant& statusGeral)
{
    switch (statusGeral.toInt()) {
    case 0: return QStringLiteral("Não Enviada");
    case 1: return QStringLiteral("Em Trânsito");
    case 3: return QStringLiteral("Encerrada");
    case 4: return QStringLiteral("Cancelada");
    default: return {};
    }
}

// The change is announced for the whole header, since the column that loses the bold must be
// repainted along with the one that gains it.
void ListaMDFe::defineColunaDestaque(int coluna)
{
    m_destaque = coluna;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// In a table model a valid parent is a cell, and cells have no children here, hence zero.
int ListaMDFe::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(m_linhas.size());
}

int ListaMDFe::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(std::size(ColunasLista));
}

// The fine search compares against the display text returned here, so a change of format, such as
// that of the dates, also changes what the user must type to find a row.
QVariant ListaMDFe::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size())
        return {};
    const QSqlRecord& r = m_linhas[indice.row()];
    const int statusGeral = r.value(QStringLiteral("STATUS_GERAL")).toInt();
    // Handled before the general path because MSG_STATUS is not a field of the record. The
    // background follows the same four codes as textoStatus, with white text over it.
    if (indice.column() == ColunaStatus) {
        if (papel == Qt::DisplayRole)
            return textoStatus(statusGeral);
        if (papel == Qt::BackgroundRole) {
            switch (statusGeral) {
            case 0: return QColor(0x1E, 0x5A, 0xD6);
            case 1: return QColor(0x1E, 0x8C, 0x3A);
            case 3: return QColor(0x8C, 0x8C, 0x8C);
            case 4: return QColor(0xD0, 0x2B, 0x2B);
            default: return {};
            }
        }
        if (papel == Qt::ForegroundRole)
            return QColor(Qt::white);
        return {};
    }
    if (papel != Qt::DisplayRole)
        return {};
    const QString campo = QString::fromLatin1(ColunasLista[indice.column()].campo);
    const QVariant v = r.value(campo);
    if (v.isNull())
        return {};
    if (campo == u"DH_EMI")
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    if (campo == u"CARGA_VALOR")
        return decimalOuZero(v).Texto(2);
    return v;
}

// The window also reads the title from here, to name the column being searched. The bold font
// marks that column, set through defineColunaDestaque.
QVariant ListaMDFe::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || secao < 0 || secao >= columnCount())
        return {};
    if (papel == Qt::DisplayRole)
        return QString::fromUtf8(ColunasLista[secao].titulo);
    if (papel == Qt::FontRole) {
        QFont f;
        f.setBold(secao == m_destaque);
        return f;
    }
    return {};
}

// Qt's views ask this when scrolled to the end and then call fetchMore, so further pages are read
// on demand until m_fim is set.
bool ListaMDFe::canFetchMore(const QModelIndex& pai) const
{
    return !pai.isValid() && !m_fim;
}

// Reads the page before announcing any insertion, so a failed query leaves the rows and the views
// consistent.
void ListaMDFe::fetchMore(const QModelIndex& pai)
{
    if (pai.isValid() || m_fim)
        return;
    QList<QSqlRecord> pagina;
    bool fim = true;
    try {
        pagina = lePagina(int(m_linhas.size()), fim);
    } catch (const DataError& e) {
        // Without this the view would ask for the same page again at once and the message would
        // keep returning. recarrega sets the flag anew, which is why the text points to
        // "Atualizar".
        m_fim = true;
        KDialog(QStringLiteral("Erro ao ler a lista de MDF-e. Clique em Atualizar para tentar de novo."), Titulo,
                QStringLiteral("ERRO"), e.mensagem());
        return;
    }
    m_fim = fim;
    if (pagina.isEmpty())
        return;
    // The last index is inclusive: with 50 rows held and 20 read, the new rows are 50 to 69. An
    // empty page returned above, as it would give an end before its start.
    beginInsertRows({}, int(m_linhas.size()), int(m_linhas.size() + pagina.size() - 1));
    m_linhas += pagina;
    endInsertRows();
}

// -------------------------------------------------------------- TfrmCadMDFe

TfrmCadMDFe::TfrmCadMDFe(TDM& dm, QWidget* parent)
    : TfrmCadNovo(parent)
    , m_dm(dm)
    , m_listas(new TFrameViews(this))
{
    setWindowTitle(Titulo);
    DSPadrao->defineConexao(dm.Conec());
    DSPadrao->defineTabela(QStringLiteral("MDFE_NEW"), {QStringLiteral("CODIGO")});
    // Not offered in this window.
    btnExcluir->hide();

    // A replaceable function, so the file can be chosen without the dialog. An empty name means
    // the user gave up, and importaNFe reports it as such.
    escolheArquivoNFe = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Importar NFe"), {}, QStringLiteral(".xml (*.xml)"));
    };

    btnImportarNFe = new QToolButton(this);
    btnImportarNFe->setText(QStringLiteral("Importar NFe"));
    btnImportarNFe->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnImportarNFe->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnImportarNFe->setAutoRaise(true);
    btnImportarNFe->setFocusPolicy(Qt::NoFocus);
    // The toolbar is taken as the first item of the base window's layout; the button is placed
    // just before btnSair.
    if (auto* barra = qobject_cast<QBoxLayout*>(layout()->itemAt(0)->layout()))
        barra->insertWidget(barra->indexOf(btnSair), btnImportarNFe);
    connect(btnImportarNFe, &QToolButton::clicked, this, [this] { importaNFe(escolheArquivoNFe()); });

    const QList<QPair<QToolButton*, const char*>> atalhos = {
        {btnNovo, "Alt+N"},      {btnSalvar, "Alt+S"},     {btnCancelar, "Alt+C"},
        {btnAlterar, "Alt+A"},   {btnAtualizar, "Alt+T"},  {btnImportarNFe, "Alt+I"},
    };
    // Bound to this window only, so other tabs may use the same keys.
    for (const auto& [botao, tecla] : atalhos) {
        auto* acao = new QAction(this);
        acao->setShortcut(QKeySequence(QString::fromLatin1(tecla)));
        acao->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut obeys the button's state. A hidden button would still react to click(), so
        // visibility is tested along with the enabled state that ajustaEdicao sets.
        connect(acao, &QAction::triggered, botao, [b = botao] {
            if (b->isEnabled() && b->isVisible())
                b->click();
        });
        addAction(acao);
        botao->setToolTip(botao->text() + QStringLiteral(" (") + QString::fromLatin1(tecla) + u')');
    }

    // Opened before the pages are built, because their vehicle and municipality combos are filled
    // from these lists. On failure the user is told and the construction goes on.
    try {
        m_listas->abre();
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro ao ler as listas de veículos e municípios. Feche a janela e abra de novo."),
                Titulo, QStringLiteral("ERRO"), e.mensagem());
    }
    // Must come before montaPaginas, which takes whole pages and parts of others from this object.
    detalhes = new DetalhesMDFe(dm, this);
    montaLista();
    montaPaginas();
    acoes = new AcoesMDFe(dm, *this);

    DSPadrao->antesEditar = [this] { return podeEntrarEmEdicao(); };
    DSPadrao->antesPostar = [this] { return antesDePostar(); };
    // Defaults of a fresh row. CODIGO is left empty on purpose of the later steps: antesDePostar
    // recognises a first save by the null code. An empty TP_EMISSAO leaves TP_EMI null until then.
    DSPadrao->aoNovoRegistro = [this] {
        const QDateTime agora = QDateTime::currentDateTime();
        DSPadrao->defineValor(QStringLiteral("DH_EMI"), agora);
        DSPadrao->defineValor(QStringLiteral("DH_SAIDA"), agora);
        DSPadrao->defineValor(QStringLiteral("MODULO"), 1);
        DSPadrao->defineValor(QStringLiteral("MODELO"), 58);
        DSPadrao->defineValor(QStringLiteral("COD_EMP"), iEmp);
        DSPadrao->defineValor(QStringLiteral("STATUS_GERAL"), 0);
        const QString tpEmissao = m_dm.RetornaStringTabela(QStringLiteral("TP_EMISSAO"), QStringLiteral("PARAMETROS_CTE"),
                                                           QStringLiteral("COD_EMP"), iEmp);
        DSPadrao->defineValor(QStringLiteral("TP_EMI"), tpEmissao.isEmpty() ? QVariant() : QVariant(tpEmissao.toInt()));
    };
    // Dates and vehicle data are not drawn by the field binder, so they are refreshed by hand on
    // each record. Import closes here and has to be opened again by the step that allows it.
    connect(DSPadrao, &Dataset::registroMudou, this, [this] {
        m_importacaoLiberada = false;
        mostraDatas();
        mostraVeiculo();
        ajustaEdicao();
    });
    connect(DSPadrao, &Dataset::campoMudou, this, [this](const QString& campo) {
        if (campo == u"COD_VEIC")
            mostraVeiculo();
        if (campo == u"DH_EMI" || campo == u"DH_SAIDA")
            mostraDatas();
    });
    // A successful reload already reopens the record through modelReset; the explicit call covers
    // a reload that failed, so the manifest shown is read again in that case too.
    connect(btnAtualizar, &QToolButton::clicked, this, [this] {
        executa(QStringLiteral("Erro ao atualizar a lista"), [this] { modeloLista->recarrega(); });
        linhaDaListaMudou();
    });
    // Acts only if the dataset is really in edit mode, which podeEntrarEmEdicao may have refused.
    // The flag is set after the change of state because DSPadraoStateChange clears it.
    connect(btnAlterar, &QToolButton::clicked, this, [this] {
        if (DSPadrao->editando()) {
            m_importacaoLiberada = true;
            aplicaRegraTAC();
            ajustaEdicao();
        }
    });
    // The toolbar's "Cancelar" discards the edits of a manifest being
    // edited (one that was never sent, so nothing to cancel at the sefaz);
    // on a browsed manifest it is the cancellation of the action row.
    disconnect(btnCancelar, &QToolButton::clicked, this, nullptr);
    connect(btnCancelar, &QToolButton::clicked, this, [this] {
        if (!DSPadrao->editando()) {
            acoes->Cancelar();
            return;
        }
        DSPadrao->cancela();
        // Reading the row again also reopens the detail lists, so they match the stored manifest
        // after the edits are dropped.
        executa(QStringLiteral("Erro ao ler o MDF-e"), [this] { abreRegistro(codigoAtual()); });
    });
    // Signals raised while the window is being built can reach ajustaEdicao, which touches widgets
    // of several pages; until this flag is set it returns at once.
    m_montado = true;
}

TfrmCadMDFe::~TfrmCadMDFe() = default;

// Zero stands for "no code" throughout the window: the dataset is closed, empty, or holds a new
// row not posted yet, whose null code converts to 0.
int TfrmCadMDFe::codigoAtual() const
{
    return DSPadrao->ativo() ? DSPadrao->registro().value(QStringLiteral("CODIGO")).toInt() : 0;
}

void TfrmCadMDFe::montaLista()
{
    modeloLista = new ListaMDFe(this);
    grdMDFe = new QTableView(tabConsulta);
    grdMDFe->setModel(modeloLista);
    grdMDFe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMDFe->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMDFe->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMDFe->verticalHeader()->hide();
    grdMDFe->horizontalHeader()->setSectionsClickable(true);
    grdMDFe->horizontalHeader()->setStretchLastSection(true);
    // A click on a title chooses the column for both searches and marks it; it neither sorts nor
    // filters. The filter runs when btnFiltroClick is called.
    connect(grdMDFe->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int coluna) {
        modeloLista->defineColunaDestaque(coluna);
        Busca_campo = modeloLista->campos().value(coluna);
        Descricao_campo_Busca = modeloLista->headerData(coluna, Qt::Horizontal).toString();
    });
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the earlier one would be lost.
    connect(grdMDFe->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { linhaDaListaMudou(); });
    // A reset drops the view's current row, so the first is selected again. The call after it
    // matters for an empty list, where no row change is signalled and the previous manifest would
    // stay on the pages.
    connect(modeloLista, &QAbstractItemModel::modelReset, this, [this] {
        if (modeloLista->rowCount() > 0)
            grdMDFe->selectRow(0);
        linhaDaListaMudou();
    });
    connect(grdMDFe, &QTableView::doubleClicked, this, [this] {
        if (!DSPadrao->vazio())
            pgcPrincipal->setCurrentWidget(tabManutencao);
    });

    grdCondutoresLista = new QTableWidget(0, 2, tabConsulta);
    grdCondutoresLista->setHorizontalHeaderLabels({QStringLiteral("NOME DO CONDUTOR"), QStringLiteral("CPF DO CONDUTOR")});
    grdCondutoresLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCondutoresLista->verticalHeader()->hide();
    grdCondutoresLista->horizontalHeader()->setStretchLastSection(true);
    grdCondutoresLista->setColumnWidth(0, 360); // a driver's whole name
    grdCondutoresLista->setMaximumHeight(110);
    grdCondutoresLista->setFocusPolicy(Qt::NoFocus);

    // The base window's grid gives its place to grdMDFe but is hidden, not deleted, so the base
    // class's pointer to it stays valid.
    auto* lista = qobject_cast<QBoxLayout*>(tabConsulta->layout());
    lista->replaceWidget(grdConsulta, grdMDFe);
    grdConsulta->hide();
    lista->insertWidget(1, grdCondutoresLista);
    // The stretch comes first, so widgets appended to this row later are pushed to its right end.
    barraAcoes = new QHBoxLayout;
    barraAcoes->addStretch();
    lista->addLayout(barraAcoes);

    // Fine search among the manifests read so far.
    connect(edtBuscaFina, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // Compares the start of the displayed text, ignoring case, and selects the first match. It
        // works on the loaded rows and fetches no further page; the filter is the search that asks
        // the database.
        const int coluna = int(modeloLista->campos().indexOf(Busca_campo));
        if (texto.isEmpty() || coluna < 0)
            return;
        for (int i = 0; i < modeloLista->rowCount(); ++i)
            if (modeloLista->index(i, coluna).data().toString().startsWith(texto, Qt::CaseInsensitive)) {
                grdMDFe->selectRow(i);
                return;
            }
    });
}

void TfrmCadMDFe::montaPaginas()
{
    lblObrigatorios = new QLabel(QStringLiteral("Os campos destacados em cor Azul são de preenchimento obrigatórios"),
                                 tabManutencao);
    lblObrigatorios->setStyleSheet(QStringLiteral("color: blue;"));
    pgcDados = new QTabWidget(tabManutencao);
    tabDados = montaDados();
    tabVeiculos = montaVeiculos();
    tabDocumentos = montaDocumentos();
    tabPercurso = montaPercurso();
    tabSeguro = detalhes->seguroContratante();
    tabValePedagio = detalhes->valePedagioCIOT();
    tabPagamento = detalhes->pagamento();
    tabInfAdicionais = montaInfAdicionais();
    pgcDados->addTab(tabDados, QStringLiteral("Dados MDFe"));
    pgcDados->addTab(tabVeiculos, QStringLiteral("Veículos / Condutores"));
    pgcDados->addTab(tabDocumentos, QStringLiteral("Documentos"));
    pgcDados->addTab(tabPercurso, QStringLiteral("Percurso"));
    pgcDados->addTab(tabSeguro, QStringLiteral("Seguro / Contratante"));
    pgcDados->addTab(tabValePedagio, QStringLiteral("Vale Pedagio / CIOT"));
    pgcDados->addTab(tabPagamento, QStringLiteral("Informações de Pagamento"));
    pgcDados->addTab(tabInfAdicionais, QStringLiteral("Informações Adicionais"));
    auto* manutencao = new QVBoxLayout(tabManutencao);
    manutencao->addWidget(lblObrigatorios);
    manutencao->addWidget(pgcDados, 1);
    // Connected after the pages are added: inserting the first tab already changes the current
    // page, and paginaMudou would run on a window half built. pgcDocumentos exists by now because
    // montaDocumentos created it.
    connect(pgcDados, &QTabWidget::currentChanged, this, [this] { paginaMudou(); });
    connect(pgcDocumentos, &QTabWidget::currentChanged, this, [this] { paginaMudou(); });
}

QWidget* TfrmCadMDFe::montaDados()
{
    auto* p = new QWidget;
    auto* g = new QGridLayout(p);
    edtCodigo = campoSomenteLeitura(p);
    edtSerie = campoSomenteLeitura(p);
    edtNumero = campoSomenteLeitura(p);
    edtEmissao = new QDateTimeEdit(p);
    edtSaida = new QDateTimeEdit(p);
    // These editors cannot be empty, so the minimum date stands for null: the special text shows
    // it as a blank, mostraDatas sets it for a null column, and ligaData turns it back into null.
    for (QDateTimeEdit* d : {edtEmissao, edtSaida}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        d->setCalendarPopup(true);
        d->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        d->setSpecialValueText(QStringLiteral(" "));
    }
    cbTpEmi = new QComboBox(p);
    cbTpEmi->addItem(QStringLiteral("Carga Própria"), 1);
    cbUFIni = new QComboBox(p);
    cbUFFim = new QComboBox(p);
    for (QComboBox* c : {cbUFIni, cbUFFim}) {
        c->addItems(Estados);
        c->addItem(QStringLiteral("EX"));
    }
    cbUnidade = new QComboBox(p);
    cbUnidade->addItem(QStringLiteral("KG"), 1);
    cbUnidade->addItem(QStringLiteral("TONELADA"), 2);
    edtQuantidade = new QLineEdit(p);
    edtQuantidade->setValidator(validadorDecimal(edtQuantidade, 4));
    edtValor = new QLineEdit(p);
    edtValor->setValidator(validadorDecimal(edtValor, 2));
    cbTpCarga = new QComboBox(p);
    const char* cargas[] = {"Granel sólido", "Granel líquido", "Frigorificada", "Conteinerizada", "Carga Geral",
                            "Neogranel", "Perigosa (granel sólido)", "Perigosa (granel líquido)",
                            "Perigosa (carga frigorificada)", "Perigosa (conteinerizada)", "Perigosa (carga geral)"};
    // The stored value is the two-digit text, not a number: position 0 gives "01" and position 10
    // gives "11". The loop's limit must follow the length of the array above.
    for (int i = 0; i < 11; ++i) {
        const QString codigo = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        cbTpCarga->addItem(codigo + QStringLiteral(" - ") + QString::fromUtf8(cargas[i]), codigo);
    }
    edtDescricaoProd = new QLineEdit(p);
    edtDescricaoProd->setMaxLength(120);
    edtEAN = new QLineEdit(p);
    edtEAN->setValidator(validadorDigitos(edtEAN, 14));
    edtNCM = new QLineEdit(p);
    edtNCM->setValidator(validadorDigitos(edtNCM, 8));
    edtCEPCarregamento = new QLineEdit(p);
    edtCEPCarregamento->setValidator(validadorDigitos(edtCEPCarregamento, 8));
    edtCEPDescarregamento = new QLineEdit(p);
    edtCEPDescarregamento->setValidator(validadorDigitos(edtCEPDescarregamento, 8));

    // The last value of each entry paints the label as required and nothing more.
    const QList<std::tuple<const char*, QWidget*, bool>> campos = {
        {"Código", edtCodigo, false},
        {"Série", edtSerie, false},
        {"Número", edtNumero, false},
        {"Emissão", edtEmissao, true},
        {"Saída", edtSaida, true},
        {"Tipo do Emitente ", cbTpEmi, false},
        {"Inicio do Transporte", cbUFIni, true},
        {"Final do Transporte", cbUFFim, true},
        {"Unidade Medida", cbUnidade, true},
        {"Quantidade", edtQuantidade, true},
        {"Valor", edtValor, true},
        {"Tipo da Carga", cbTpCarga, true},
        {"Descrição do produto predominante", edtDescricaoProd, true},
        {"GTIN", edtEAN, false},
        {"NCM", edtNCM, false},
        {"CEP Carregamento", edtCEPCarregamento, true},
        {"CEP Descarregamento", edtCEPDescarregamento, true},
    };
    // Two fields to a grid row, each taking a label column and a field column: the fourth entry
    // (3) goes to row 1, columns 2 and 3.
    int linha = 0;
    for (const auto& [texto, campo, marcado] : campos) {
        g->addWidget(rotulo(QString::fromUtf8(texto), marcado, p), linha / 2, (linha % 2) * 2);
        g->addWidget(campo, linha / 2, (linha % 2) * 2 + 1);
        ++linha;
    }
    g->setRowStretch(linha / 2 + 1, 1);

    vinculo->liga(edtCodigo, QStringLiteral("CODIGO"));
    vinculo->liga(edtSerie, QStringLiteral("SERIE"));
    vinculo->liga(edtNumero, QStringLiteral("NUMERO"));
    ligaData(edtEmissao, QStringLiteral("DH_EMI"));
    ligaData(edtSaida, QStringLiteral("DH_SAIDA"));
    vinculo->liga(cbTpEmi, QStringLiteral("TP_EMI"));
    vinculo->liga(cbUFIni, QStringLiteral("UF_INI"));
    vinculo->liga(cbUFFim, QStringLiteral("UF_FIM"));
    vinculo->liga(cbUnidade, QStringLiteral("CARGA_UNID"));
    vinculo->liga(edtQuantidade, QStringLiteral("CARGA_QUANT"));
    vinculo->liga(edtValor, QStringLiteral("CARGA_VALOR"));
    vinculo->liga(cbTpCarga, QStringLiteral("TP_CARGA"));
    vinculo->liga(edtDescricaoProd, QStringLiteral("DESCRICAO_PROD"));
    vinculo->liga(edtEAN, QStringLiteral("EAN"));
    vinculo->liga(edtNCM, QStringLiteral("NCM"));
    vinculo->liga(edtCEPCarregamento, QStringLiteral("CEP_CARREGAMENTO"));
    vinculo->liga(edtCEPDescarregamento, QStringLiteral("CEP_DESCARREGAMENTO"));
    // The search is recursive, so the line edits inside combos and date fields are covered too;
    // they are the ones that receive the keys. eventFilter turns Enter into a move to the next
    // field.
    for (QWidget* w : p->findChildren<QWidget*>())
        w->installEventFilter(this);
    return p;
}

QWidget* TfrmCadMDFe::montaVeiculos()
{
    auto* p = new QWidget;
    cbVeiculo = new QComboBox(p);
    const Dataset* tracao = m_listas->QTracao->dataset();
    for (int i = 0; i < tracao->quantidade(); ++i) {
        const QSqlRecord r = tracao->linha(i);
        cbVeiculo->addItem(r.value(QStringLiteral("PLACA")).toString() + QStringLiteral(" - ")
                               + r.value(QStringLiteral("RENAVAM")).toString(),
                           r.value(QStringLiteral("COD")));
    }
    cbVeiculo->setCurrentIndex(-1);
    vinculo->liga(cbVeiculo, QStringLiteral("COD_VEIC"));
    // activated is raised by the user's choice, not by setting the index in code, so showing
    // another record does not trigger the save in veiculoEscolhido.
    connect(cbVeiculo, &QComboBox::activated, this, [this] { veiculoEscolhido(); });

    // Apart from the combo, the fields in this grid are bound to nothing: mostraVeiculo fills them
    // from the vehicle's own row.
    auto* dados = new QGridLayout;
    edtRenavam = campoSomenteLeitura(p);
    edtTara = campoSomenteLeitura(p);
    edtCapKG = campoSomenteLeitura(p);
    edtCapM3 = campoSomenteLeitura(p);
    edtPropriedade = campoSomenteLeitura(p);
    edtTipoProprietario = campoSomenteLeitura(p);
    edtNomeProp = campoSomenteLeitura(p);
    edtDocProp = campoSomenteLeitura(p);
    edtRNTRCProp = campoSomenteLeitura(p);
    edtIEProp = campoSomenteLeitura(p);
    edtUFProp = campoSomenteLeitura(p);
    const QList<QPair<const char*, QWidget*>> campos = {
        {"Veículo (Placa)", cbVeiculo},     {"RENAVAM", edtRenavam},     {"Tara (KG)", edtTara},
        {"Capacidade (KG)", edtCapKG},      {"Capacidade (M3)", edtCapM3}, {"Propriedade", edtPropriedade},
        {"Tipo do Proprietário", edtTipoProprietario}, {"Proprietário", edtNomeProp},
        {"CPF / CNPJ", edtDocProp},         {"RNTRC", edtRNTRCProp},     {"IE", edtIEProp},
        {"UF", edtUFProp},
    };
    int linha = 0;
    // Three fields to a grid row here: entry 4 goes to row 1, columns 2 and 3.
    for (const auto& [texto, campo] : campos) {
        dados->addWidget(rotulo(QString::fromUtf8(texto), campo == cbVeiculo, p), linha / 3, (linha % 3) * 2);
        dados->addWidget(campo, linha / 3, (linha % 3) * 2 + 1);
        ++linha;
    }
    auto* listas = new QHBoxLayout;
    listas->addWidget(detalhes->reboques(), 1);
    listas->addWidget(detalhes->condutores(), 1);
    auto* v = new QVBoxLayout(p);
    v->addLayout(dados);
    v->addLayout(listas, 1);
    return p;
}

QWidget* TfrmCadMDFe::montaDocumentos()
{
    auto* p = new QWidget;
    pgcDocumentos = new QTabWidget(p);
    auto* nfe = new QWidget;
    pgcDocumentos->addTab(nfe, QStringLiteral("NFE Manual"));

    // Despite its name, COD_CTE holds the manifest's code in this table; ORDEM numbers the
    // documents within it, and the two form the key.
    QDOCsManuais = new Dataset(this);
    QDOCsManuais->defineConexao(m_dm.Conec());
    QDOCsManuais->defineTabela(QStringLiteral("MDFE_NEW_MANUAL_DOCS"), {QStringLiteral("COD_CTE"), QStringLiteral("ORDEM")});
    grdDocumentos = new GradeDataset(QDOCsManuais, nfe);
    grdDocumentos->defineColunas({{QStringLiteral("ORDEM"), QStringLiteral("Ordem")},
                                  {QStringLiteral("DESC_CARREGAMENTO"), QStringLiteral("Carregamento")},
                                  {QStringLiteral("TIPO"), QStringLiteral("Tipo Doc.")},
                                  {QStringLiteral("CHAVE"), QStringLiteral("Chave")},
                                  {QStringLiteral("DESC_MUNICIPIO"), QStringLiteral("Município")}});
    grdDocumentos->horizontalHeader()->setStretchLastSection(true);

    cbCarregamento = new QComboBox(nfe);
    cbMunicipio = new QComboBox(nfe);
    for (QComboBox* c : {cbCarregamento, cbMunicipio}) {
        preencheMunicipios(c, *m_listas);
        c->setMinimumContentsLength(20);
    }
    cbTipoDoc = new QComboBox(nfe);
    cbTipoDoc->addItem(QStringLiteral("NFE"));
    // Stored keys are offered as suggestions and another may be typed. The validator admits up to
    // 44 digits, the length of an NF-e access key, and also accepts fewer.
    cbChave = new QComboBox(nfe);
    cbChave->setEditable(true);
    cbChave->setMinimumContentsLength(44);
    cbChave->lineEdit()->setValidator(validadorDigitos(cbChave, 44));
    try {
        QSqlQuery q = consulta(QStringLiteral("SELECT CHAVE_ACESSO_NFE FROM NOTA_FISCAL "
                                             "WHERE CHAVE_ACESSO_NFE <> '' ORDER BY COD_NF DESC"), {});
        while (q.next())
            cbChave->addItem(q.value(0).toString());
    } catch (const DataError&) {
        // The table belongs to other software; without it keys are typed.
    }
    cbChave->setCurrentIndex(-1);
    btnIncluirDocumento = new QPushButton(QStringLiteral("Incluir"), nfe);
    btnExcluirDocumento = new QPushButton(QStringLiteral("Excluir"), nfe);
    connect(btnIncluirDocumento, &QPushButton::clicked, this, &TfrmCadMDFe::incluiDocumento);
    connect(btnExcluirDocumento, &QPushButton::clicked, this, &TfrmCadMDFe::excluiDocumento);

    auto* entrada = new QGridLayout;
    entrada->addWidget(new QLabel(QStringLiteral("Carregamento"), nfe), 0, 0);
    entrada->addWidget(new QLabel(QStringLiteral("Tipo Doc."), nfe), 0, 1);
    entrada->addWidget(new QLabel(QStringLiteral("Chave"), nfe), 0, 2);
    entrada->addWidget(new QLabel(QStringLiteral("Município"), nfe), 0, 3);
    entrada->addWidget(cbCarregamento, 1, 0);
    entrada->addWidget(cbTipoDoc, 1, 1);
    entrada->addWidget(cbChave, 1, 2);
    entrada->addWidget(cbMunicipio, 1, 3);
    entrada->addWidget(btnIncluirDocumento, 1, 4);
    entrada->addWidget(btnExcluirDocumento, 1, 5);
    entrada->setColumnStretch(2, 1);
    auto* v = new QVBoxLayout(nfe);
    v->addLayout(entrada);
    v->addWidget(grdDocumentos, 1);
    auto* externo = new QVBoxLayout(p);
    externo->addWidget(pgcDocumentos);
    return p;
}

// The route has no "Incluir" button: choosing a state in the combo stores it at once through
// percursoEscolhido. The rows are keyed by the manifest's code and ORDEM.
QWidget* TfrmCadMDFe::montaPercurso()
{
    auto* p = new QWidget;
    QPercurso = new Dataset(this);
    QPercurso->defineConexao(m_dm.Conec());
    QPercurso->defineTabela(QStringLiteral("MDFE_NEW_PERCURSO"), {QStringLiteral("COD_MDFE"), QStringLiteral("ORDEM")});
    grdPercurso = new GradeDataset(QPercurso, p);
    grdPercurso->defineColunas({{QStringLiteral("ORDEM"), QStringLiteral("Código")}, {QStringLiteral("UF"), QStringLiteral("UF")}});
    cbUFPercurso = new QComboBox(p);
    cbUFPercurso->addItems(Estados);
    cbUFPercurso->setCurrentIndex(-1);
    connect(cbUFPercurso, &QComboBox::activated, this, &TfrmCadMDFe::percursoEscolhido);
    btnExcluirPercurso = new QPushButton(QStringLiteral("Excluir"), p);
    connect(btnExcluirPercurso, &QPushButton::clicked, this, &TfrmCadMDFe::excluiPercurso);
    auto* entrada = new QHBoxLayout;
    entrada->addWidget(new QLabel(QStringLiteral("UF"), p));
    entrada->addWidget(cbUFPercurso);
    entrada->addWidget(btnExcluirPercurso);
    entrada->addStretch();
    auto* v = new QVBoxLayout(p);
    v->addLayout(entrada);
    v->addWidget(grdPercurso, 1);
    return p;
}

QWidget* TfrmCadMDFe::montaInfAdicionais()
{
    auto* p = new QWidget;
    mmInfoAdd = new QPlainTextEdit(p);
    vinculo->liga(mmInfoAdd, QStringLiteral("INFO_ADD"));
    auto* v = new QVBoxLayout(p);
    v->addWidget(new QLabel(QStringLiteral("Informações Adicionais"), p));
    v->addWidget(mmInfoAdd, 2);
    v->addWidget(detalhes->lacres(), 1);
    return p;
}

// Date and time fields: the binder keeps dates only.
void TfrmCadMDFe::ligaData(QDateTimeEdit* campo, const QString& nomeCampo)
{
    m_datas.append({campo, nomeCampo});
    connect(campo, &QDateTimeEdit::dateTimeChanged, this, [this, campo, nomeCampo](const QDateTime& valor) {
        // Setting a date in code raises the same signal as typing. Without this test, showing a
        // record would write its dates back and put the dataset into edit mode.
        if (m_mostrandoDatas)
            return;
        try {
            // Typing a date on a browsed manifest starts the edit by itself. edita() goes through
            // podeEntrarEmEdicao, so a refusal leaves the value unwritten.
            const bool pode = DSPadrao->editando()
                              || (DSPadrao->estado() == Dataset::Estado::Navegando && !DSPadrao->vazio()
                                  && DSPadrao->edita());
            if (pode)
                DSPadrao->defineValor(nomeCampo, valor == campo->minimumDateTime() ? QVariant() : QVariant(valor));
        } catch (const DataError& e) {
            KDialog(e.mensagem(), Titulo, QStringLiteral("ERRO"));
        }
        // Redrawn from the dataset in every outcome, so a refused or failed change returns to the
        // stored date instead of staying on screen.
        mostraDatas();
    });
}

// The flag must enclose the whole loop, because each setDateTime may signal a change that ligaData
// would otherwise take for the user's typing.
void TfrmCadMDFe::mostraDatas()
{
    m_mostrandoDatas = true;
    const QSqlRecord r = DSPadrao->registro();
    for (const auto& [campo, nome] : std::as_const(m_datas)) {
        const QVariant v = r.value(nome);
        campo->setDateTime(v.isNull() ? campo->minimumDateTime() : v.toDateTime());
    }
    m_mostrandoDatas = false;
}

// The page of the row and its lists; `codigo` 0 (or not listed) leaves the
// dataset open and empty, so that "Novo" can insert.
void TfrmCadMDFe::abreRegistro(int codigo)
{
    DSPadrao->abre(QStringLiteral("SELECT M.*, VEI.PLACA AS VEI_PLACA, FUNC.NOME_FUN AS FUNC_NOME_FUN") + Juncao
                       + QStringLiteral(" AND M.CODIGO = ?"),
                   {iEmp, codigo});
    abreDetalhes();
}

// Reopens the lists under the current code, so it also serves to show rows written outside the
// datasets, as importaNFe does. On a new manifest the code is 0, which clears the lists of the one
// shown before.
void TfrmCadMDFe::abreDetalhes()
{
    const int codigo = codigoAtual();
    // The municipalities as the look-up lists show them.
    QDOCsManuais->abre(QStringLiteral("SELECT D.*, "
                                      "(SELECT C.DESCRICAO || ' / ' || COALESCE(C.UF, '') || ' - ' || C.CODIGO_MUNICIPIO "
                                      "FROM MUNICIPIOS C WHERE C.CODIGO_MUNICIPIO = D.INI_IBGE) AS DESC_CARREGAMENTO, "
                                      "(SELECT C.DESCRICAO || ' / ' || COALESCE(C.UF, '') || ' - ' || C.CODIGO_MUNICIPIO "
                                      "FROM MUNICIPIOS C WHERE C.CODIGO_MUNICIPIO = D.MUNICIPIO) AS DESC_MUNICIPIO "
                                      "FROM MDFE_NEW_MANUAL_DOCS D WHERE D.COD_CTE=? ORDER BY D.ORDEM"),
                       {codigo});
    QPercurso->abre(QStringLiteral("SELECT * FROM MDFE_NEW_PERCURSO WHERE COD_MDFE=? ORDER BY ORDEM"), {codigo});
    detalhes->abre(codigo);
    // A read-only copy of the drivers for the list page; emptied first, since rows are appended
    // below.
    grdCondutoresLista->setRowCount(0);
    QSqlQuery q = consulta(QStringLiteral("SELECT NOME_COND, CPF_COND FROM MDFE_CONDUTORES WHERE COD_MDFE = ? ORDER BY CODIGO"),
                          {codigo});
    while (q.next()) {
        const int linha = grdCondutoresLista->rowCount();
        grdCondutoresLista->insertRow(linha);
        grdCondutoresLista->setItem(linha, 0, new QTableWidgetItem(q.value(0).toString()));
        grdCondutoresLista->setItem(linha, 1, new QTableWidgetItem(q.value(1).toString()));
    }
    // The TAC pages and the enabled controls depend on the row just read, so both are worked out
    // again after it.
    aplicaRegraTAC();
    ajustaEdicao();
}

// Ignored while editing, because opening another record would replace the buffer being typed into.
// With no current row the code is 0, which empties the pages.
void TfrmCadMDFe::linhaDaListaMudou()
{
    if (DSPadrao->editando())
        return;
    const QModelIndex atual = grdMDFe->currentIndex();
    const int codigo = atual.isValid() ? modeloLista->linha(atual.row()).value(0).toInt() : 0;
    executa(QStringLiteral("Erro ao ler o MDF-e"), [this, codigo] { abreRegistro(codigo); });
}

// The search column is set before btnFiltroClick, since filtra receives it; that call is also the
// first reading of the list.
void TfrmCadMDFe::FormShow()
{
    modeloLista->defineColunaDestaque(0);
    Busca_campo = modeloLista->campos().value(0);
    Descricao_campo_Busca = modeloLista->headerData(0, Qt::Horizontal).toString();
    btnFiltroClick();
    pgcPrincipal->setCurrentWidget(tabConsulta);
    pgcDados->setCurrentWidget(tabDados);
    edtFiltro->setFocus();
    DSPadraoStateChange();
}

void TfrmCadMDFe::btnFiltroClick()
{
    if (DSPadrao->editando())
        return;
    executa(QStringLiteral("Erro ao atualizar a lista"), [this] { modeloLista->filtra(Busca_campo, edtFiltro->text()); });
}

void TfrmCadMDFe::novoClick()
{
    // An insertion needs an open dataset. If the list never opened one, code 0 opens it empty.
    if (!DSPadrao->ativo())
        executa(QStringLiteral("Erro ao incluir o registro"), [this] { abreRegistro(0); });
    // Changing the page would run paginaMudou, which rereads details and may save; the flag holds
    // it back for this jump made by the program.
    m_trocandoPagina = true;
    pgcDados->setCurrentWidget(tabDados);
    m_trocandoPagina = false;
    TfrmCadNovo::novoClick();
    // The base step may end without an insertion, so the state is tested before the window is
    // prepared. abreDetalhes then runs with code 0 and clears the details of the manifest shown
    // before.
    if (DSPadrao->estado() == Dataset::Estado::Inserindo) {
        abreDetalhes();
        m_importacaoLiberada = true;
        aplicaRegraTAC();
        ajustaEdicao();
    }
}

// Typed amounts go to the database as exact text with a point.
bool TfrmCadMDFe::valoresValidos()
{
    for (const auto& [campo, nome] : {QPair<QLineEdit*, const char*>{edtQuantidade, "CARGA_QUANT"},
                                      QPair<QLineEdit*, const char*>{edtValor, "CARGA_VALOR"}}) {
        // Typed amounts sit in the dataset as text; a null or a value of another type is left
        // alone. For instance "1500,50" is stored as 1500.50, while a text that cannot be read
        // stops the save with the cursor on its field.
        const QVariant v = DSPadrao->valor(QString::fromLatin1(nome));
        if (v.isNull() || v.typeId() != QMetaType::QString)
            continue;
        const std::optional<Decimal> d = Decimal::Ler(v.toString());
        if (!d) {
            KDialog(QStringLiteral("O campo %1 aceita apenas números, como 1500,50. Corrija o valor e salve de novo.")
                        .arg(campo == edtValor ? QStringLiteral("Valor") : QStringLiteral("Quantidade")),
                    Titulo, Info);
            pgcDados->setCurrentWidget(tabDados);
            campo->setFocus();
            return false;
        }
        DSPadrao->defineValor(QString::fromLatin1(nome), d->ParaBanco());
    }
    return true;
}

// Runs before a post, and false refuses it. A row that already has a code is an update and needs
// no more than the check of the amounts; the rest prepares a first save.
bool TfrmCadMDFe::antesDePostar()
{
    if (!valoresValidos())
        return false;
    if (!DSPadrao->valor(QStringLiteral("CODIGO")).isNull())
        return true;
    // Zero is the answer that no number was obtained. Throwing stops the post before a row with
    // code 0 could be written.
    const int codigo = m_dm.BuscaUltimoCodigo(QStringLiteral("MDFE_NEW"), QStringLiteral("CODIGO"));
    if (codigo == 0)
        throw DataError(QStringLiteral("Erro ao buscar sequencia"));
    // On the first save the dates take the moment of saving, replacing those set when the row was
    // created; TP_EMI becomes 1, the one option of cbTpEmi.
    const QDateTime agora = QDateTime::currentDateTime();
    DSPadrao->defineValor(QStringLiteral("CODIGO"), codigo);
    DSPadrao->defineValor(QStringLiteral("DH_EMI"), agora);
    DSPadrao->defineValor(QStringLiteral("DH_SAIDA"), agora);
    DSPadrao->defineValor(QStringLiteral("TP_EMI"), 1);
    DSPadrao->defineValor(QStringLiteral("MODULO"), 1);
    DSPadrao->defineValor(QStringLiteral("MODELO"), 58);
    DSPadrao->defineValor(QStringLiteral("COD_EMP"), iEmp);
    DSPadrao->defineValor(QStringLiteral("STATUS_GERAL"), 0);
    return true;
}

// True means that nothing is left unsaved, which includes having had nothing to save. The argument
// asks to return to edit mode afterwards, for callers that save in the middle of the user's work.
bool TfrmCadMDFe::salvaInterno(bool voltaEditando)
{
    if (!DSPadrao->editando())
        return true;
    bool gravou = false;
    // Two ways to fail: executa returns false when an exception was raised, and gravou stays false
    // when the post was refused, for example by an invalid amount.
    if (!executa(QStringLiteral("Erro ao gravar o MDF-e"), [&] { gravou = DSPadrao->posta(); }) || !gravou)
        return false;
    const int codigo = codigoAtual();
    // Read again to bring the joined columns and details up to date. A failure here does not
    // change the result, because the row has been written by then.
    executa(QStringLiteral("Erro ao ler o MDF-e"), [&] {
        abreRegistro(codigo);
        if (voltaEditando)
            DSPadrao->edita();
    });
    return true;
}

void TfrmCadMDFe::gravarClick()
{
    if (!salvaInterno(false))
        return;
    if (veiculoTAC()) {
        // The row is saved already: these only tell what is missing.
        for (const DetalhesMDFe::Aviso& aviso : detalhes->avisosTAC())
            KDialog(aviso.texto, aviso.titulo, aviso.tipo);
    }
    m_importacaoLiberada = false;
    // Kept before the reload: the reset selects the first row and opens that manifest, after which
    // codigoAtual() would name another one.
    const int codigo = codigoAtual();
    pgcPrincipal->setCurrentWidget(tabConsulta);
    executa(QStringLiteral("Erro ao atualizar a lista"), [&] { modeloLista->recarrega(); });
    const int linha = modeloLista->linhaDoCodigo(codigo);
    if (linha >= 0) {
        grdMDFe->selectRow(linha);
    } else {
        // Not among the pages read (a manifest not numbered yet comes last):
        // no other row looks selected.
        const QSignalBlocker bloqueio(grdMDFe->selectionModel());
        // Signals are blocked because clearing the current row would call linhaDaListaMudou with
        // code 0 and empty the pages; the saved manifest is then opened directly.
        grdMDFe->selectionModel()->clear();
        executa(QStringLiteral("Erro ao ler o MDF-e"), [&] { abreRegistro(codigo); });
    }
    ajustaEdicao();
}

// A closed dataset or a null status gives 0, the same as a manifest not sent.
int TfrmCadMDFe::statusGeral() const
{
    return DSPadrao->ativo() ? DSPadrao->registro().value(QStringLiteral("STATUS_GERAL")).toInt() : 0;
}

// Asked before the dataset enters edit mode. From status 1 on the manifest is locked unless
// PodeEditar is set; a refusal for this reason is explained to the user.
bool TfrmCadMDFe::podeEntrarEmEdicao()
{
    if (!permite(QStringLiteral("A")))
        return false;
    if (statusGeral() >= 1 && !PodeEditar) {
        KDialog(QStringLiteral("MDFe não pode ser editado!"), Titulo, Info);
        return false;
    }
    return true;
}

// A TAC: a third party's vehicle whose owner is "TAC – Agregado" (0) or
// "TAC Independente" (1). The same rule shows the payment and toll pages
// and asks for their data after a save.
bool TfrmCadMDFe::veiculoTAC() const
{
    const QVariant veiculo = DSPadrao->ativo() ? DSPadrao->registro().value(QStringLiteral("COD_VEIC")) : QVariant();
    if (veiculo.isNull())
        return false;
    // Read from the vehicle's own row, by company and code, and not from the fields on screen.
    // P_TIPO is compared as text, so an empty type is not mistaken for 0.
    const QString propriedade = m_dm.RetornaStringTabela(QStringLiteral("PROPRIEDADE_VEIC"), QStringLiteral("VEICULOS"),
                                                         QStringLiteral("COD"), veiculo, QStringLiteral("COD_EMP"), iEmp);
    const QString tipo = m_dm.RetornaStringTabela(QStringLiteral("P_TIPO"), QStringLiteral("VEICULOS"), QStringLiteral("COD"),
                                                  veiculo, QStringLiteral("COD_EMP"), iEmp);
    return propriedade == u"T" && (tipo == u"0" || tipo == u"1");
}

void TfrmCadMDFe::aplicaRegraTAC()
{
    const bool tac = veiculoTAC();
    pgcDados->setTabVisible(pgcDados->indexOf(tabPagamento), tac);
    pgcDados->setTabVisible(pgcDados->indexOf(tabValePedagio), tac);
}

// Without a vehicle, or when the query fails, the record stays empty and every field below is
// written blank, so the data of the vehicle shown before does not linger.
void TfrmCadMDFe::mostraVeiculo()
{
    const QVariant veiculo = DSPadrao->ativo() ? DSPadrao->registro().value(QStringLiteral("COD_VEIC")) : QVariant();
    QSqlRecord r;
    if (!veiculo.isNull()) {
        try {
            QSqlQuery q = consulta(QStringLiteral("SELECT * FROM VEICULOS WHERE COD = ? AND COD_EMP = ?"), {veiculo, iEmp});
            if (q.next())
                r = q.record();
        } catch (const DataError&) {
            // Shown empty; the save reports the database's state.
        }
    }
    auto texto = [&r](const char* campo) { return r.value(QString::fromLatin1(campo)).toString(); };
    auto numero = [&r](const char* campo) {
        const auto d = Decimal::DoBanco(r.value(QString::fromLatin1(campo)));
        return d ? d->Texto() : QString();
    };
    edtRenavam->setText(texto("RENAVAM"));
    edtTara->setText(numero("TARA_KG"));
    edtCapKG->setText(numero("CAPACIDADE_KG"));
    edtCapM3->setText(numero("CAPACIDADE_M3"));
    const QString propriedade = texto("PROPRIEDADE_VEIC");
    edtPropriedade->setText(propriedade == u"P" ? QStringLiteral("Próprio")
                            : propriedade == u"T" ? QStringLiteral("Terceiro")
                                                  : propriedade);
    // Null is tested first because it would convert to 0 and be shown as "TAC – Agregado".
    const QVariant tipo = r.value(QStringLiteral("P_TIPO"));
    edtTipoProprietario->setText(tipo.isNull() ? QString()
                                 : tipo.toInt() == 0 ? QStringLiteral("TAC – Agregado")
                                 : tipo.toInt() == 1 ? QStringLiteral("TAC Independente")
                                                     : QStringLiteral("Outros"));
    edtNomeProp->setText(texto("P_NOME"));
    // The company number is preferred; the personal one is shown when the first is empty.
    edtDocProp->setText(texto("P_CNPJ").isEmpty() ? texto("P_CPF") : texto("P_CNPJ"));
    edtRNTRCProp->setText(texto("P_RNTRC"));
    edtIEProp->setText(texto("P_IE"));
    edtUFProp->setText(texto("P_UF"));
}

// Another traction vehicle: saved at once, so the pages show its data.
void TfrmCadMDFe::veiculoEscolhido()
{
    // Saves and returns to edit mode, so the user goes on typing. The rule is applied afterwards,
    // as the new vehicle may show or hide the payment and toll pages.
    if (DSPadrao->editando())
        salvaInterno(true);
    aplicaRegraTAC();
}

void TfrmCadMDFe::paginaMudou()
{
    // Set by novoClick while it changes the page itself.
    if (m_trocandoPagina)
        return;
    // Detail rows need the manifest's code.
    if (DSPadrao->estado() == Dataset::Estado::Inserindo && !salvaInterno(true))
        return;
    // Each change of page reads the details again, so the page that opens shows what the database
    // holds.
    executa(QStringLiteral("Erro ao ler o MDF-e"), [this] { abreDetalhes(); });
    aplicaRegraTAC();
}

// Any change of state closes the import. Steps that allow it, such as novoClick and btnAlterar,
// therefore set the flag after the change and then call ajustaEdicao again.
void TfrmCadMDFe::DSPadraoStateChange()
{
    TfrmCadNovo::DSPadraoStateChange();
    m_importacaoLiberada = false;
    ajustaEdicao();
}

// Recomputes the controls from the current state, so it can be called after any step and in any
// order.
void TfrmCadMDFe::ajustaEdicao()
{
    if (!m_montado)
        return;
    const bool editando = DSPadrao->editando();
    // Open means not sent, or PodeEditar set. With status 1 and PodeEditar, documents (while
    // editing) and details are enabled, yet the route and btnAlterar stay disabled, because they
    // test the status alone.
    const bool aberto = statusGeral() == 0 || PodeEditar;
    const bool temCodigo = codigoAtual() > 0;
    btnAlterar->setEnabled(DSPadrao->estado() == Dataset::Estado::Navegando && !DSPadrao->vazio() && statusGeral() == 0);
    // Enabled in both modes since the button has two roles: dropping the edits, or cancelling the
    // manifest being browsed.
    btnCancelar->setEnabled(editando || (DSPadrao->estado() == Dataset::Estado::Navegando && !DSPadrao->vazio()));
    btnImportarNFe->setEnabled(m_importacaoLiberada && editando);
    // The list and its filter are locked during an edit, so the row selected stays the one being
    // edited.
    grdMDFe->setEnabled(!editando);
    edtFiltro->setEnabled(!editando);
    btnFiltrar->setEnabled(!editando);
    const bool documentos = editando && aberto;
    for (QWidget* w : std::initializer_list<QWidget*>{cbCarregamento, cbTipoDoc, cbChave, cbMunicipio,
                                                      btnIncluirDocumento, btnExcluirDocumento})
        w->setEnabled(documentos);
    // Route rows are stored directly under the manifest's code, so they need a code and status 0
    // but not edit mode. The details handled by DetalhesMDFe likewise need a code.
    const bool percurso = temCodigo && statusGeral() == 0;
    cbUFPercurso->setEnabled(percurso);
    btnExcluirPercurso->setEnabled(percurso);
    detalhes->defineEditavel(temCodigo && aberto);
}

// Runs the action between the start of a transaction and its commit, and returns true only once
// committed. The action reports failure by throwing, and must set m_gravouNaTransacao as soon as
// DSPadrao has posted, since the recovery below depends on it.
bool TfrmCadMDFe::emTransacao(const QString& textoErro, const std::function<void()>& acao)
{
    QSqlDatabase banco = m_dm.Conec();
    // Taken before the action, which may post a new row and change it. Zero therefore tells the
    // recovery that the manifest did not exist before this transaction.
    const int codigo = codigoAtual();
    m_gravouNaTransacao = false;
    if (!banco.transaction()) {
        KDialog(textoErro, Titulo, QStringLiteral("ERRO"), banco.lastError().text());
        return false;
    }
    try {
        acao();
        // A failed commit is thrown so that it takes the same path as a failed action: rollback,
        // reread and message.
        if (!banco.commit())
            throw DataError(banco.lastError().text());
        return true;
    } catch (const std::exception& e) {
        banco.rollback();
        // A refused post keeps what was typed; a row posted and then rolled
        // back is read again, so the window shows what the database holds.
        if (m_gravouNaTransacao) {
            // Leaves edit mode first; otherwise linhaDaListaMudou would return at once. A manifest
            // that existed is read again, while one inserted in this transaction is gone, so the
            // window goes back to the list's row.
            DSPadrao->cancela();
            if (codigo > 0)
                executa(QStringLiteral("Erro ao ler o MDF-e"), [&] { abreRegistro(codigo); });
            else
                linhaDaListaMudou();
        }
        KDialog(textoErro, Titulo, QStringLiteral("ERRO"), QString::fromStdString(e.what()));
        return false;
    }
}

void TfrmCadMDFe::importaNFe(const QString& arquivo)
{
    NotaFiscalLida nota;
    QString erro;
    // The tests run in this order, so the file is read only when there is an edit to receive it
    // and a name was given. The reader's own reason, if any, goes along as the detail of the
    // message.
    if (!DSPadrao->editando() || arquivo.isEmpty() || !LeitorNFe::Ler(arquivo, nota, erro)) {
        KDialog(QStringLiteral("Arquivo xml inválido ou cancelado pelo usuário!"), Titulo, Info, erro);
        return;
    }
    // Turns typed amounts such as "1500,50" into the database's form before they are added to, and
    // stops here if one is not a number.
    if (!valoresValidos())
        return;
    const bool importou = emTransacao(QStringLiteral("Erro ao importar a NF-e. Nada foi gravado; tente de novo."), [&] {
        // The note is added to the totals already there: 1000.00 plus a note of 250.50 gives
        // 1250.50. The states, in contrast, are replaced, so they are those of the note imported
        // last.
        const Decimal valor = decimalOuZero(DSPadrao->valor(QStringLiteral("CARGA_VALOR"))) + nota.vNF;
        const Decimal peso = decimalOuZero(DSPadrao->valor(QStringLiteral("CARGA_QUANT"))) + nota.pesoB;
        DSPadrao->defineValor(QStringLiteral("CARGA_VALOR"), valor.ParaBanco());
        DSPadrao->defineValor(QStringLiteral("CARGA_QUANT"), peso.ParaBanco());
        // Unit 1 is the KG entry of cbUnidade, set along with the weight just added.
        DSPadrao->defineValor(QStringLiteral("CARGA_UNID"), 1);
        DSPadrao->defineValor(QStringLiteral("UF_INI"), nota.ufEmitente);
        DSPadrao->defineValor(QStringLiteral("UF_FIM"), nota.ufDestinatario);
        // The manifest is posted before its document, because a new one gets its code in this post
        // and the document's row needs it.
        if (!DSPadrao->posta())
            throw DataError(QStringLiteral("O MDF-e não foi gravado."));
        // Set straight after the post: from here on a failure means the window shows a row that
        // the rollback undoes.
        m_gravouNaTransacao = true;
        const int codigo = codigoAtual();
        abreRegistro(codigo);
        DSPadrao->edita();
        const int ordem = m_dm.BuscaUltimoCodigo(QStringLiteral("MDFE_NEW_MANUAL_DOCS"), QStringLiteral("ORDEM"),
                                                 QStringLiteral("COD_CTE"), codigo);
        if (ordem == 0)
            throw DataError(QStringLiteral("Erro ao buscar sequencia"));
        // The note's value and weight are kept in the document's row so that excluiDocumento can
        // later take the same amounts off the totals.
        consulta(QStringLiteral("INSERT INTO MDFE_NEW_MANUAL_DOCS (COD_CTE, ORDEM, TIPO, CHAVE, MUNICIPIO, INI_IBGE, "
                               "VALOR_NF, PESO_NF) VALUES (?, ?, 'NFE', ?, ?, ?, ?, ?)"),
                {codigo, ordem, nota.chave, nota.municipioDestinatario.toInt(), nota.municipioEmitente.toInt(),
                 nota.vNF.ParaBanco(), nota.pesoB.ParaBanco()});
    });
    if (!importou)
        return;
    // The details were opened inside the transaction before the document was inserted, so they are
    // read again to show it.
    executa(QStringLiteral("Erro ao ler o MDF-e"), [this] { abreDetalhes(); });
    KDialog(QStringLiteral("NF-e importada com sucesso!"), Titulo, Info);
}

// A key typed by hand brings no value or weight, so the totals do not change and VALOR_NF and
// PESO_NF are not set. Removing such a document later subtracts zero.
void TfrmCadMDFe::incluiDocumento()
{
    const QString chave = cbChave->currentText().trimmed();
    if (!DSPadrao->editando() || chave.isEmpty())
        return;
    // The document needs the manifest's code, which a new row gets when posted; the edit then goes
    // on.
    if (DSPadrao->estado() == Dataset::Estado::Inserindo && !salvaInterno(true))
        return;
    const int codigo = codigoAtual();
    executa(QStringLiteral("Erro ao incluir o documento"), [&] {
        const int ordem = m_dm.BuscaUltimoCodigo(QStringLiteral("MDFE_NEW_MANUAL_DOCS"), QStringLiteral("ORDEM"),
                                                 QStringLiteral("COD_CTE"), codigo);
        if (ordem == 0)
            throw DataError(QStringLiteral("Erro ao buscar sequencia"));
        QDOCsManuais->insere();
        QDOCsManuais->defineValor(QStringLiteral("COD_CTE"), codigo);
        QDOCsManuais->defineValor(QStringLiteral("ORDEM"), ordem);
        QDOCsManuais->defineValor(QStringLiteral("TIPO"), cbTipoDoc->currentText());
        QDOCsManuais->defineValor(QStringLiteral("CHAVE"), chave);
        QDOCsManuais->defineValor(QStringLiteral("INI_IBGE"), cbCarregamento->currentData());
        QDOCsManuais->defineValor(QStringLiteral("MUNICIPIO"), cbMunicipio->currentData());
        // A failed post would leave the list's dataset in insertion, so it is cancelled first; the
        // exception goes on to executa, which reports it.
        try {
            QDOCsManuais->posta();
        } catch (...) {
            QDOCsManuais->cancela();
            throw;
        }
    });
    cbChave->setCurrentIndex(-1);
    // Needed besides the index: a typed key leaves the index at -1, and setting the same index
    // again would not clear the text.
    cbChave->clearEditText();
}

// The document's weight and value leave the totals with it.
void TfrmCadMDFe::excluiDocumento()
{
    if (!DSPadrao->editando() || QDOCsManuais->vazio() || QDOCsManuais->posicao() < 0)
        return;
    // A copy is taken because abreRegistro reopens this dataset inside the transaction, while the
    // values identify and measure the document being removed.
    const QSqlRecord documento = QDOCsManuais->registro();
    const bool excluiu = emTransacao(QStringLiteral("Erro ao excluir o documento. Nada foi alterado; tente de novo."), [&] {
        // Undoes what importaNFe added: 1250.50 less a note of 250.50 returns to 1000.00. A
        // document without amounts counts as zero.
        const Decimal peso = decimalOuZero(DSPadrao->valor(QStringLiteral("CARGA_QUANT")))
                             - decimalOuZero(documento.value(QStringLiteral("PESO_NF")));
        const Decimal valor = decimalOuZero(DSPadrao->valor(QStringLiteral("CARGA_VALOR")))
                              - decimalOuZero(documento.value(QStringLiteral("VALOR_NF")));
        // Deleted by SQL on the same connection, so the removal and the new totals are committed
        // or undone together.
        consulta(QStringLiteral("DELETE FROM MDFE_NEW_MANUAL_DOCS WHERE COD_CTE = ? AND ORDEM = ?"),
                {documento.value(QStringLiteral("COD_CTE")), documento.value(QStringLiteral("ORDEM"))});
        DSPadrao->defineValor(QStringLiteral("CARGA_QUANT"), peso.ParaBanco());
        DSPadrao->defineValor(QStringLiteral("CARGA_VALOR"), valor.ParaBanco());
        if (!DSPadrao->posta())
            throw DataError(QStringLiteral("O MDF-e não foi gravado."));
        m_gravouNaTransacao = true;
        abreRegistro(codigoAtual());
        DSPadrao->edita();
    });
    // The post and the return to edit mode cleared the flag through DSPadraoStateChange, so it is
    // set again once the transaction has ended well.
    if (excluiu)
        m_importacaoLiberada = true;
    ajustaEdicao();
}

void TfrmCadMDFe::percursoEscolhido()
{
    const QString uf = cbUFPercurso->currentText();
    // The combo works as a button: its text is read first and the choice cleared at once, so it is
    // ready for another state whatever happens below.
    cbUFPercurso->setCurrentIndex(-1);
    const int codigo = codigoAtual();
    if (uf.isEmpty() || codigo == 0 || statusGeral() != 0)
        return;
    const QSqlRecord r = DSPadrao->registro();
    // The route lists the states in between: for a transport from SP to BA, MG may be added but SP
    // and BA are refused.
    if (uf == r.value(QStringLiteral("UF_INI")).toString() || uf == r.value(QStringLiteral("UF_FIM")).toString()) {
        KDialog(QStringLiteral("Os Estados de Origem e Destino não podem conter no percurso!"),
                QStringLiteral("Não Informar"), Info);
        return;
    }
    executa(QStringLiteral("Erro ao incluir o estado do percurso"), [&] {
        const int ordem = m_dm.BuscaUltimoCodigo(QStringLiteral("MDFE_NEW_PERCURSO"), QStringLiteral("ORDEM"),
                                                 QStringLiteral("COD_MDFE"), codigo);
        if (ordem == 0)
            throw DataError(QStringLiteral("Erro ao buscar sequencia"));
        QPercurso->insere();
        QPercurso->defineValor(QStringLiteral("COD_MDFE"), codigo);
        QPercurso->defineValor(QStringLiteral("ORDEM"), ordem);
        QPercurso->defineValor(QStringLiteral("UF"), uf);
        // As with documents, a failed post is cancelled so the dataset leaves insertion before the
        // error is shown.
        try {
            QPercurso->posta();
        } catch (...) {
            QPercurso->cancela();
            throw;
        }
    });
    cbUFPercurso->setFocus();
}

void TfrmCadMDFe::excluiPercurso()
{
    // Same condition that enables the button in ajustaEdicao, tested again here; an empty list has
    // no row to remove.
    if (statusGeral() != 0 || QPercurso->vazio())
        return;
    executa(QStringLiteral("Erro ao excluir o estado do percurso"), [this] { QPercurso->exclui(); });
}

// Enter moves to the next field of the data pages.
bool TfrmCadMDFe::eventFilter(QObject* objeto, QEvent* e)
{
    // The filter box is left out, so Enter there goes on to the base window's handling.
    if (e->type() == QEvent::KeyPress && objeto != edtFiltro) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        auto* w = qobject_cast<QWidget*>(objeto);
        // Restricted to widgets inside the main data page. Returning true consumes the key, so the
        // field itself does not react to Enter as well; other keys and pages go to the base class.
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && w && tabDados->isAncestorOf(w)) {
            focusNextChild();
            return true;
        }
    }
    return TfrmCadNovo::eventFilter(objeto, e);
}
