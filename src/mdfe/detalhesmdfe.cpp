/*
 * Builds the detail panels of an MDF-e (trailers, drivers, contractor and insurance, toll vouchers
 * and CIOT, payments, seals) and keeps their rows in the database as the user works. Privado holds
 * the widgets, the open manifest code and the edit flag; each add checks its inputs, writes
 * through grava and then reloads the grids from the tables. Grids carry the row codes, so removal
 * and the payment details start from the selected row. The constructor builds the widgets without
 * reading data, so abre has to run before the lists show anything or an add can write. avisosTAC
 * later reads the stored rows, not the screen, and returns warnings.
 */
#include "mdfe/detalhesmdfe.h"

#include "common/decimal.h"
#include "common/func.h"
#include "data/dataerror.h"
#include "data/execucaosql.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace {

// These feed the title and type arguments of KDialog. Input refusals in the payment, component and
// instalment adds use TituloErro with Erro, except for a missing payment selection; the other adds
// use Titulo with Info.
const QString Titulo = QStringLiteral("MDF-e");
const QString TituloErro = QStringLiteral("Erro no MDF-e");
const QString Info = QStringLiteral("INFO");
const QString Erro = QStringLiteral("ERRO");

// One fixed choice. The code is what goes to the database, while the two texts differ only in
// presentation: the chooser may show a longer wording than the grid cell. The texts hold accented
// letters and are read as UTF-8; the codes are plain ASCII.
struct Opcao {
    const char* codigo;
    const char* texto; // in the chooser
    const char* grade; // in the grid
};

// The codes are strings with a leading zero and are compared as text, so "01" matches but "1" does
// not. The same table fills the chooser and translates the stored code for the grid, which keeps
// both in step.
const Opcao TiposVale[] = {
    {"01", "01 - TAG", "01 - TAG"},
    {"04", "04 -Leitura de placa (pela placa de identificação veicular) ", "04 - Leitura de placa"},
};

const Opcao Combinacoes[] = {
    {"02", "02 Veículo Comercial 2 eixos;", "02 Veículo Comercial 2 eixos"},
    {"04", "04 Veículo Comercial 3 eixos;", "04 Veículo Comercial 3 eixos"},
    {"06", "06 Veículo Comercial 4 eixos;", "06 Veículo Comercial 4 eixos"},
    {"07", "07 Veículo Comercial 5 eixos;", "07 Veículo Comercial 5 eixos"},
    {"08", "08 Veículo Comercial 6 eixos;", "08 Veículo Comercial 6 eixos"},
    {"10", "10 Veículo Comercial 7 eixos;", "10 Veículo Comercial 7 eixos"},
    {"11", "11 Veículo Comercial 8 eixos;", "11 Veículo Comercial 8 eixos"},
    {"12", "12 Veículo Comercial 9 eixos;", "12 Veículo Comercial 9 eixos"},
    {"13", "13 Veículo Comercial 10 eixos;", "13 Veículo Comercial 10 eixos"},
    {"14", "14 Veículo Comercial Acima de 10 eixos;", "14 Veículo Comercial Acima de 10 eixos"},
};

// adicionaComponente tests for the code "99" by its text and then demands a description, so
// changing that code here means changing it there too.
const Opcao TiposComponente[] = {
    {"01", "01 - Vale Pedágio", "01 - Vale Pedágio"},
    {"02", "02 - Impostos, taxas e contribuições", "02 - Impostos, taxas e contribuições"},
    {"03", "03 - Despesas (bancárias, meios de pagamento, outras)",
     "03 - Despesas (bancárias, meios de pagamento, outras)"},
    {"04", "04 - Frete", "04 - Frete"},
    {"99", "99 - Outros", "99 - Outros"},
};

// The array is taken by reference so that its size N is deduced and the loop covers the whole
// table without an end marker. For example, "04" looked up in TiposVale gives "04 - Leitura de
// placa".
template <std::size_t N> QString textoGrade(const Opcao (&opcoes)[N], const QString& codigo)
{
    for (const Opcao& o : opcoes)
        if (codigo == QLatin1String(o.codigo))
            return QString::fromUtf8(o.grade);
    // A code outside the table is shown as it is stored, so an unknown value stays visible in the
    // grid, and an empty or null column gives an empty cell.
    return codigo;
}

// The code travels as item data and the text is only the label, so codigoEscolhido gets the stored
// form back without parsing the text.
template <std::size_t N> QComboBox* escolha(const Opcao (&opcoes)[N], const char* nome, bool vazia, QWidget* pai)
{
    auto* cb = new QComboBox(pai);
    cb->setObjectName(QLatin1String(nome));
    for (const Opcao& o : opcoes)
        cb->addItem(QString::fromUtf8(o.texto), QString::fromLatin1(o.codigo));
    // A combo box selects its first item as soon as it is filled, so the empty start has to be set
    // explicitly with -1. Choosers built with vazia make the user pick on purpose.
    cb->setCurrentIndex(vazia ? -1 : 0);
    return cb;
}

// Without a selection the result is a null string, which callers either refuse through isEmpty or
// turn into a database NULL with textoOuNulo.
QString codigoEscolhido(const QComboBox* cb)
{
    return cb->currentIndex() < 0 ? QString() : cb->currentData().toString();
}

// The limit counts typed characters, punctuation included. Document fields therefore need room for
// dots, slash and dash even though only the digits are stored.
QLineEdit* campo(const char* nome, int tamanho, QWidget* pai)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setMaxLength(tamanho);
    return e;
}

QPushButton* botao(const char* nome, const QString& texto, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    return b;
}

// The grid is display only: cells can't be edited, and one whole row is selected at a time, which
// is what lets codigoAtual speak of a single current row.
QTableWidget* grade(const char* nome, const QStringList& colunas, QWidget* pai)
{
    auto* t = new QTableWidget(0, static_cast<int>(colunas.size()), pai);
    t->setObjectName(QLatin1String(nome));
    t->setHorizontalHeaderLabels(colunas);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// One row of a grid; the row code rides on the first cell.
void adicionaLinha(QTableWidget* t, const QVariant& codigo, const QStringList& valores)
{
    const int linha = t->rowCount();
    t->insertRow(linha);
    for (int c = 0; c < valores.size(); ++c) {
        auto* item = new QTableWidgetItem(valores[c]);
        // Only column 0 carries the code, so codigoAtual and preenche look there whichever cell is
        // current. The table takes ownership of each item through setItem.
        if (c == 0)
            item->setData(Qt::UserRole, codigo);
        t->setItem(linha, c, item);
    }
}

// Zero stands for "no row": the table is empty, nothing is current, or the first cell is missing.
// Callers treat 0 as nothing selected, so a stored row needs a code other than 0 to be selectable
// for removal or details.
int codigoAtual(const QTableWidget* t)
{
    const int linha = t->currentRow();
    if (linha < 0 || !t->item(linha, 0))
        return 0;
    return t->item(linha, 0)->data(Qt::UserRole).toInt();
}

// Buttons "Adicionar" and "Remover" beside the inputs, the grid below.
QWidget* painel(QWidget* pai, QLayout* entradas, QPushButton* adiciona, QPushButton* remove, QTableWidget* t)
{
    // The inputs, buttons and grid were created with another parent; placing their layouts inside
    // w makes Qt reparent them to w. The returned panel thus owns all of its parts and can be
    // shown, moved or deleted as one.
    auto* w = new QWidget(pai);
    auto* v = new QVBoxLayout(w);
    auto* linha = new QHBoxLayout;
    linha->addLayout(entradas, 1);
    auto* botoes = new QVBoxLayout;
    botoes->addWidget(adiciona);
    botoes->addWidget(remove);
    botoes->addStretch();
    linha->addLayout(botoes);
    v->addLayout(linha);
    v->addWidget(t, 1);
    return w;
}

// Formats with two decimals and a decimal comma, so a stored 1500.5 is shown as 1500,50. When
// DoBanco yields no value the cell stays blank instead of showing zero.
QString dinheiro(const QVariant& valor)
{
    const std::optional<Decimal> d = Decimal::DoBanco(valor);
    return d ? d->Texto(2).replace(u'.', u',') : QString();
}

// NUMERIC columns come back as text, read exactly.
QSqlQuery executa(const QSqlDatabase& banco, const QString& sql, const QVariantList& valores = {})
{
    return ExecutaSql(banco, sql, valores, {}, true);
}

// The null variant keeps the string type, so the driver binds a text NULL. An optional field left
// blank is thus stored as NULL and not as an empty string.
QVariant textoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
}

// Input checks stop with the message and put the focus on the field.
bool recusa(QWidget* campo, const QString& texto, const QString& titulo, const QString& tipo)
{
    KDialog(texto, titulo, tipo);
    if (campo)
        campo->setFocus();
    // The result is always false, so a check can report and fail in a single return statement.
    // Callers that return nothing discard it with void(...).
    return false;
}

} // namespace

// State and widgets behind DetalhesMDFe. The widget pointers are null until the monta methods run
// in the constructor, and they are plain references to objects owned by their Qt parents, so
// destroying this struct deletes no widget.
struct DetalhesMDFe::Privado {
    // Held by reference, so the TDM passed to the constructor must outlive this object. The
    // connection is asked for again at each statement.
    TDM& dm;
    // Code of the open manifest, with 0 meaning none. With 0 the adds return at once, preenche
    // only empties its grid and avisosTAC gives an empty list.
    int codigo = 0;
    // Checked inside each add, in remove and in gravaBanco as well as through the disabled
    // buttons, so a call that does not come from a button still respects it.
    bool editavel = true;
    // Collects the add and remove buttons as novoBotao creates them, so defineEditavel can switch
    // them together. A button made directly with botao would escape that switch.
    QList<QPushButton*> botoes;

    QWidget* wReboques = nullptr;
    QComboBox* cbReboque = nullptr;
    QTableWidget* grdReboques = nullptr;

    QWidget* wCondutores = nullptr;
    QComboBox* cbCondutor = nullptr;
    QTableWidget* grdCondutores = nullptr;

    QWidget* wSeguroContratante = nullptr;
    QLineEdit* edtContratante = nullptr;
    QTableWidget* grdContratantes = nullptr;
    QLineEdit *edtSegResponsavel = nullptr, *edtSegCNPJResp = nullptr, *edtSeguradora = nullptr,
              *edtSegCNPJSeg = nullptr, *edtSegApolice = nullptr, *edtSegAverbacao = nullptr;
    QTableWidget* grdSeguros = nullptr;

    QWidget* wValeCIOT = nullptr;
    QLineEdit *edtValeCNPJResp = nullptr, *edtValeCNPJForn = nullptr, *edtValeComprovante = nullptr,
              *edtValeValor = nullptr;
    QComboBox *cbValeTipo = nullptr, *cbValeCombinacao = nullptr;
    QTableWidget* grdVales = nullptr;
    QLineEdit *edtCIOT = nullptr, *edtCIOTCNPJ = nullptr;
    QTableWidget* grdCIOT = nullptr;

    QWidget* wPagamento = nullptr;
    QLineEdit *edtPagResponsavel = nullptr, *edtPagCNPJ = nullptr, *edtPagIdEstrangeiro = nullptr,
              *edtPagValorContrato = nullptr, *edtPagValorAdiant = nullptr;
    QComboBox* cbPagTipo = nullptr;
    QTableWidget* grdPagamentos = nullptr;
    QLineEdit *edtPagBanco = nullptr, *edtPagAgencia = nullptr, *edtPagCNPJIPEF = nullptr, *edtPagPIX = nullptr;
    QComboBox* cbCompTipo = nullptr;
    QLineEdit *edtCompValor = nullptr, *edtCompDescricao = nullptr;
    QTableWidget* grdComponentes = nullptr;
    QLineEdit *edtParcNumero = nullptr, *edtParcVencimento = nullptr, *edtParcValor = nullptr;
    QTableWidget* grdParcelas = nullptr;

    QWidget* wLacres = nullptr;
    QLineEdit* edtLacre = nullptr;
    QTableWidget* grdLacres = nullptr;

    explicit Privado(TDM& m)
        : dm(m)
    {
    }

    // Common way for this struct to reach the database. A DataError passes through to the caller,
    // so calls have to run under grava, recarrega, recarregaPagamento or another catch of
    // DataError.
    QSqlQuery sql(const QString& texto, const QVariantList& valores = {}) const
    {
        return executa(dm.Conec(), texto, valores);
    }

    // Runs one add or remove; a database failure is told and leaves the inputs.
    bool grava(const std::function<void()>& passo)
    {
        try {
            passo();
            // True says only that no DataError was raised. A step that returns early, for a
            // duplicate or a value over the limit, also ends here, so steps that must tell these
            // cases apart set a flag of their own.
            return true;
        } catch (const DataError& e) {
            KDialog(QStringLiteral("Não foi possível gravar a alteração no banco de dados. Verifique a conexão com o "
                                   "banco e tente novamente."),
                    Titulo, Erro, e.mensagem());
            return false;
        }
    }

    // Use this instead of botao for buttons that change data, because the registration in botoes
    // is what makes them follow the edit state.
    QPushButton* novoBotao(const char* nome, const QString& texto, QWidget* pai)
    {
        QPushButton* b = botao(nome, texto, pai);
        botoes << b;
        return b;
    }

    // An optional CNPJ/CPF field: its digits, or nothing after telling the user.
    bool documentoValido(QLineEdit* e, const QString& rotulo, const QString& titulo, const QString& tipo) const
    {
        // Text without a single digit counts as not filled in and passes, so requiring a document
        // is left to the caller. Otherwise ValidaCPFCNPJ decides on the text as typed, punctuation
        // included.
        if (Func::SomenteDigitos(e->text()).isEmpty() || Func::ValidaCPFCNPJ(e->text()))
            return true;
        return recusa(e,
                      QStringLiteral("O CNPJ/CPF informado em \"%1\" é inválido. Confira os dígitos e informe "
                                     "novamente.")
                          .arg(rotulo),
                      titulo, tipo);
    }

    // A money field: empty gives a null value; letters, a negative value or
    // more than two decimals are refused.
    bool valorValido(QLineEdit* e, const QString& rotulo, const QString& titulo, const QString& tipo,
                     std::optional<Decimal>& valor) const
    {
        // The result is cleared first, so an empty field is told apart from a typed zero: both
        // return true, but the first leaves valor without a value. Callers that need an amount
        // therefore test for no value and for zero after this call.
        valor.reset();
        if (e->text().trimmed().isEmpty())
            return true;
        valor = Decimal::Ler(e->text());
        // The order matters: the value is only looked into once Ler has produced one. On refusal
        // it is reset again, so a caller never finds a rejected amount in valor.
        if (valor && !valor->Negativo() && valor->CabeEm(2))
            return true;
        valor.reset();
        return recusa(e,
                      QStringLiteral("O valor informado em \"%1\" é inválido. Use somente números, com até duas "
                                     "casas decimais (exemplo: 1500,00).")
                          .arg(rotulo),
                      titulo, tipo);
    }

    // ---- lists -------------------------------------------------------------

    void carregaEscolhas()
    {
        // Both choosers are emptied before the first query, so opening another manifest does not
        // add the same entries twice.
        cbCondutor->clear();
        cbReboque->clear();
        QSqlQuery f = sql(QStringLiteral("SELECT COD_FUN, NOME_FUN, CPF_FUN FROM FUNCIONARIO ORDER BY NOME_FUN"));
        while (f.next())
            cbCondutor->addItem(QStringLiteral("%1 - %2 - %3")
                                    .arg(f.value(0).toString(), f.value(1).toString(), f.value(2).toString()),
                                f.value(0).toInt());
        // Filling selected the first entry; -1 takes that back. The adds do nothing while the
        // index is negative, so no driver can be added without being chosen.
        cbCondutor->setCurrentIndex(-1);
        // Offers only the vehicles of the company in iEmp that have TIPO_VEICULO 1.
        // adicionaReboque repeats the company condition when it reads the chosen vehicle, though
        // not the type.
        QSqlQuery v = sql(QStringLiteral("SELECT COD, PLACA, RENAVAM FROM VEICULOS WHERE COD_EMP = ? AND "
                                         "TIPO_VEICULO = 1 ORDER BY PLACA"),
                          {iEmp});
        while (v.next())
            cbReboque->addItem(QStringLiteral("%1 - %2").arg(v.value(1).toString(), v.value(2).toString()),
                               v.value(0).toInt());
        cbReboque->setCurrentIndex(-1);
    }

    // Fills `t` with the manifest's rows of `select` (row code first).
    void preenche(QTableWidget* t, const QString& select,
                  const std::function<QStringList(const QSqlQuery&)>& colunas, const QVariant& chave)
    {
        // The selected code is remembered before the rows go, because emptying the table loses the
        // selection. Row numbers would not do: after a removal the same number can point to
        // another record.
        const int anterior = codigoAtual(t);
        t->setRowCount(0);
        // Without a manifest or a selected payment the grid is left empty and no query is sent.
        if (chave.toInt() == 0)
            return;
        QSqlQuery q = sql(select, {chave});
        // Column 0 of the select must be the row code, and colunas builds the visible cells from
        // column 1 onwards. The number and order of its strings must match the headers given when
        // the grid was created.
        while (q.next())
            adicionaLinha(t, q.value(0), colunas(q));
        // Puts the selection back on the row with the same code. If that row was removed, or
        // nothing was selected before and anterior is 0, no row matches and the grid has no
        // current row.
        for (int linha = 0; linha < t->rowCount(); ++linha)
            if (t->item(linha, 0)->data(Qt::UserRole).toInt() == anterior)
                t->setCurrentCell(linha, 0);
    }

    // Static, so the lambdas that build the cells can call it without capturing the object. A NULL
    // column becomes an empty string.
    static QString txt(const QSqlQuery& q, int i) { return q.value(i).toString(); }

    // Reloads every grid from the tables, so the screen shows what was really stored. Errors are
    // not caught here; recarrega is the entry that turns them into a message. Ordering by code
    // keeps rows in a stable order.
    void carregaListas()
    {
        preenche(grdReboques, QStringLiteral("SELECT CODIGO, PLACA, RENAVAM FROM MDFE_REBOQUE WHERE COD_MDFE = ? "
                                             "ORDER BY CODIGO"),
                 [](const QSqlQuery& q) { return QStringList{txt(q, 1), txt(q, 2)}; }, codigo);
        preenche(grdCondutores, QStringLiteral("SELECT CODIGO, NOME_COND, CPF_COND FROM MDFE_CONDUTORES WHERE "
                                               "COD_MDFE = ? ORDER BY CODIGO"),
                 [](const QSqlQuery& q) { return QStringList{txt(q, 1), Func::FormataCPF(txt(q, 2))}; }, codigo);
        preenche(grdContratantes, QStringLiteral("SELECT CODIGO, CNPJ FROM MDFE_CONTRATANTE WHERE COD_MDFE = ? "
                                                 "ORDER BY CODIGO"),
                 [](const QSqlQuery& q) { return QStringList{txt(q, 1)}; }, codigo);
        preenche(grdSeguros, QStringLiteral("SELECT CODIGO, RESPONSAVEL, CNPJ_RESPONSAVEL, SEGURADORA, "
                                            "CNPJ_SEGURADORA, NUM_APOLICE, NUM_AVERBACAO FROM MDFE_SEGURO WHERE "
                                            "COD_MDFE = ? ORDER BY CODIGO"),
                 [](const QSqlQuery& q) {
                     // Documents appear here as the digits that were stored; in this set of lists
                     // only the driver's CPF goes through a formatter.
                     return QStringList{txt(q, 1), txt(q, 2), txt(q, 3), txt(q, 4), txt(q, 5), txt(q, 6)};
                 },
                 codigo);
        preenche(grdVales, QStringLiteral("SELECT CODIGO, CNPJ_RESPONSAVEL, CNPJ_FORNE, NUM_COMPROVANTE, VALOR, "
                                          "TPVALEPED, CATEGCOMBVEIC FROM MDFE_VALE_PEDAGIO WHERE COD_MDFE = ? "
                                          "ORDER BY CODIGO"),
                 [](const QSqlQuery& q) {
                     return QStringList{txt(q, 1), txt(q, 2), txt(q, 3), dinheiro(q.value(4)),
                                        textoGrade(TiposVale, txt(q, 5)), textoGrade(Combinacoes, txt(q, 6))};
                 },
                 codigo);
        preenche(grdCIOT, QStringLiteral("SELECT CODIGO, CIOT, CNPJ FROM MDFE_CIOT WHERE COD_MDFE = ? ORDER BY "
                                         "CODIGO"),
                 [](const QSqlQuery& q) { return QStringList{txt(q, 1), txt(q, 2)}; }, codigo);
        preenche(grdLacres, QStringLiteral("SELECT CODIGO, NUM_LACRE FROM MDFE_LACRES WHERE COD_MDFE = ? ORDER BY "
                                           "CODIGO"),
                 [](const QSqlQuery& q) { return QStringList{txt(q, 1)}; }, codigo);
        // Comes last because it goes on to load the bank fields, components and instalments of
        // whichever payment ends up selected.
        carregaPagamentos();
    }

    void carregaPagamentos()
    {
        // Emptying and refilling the grid changes the current cell, and each change would run
        // recarregaPagamento in the middle of the fill. With the signals blocked, the details are
        // loaded once by the call at the end.
        QSignalBlocker bloqueio(grdPagamentos);
        preenche(grdPagamentos, QStringLiteral("SELECT INFPG_COD, INFPG_XNOME, INFPG_CNPJ, INFPG_ID_ESTRANGEIRO, "
                                               "INFPG_VCONTRATO, INFPG_INDPAG, INFPG_VADIANT FROM MDFE_NEW_INF_PAG "
                                               "WHERE COD_MDFE = ? ORDER BY INFPG_COD"),
                 [](const QSqlQuery& q) {
                     // INFPG_INDPAG holds "0" for cash and "1" for instalments, the same codes as
                     // the items of cbPagTipo. Another value, or NULL, leaves the cell blank.
                     const QString tipo = txt(q, 5) == QLatin1String("1")   ? QStringLiteral("A PRAZO")
                                          : txt(q, 5) == QLatin1String("0") ? QStringLiteral("A VISTA")
                                                                            : QString();
                     return QStringList{txt(q, 1), txt(q, 2), txt(q, 3), dinheiro(q.value(4)), tipo,
                                        dinheiro(q.value(6))};
                 },
                 codigo);
        // Falls back to the first payment when the earlier selection is gone, so the detail area
        // has a payment to show whenever there is one.
        if (grdPagamentos->currentRow() < 0 && grdPagamentos->rowCount() > 0)
            grdPagamentos->setCurrentCell(0, 0);
        // Needed because the blocked signal did not run it. It also clears the detail area when
        // the manifest has no payments.
        carregaPagamentoSelecionado();
    }

    // Bank data, components and instalments follow the selected payment.
    void carregaPagamentoSelecionado()
    {
        const int pagamento = codigoAtual(grdPagamentos);
        // The texts start empty and are written even when no payment is selected or its row is not
        // found, so the bank data of the previous payment never stays on screen under another one.
        QString banco, agencia, ipef, pix;
        if (pagamento != 0) {
            QSqlQuery q = sql(QStringLiteral("SELECT INFPG_CODBANCO, INFPG_CODAGENCIA, INFPG_CNPJIPEF, INFPG_PIX "
                                             "FROM MDFE_NEW_INF_PAG WHERE INFPG_COD = ?"),
                              {pagamento});
            if (q.next()) {
                banco = txt(q, 0);
                agencia = txt(q, 1);
                ipef = txt(q, 2);
                pix = txt(q, 3);
            }
        }
        // setText does not emit editingFinished, so filling these fields while loading does not
        // trigger gravaBanco and write the values back.
        edtPagBanco->setText(banco);
        edtPagAgencia->setText(agencia);
        edtPagCNPJIPEF->setText(ipef);
        edtPagPIX->setText(pix);
        // Components and instalments hang on the payment code rather than the manifest code, and
        // the two tables name that column differently: INFPG_COD here and IPGP_INFPG_COD below. A
        // code of 0 empties both grids.
        preenche(grdComponentes, QStringLiteral("SELECT CPGF_COD, CPGF_TPCOMP, CPGF_VCOMP, CPGF_XCOMP FROM "
                                                "MDFE_NEW_COMP_PG_FRETE WHERE INFPG_COD = ? ORDER BY CPGF_COD"),
                 [](const QSqlQuery& q) {
                     return QStringList{textoGrade(TiposComponente, txt(q, 1)), dinheiro(q.value(2)), txt(q, 3)};
                 },
                 pagamento);
        preenche(grdParcelas, QStringLiteral("SELECT IPGP_COD, IPGP_NPARCELA, IPGP_DVENC, IPGP_VPARCELA FROM "
                                             "MDFE_NEW_INF_PG_PRAZO WHERE IPGP_INFPG_COD = ? ORDER BY IPGP_COD"),
                 [](const QSqlQuery& q) {
                     // A missing due date gives an invalid QDate, whose text is empty, so the cell
                     // stays blank.
                     return QStringList{txt(q, 1), q.value(2).toDate().toString(QStringLiteral("dd/MM/yyyy")),
                                        dinheiro(q.value(3))};
                 },
                 pagamento);
    }

    // Used after a change and on opening. The exception ends here because callers run from Qt
    // slots, and exceptions must not travel through Qt's event handling.
    void recarrega()
    {
        try {
            carregaListas();
        } catch (const DataError& e) {
            KDialog(QStringLiteral("Não foi possível ler os dados do MDF-e. Verifique a conexão com o banco de dados "
                                   "e abra o registro novamente."),
                    Titulo, Erro, e.mensagem());
        }
    }

    // Deletes the selected row of `t` from `tabela`.
    void remove(QTableWidget* t, const QString& tabela, const QString& chave)
    {
        const int linha = codigoAtual(t);
        if (!editavel || linha == 0)
            return;
        grava([&] { sql(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tabela, chave), {linha}); });
        // Runs even when the delete failed, unlike after an add. There are no typed inputs to
        // preserve here, and the grids are read again from the tables either way.
        recarrega();
    }

    // ---- adds --------------------------------------------------------------

    void adicionaCondutor()
    {
        if (!editavel || codigo == 0 || cbCondutor->currentIndex() < 0)
            return;
        const int funcionario = cbCondutor->currentData().toInt();
        const bool feito = grava([&] {
            // The name and CPF are read again by code rather than cut out of the chooser text, so
            // the manifest row receives the current register values.
            QSqlQuery f = sql(QStringLiteral("SELECT NOME_FUN, CPF_FUN FROM FUNCIONARIO WHERE COD_FUN = ?"),
                              {funcionario});
            // An employee deleted since the chooser was filled gives no row; nothing is inserted
            // and the choice is kept.
            if (!f.next())
                return;
            const QString nome = txt(f, 0);
            // Digits only, both for the insert and for the duplicate count that follows. Comparing
            // a formatted CPF with stored digits would never find the duplicate.
            const QString cpf = Func::SomenteDigitos(txt(f, 1));
            QSqlQuery r = sql(QStringLiteral("SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE COD_MDFE = ? AND "
                                             "CPF_COND = ?"),
                              {codigo, cpf});
            if (r.next() && r.value(0).toInt() > 0) {
                recusa(cbCondutor, QStringLiteral("Condutor já informado para esse MDF-e"), Titulo, Info);
                return;
            }
            sql(QStringLiteral("INSERT INTO MDFE_CONDUTORES (COD_MDFE, NOME_COND, CPF_COND) VALUES (?, ?, ?)"),
                {codigo, nome, cpf});
            // Cleared only after the insert has gone through, so a duplicate or a database failure
            // leaves the choice in place.
            cbCondutor->setCurrentIndex(-1);
        });
        if (feito)
            recarrega();
    }

    void adicionaReboque()
    {
        if (!editavel || codigo == 0 || cbReboque->currentIndex() < 0)
            return;
        const int veiculo = cbReboque->currentData().toInt();
        const bool feito = grava([&] {
            // Lambdas and the insert below address these columns by position, from 0 for PLACA to
            // 14 for UF_LICENCIADO. Adding or moving a column here shifts the indexes used there.
            // The values are copied into the manifest, so later changes to the vehicle do not
            // reach a trailer already added.
            QSqlQuery v = sql(QStringLiteral("SELECT PLACA, RENAVAM, TARA_KG, CAPACIDADE_KG, CAPACIDADE_M3, "
                                             "PROPRIEDADE_VEIC, P_CNPJ, P_CPF, P_RNTRC, P_NOME, P_IE, P_UF, P_TIPO, "
                                             "TIPO_CARROCERIA, UF_LICENCIADO FROM VEICULOS WHERE COD = ? AND "
                                             "COD_EMP = ?"),
                              {veiculo, iEmp});
            if (!v.next())
                return;
            // A trailer counts as a duplicate by its plate within this manifest, not by the
            // vehicle code, which MDFE_REBOQUE does not receive.
            QSqlQuery r = sql(QStringLiteral("SELECT COUNT(*) FROM MDFE_REBOQUE WHERE COD_MDFE = ? AND PLACA = ?"),
                              {codigo, txt(v, 0)});
            if (r.next() && r.value(0).toInt() > 0) {
                recusa(cbReboque, QStringLiteral("Reboque já informado para esse MDF-e"), Titulo, Info);
                return;
            }
            // Weights and capacities pass through Decimal instead of a floating-point number,
            // which keeps their decimals exact. A column without a value is inserted as NULL.
            auto numero = [&](int i) {
                const std::optional<Decimal> d = Decimal::DoBanco(v.value(i));
                return d ? d->ParaBanco() : QVariant(QMetaType(QMetaType::QString));
            };
            // Writes a code as text padded with zeros to the given width: with width 2 a stored 1
            // becomes "01", while with width 1 it stays "1". NULL is tested first, since toInt
            // would turn it into 0 and store a code that was never given.
            auto inteiro = [&](int i, int largura) {
                return v.value(i).isNull() ? QVariant(QMetaType(QMetaType::QString))
                                           : QVariant(QStringLiteral("%1").arg(v.value(i).toInt(), largura, 10,
                                                                               QLatin1Char('0')));
            };
            // The register may keep the owner's documents formatted; the
            // trailer row holds their digits.
            sql(QStringLiteral("INSERT INTO MDFE_REBOQUE (COD_MDFE, PLACA, RENAVAM, TARA, CAPACIDADE_KG, "
                               "CAPACIDADE_M3, PROPRIETARIO, CNPJ, CPF, RNTRC, NOME_PROP, IE, UF, TP_PROPRIETARIO, "
                               "TIPO_CARROCERIA, UF_LIC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {codigo, v.value(0), v.value(1), numero(2), numero(3), numero(4), v.value(5),
                 textoOuNulo(Func::SomenteDigitos(txt(v, 6))), textoOuNulo(Func::SomenteDigitos(txt(v, 7))),
                 v.value(8), v.value(9), v.value(10), v.value(11), inteiro(12, 1), inteiro(13, 2), v.value(14)});
            cbReboque->setCurrentIndex(-1);
        });
        if (feito)
            recarrega();
    }

    void adicionaContratante()
    {
        // Taking the digits first means that a field holding only punctuation is treated as empty:
        // the click does nothing and shows no message. Validation comes after that and works on
        // the text as typed.
        const QString cnpj = Func::SomenteDigitos(edtContratante->text());
        if (!editavel || codigo == 0 || cnpj.isEmpty())
            return;
        if (!documentoValido(edtContratante, QStringLiteral("CNPJ do contratante"), Titulo, Info))
            return;
        if (grava([&] {
                sql(QStringLiteral("INSERT INTO MDFE_CONTRATANTE (COD_MDFE, CNPJ) VALUES (?, ?)"), {codigo, cnpj});
            })) {
            // Cleared only on success, so after a database failure the user can try again without
            // retyping.
            edtContratante->clear();
            recarrega();
        }
    }

    void adicionaCIOT()
    {
        const QString cnpj = Func::SomenteDigitos(edtCIOTCNPJ->text());
        // Both parts are required, and a missing one ends the click without a message. The
        // document check speaks only once both are there.
        if (!editavel || codigo == 0 || edtCIOT->text().trimmed().isEmpty() || cnpj.isEmpty())
            return;
        if (!documentoValido(edtCIOTCNPJ, QStringLiteral("CNPJ do CIOT"), Titulo, Info))
            return;
        if (grava([&] {
                sql(QStringLiteral("INSERT INTO MDFE_CIOT (COD_MDFE, CIOT, CNPJ) VALUES (?, ?, ?)"),
                    {codigo, edtCIOT->text().trimmed(), cnpj});
            })) {
            edtCIOT->clear();
            edtCIOTCNPJ->clear();
            recarrega();
        }
    }

    void adicionaSeguro()
    {
        if (!editavel || codigo == 0)
            return;
        // This table drives both the required checks and the clearing after a successful insert.
        // Its order is the order in which missing fields are reported, and a field added here
        // takes part in both.
        const std::pair<QLineEdit*, const char*> obrigatorios[] = {
            {edtSegResponsavel, "Preencha o campo responsável pelo seguro"},
            {edtSegCNPJResp, "Preencha o campo CNPJ do responsável pelo seguro"},
            {edtSeguradora, "Preencha o campo Seguradora"},
            {edtSegCNPJSeg, "Preencha o campo CNPJ da Seguradora"},
            {edtSegApolice, "Preencha o campo do Número da Apólice"},
            {edtSegAverbacao, "Preencha o campo do Número da Averbação"},
        };
        // Stops at the first blank field, so the user gets one message and the focus goes to that
        // field. Blanks alone count as empty.
        for (const auto& [e, texto] : obrigatorios)
            if (e->text().trimmed().isEmpty())
                return void(recusa(e, QString::fromUtf8(texto), Titulo, Info));
        // The second document is looked at only if the first one passes, so two wrong documents do
        // not open two dialogs in a row.
        if (!documentoValido(edtSegCNPJResp, QStringLiteral("CNPJ Res."), Titulo, Info)
            || !documentoValido(edtSegCNPJSeg, QStringLiteral("CNPJ Seg."), Titulo, Info))
            return;
        if (grava([&] {
                sql(QStringLiteral("INSERT INTO MDFE_SEGURO (COD_MDFE, RESPONSAVEL, CNPJ_RESPONSAVEL, SEGURADORA, "
                                   "CNPJ_SEGURADORA, NUM_APOLICE, NUM_AVERBACAO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {codigo, edtSegResponsavel->text().trimmed(), Func::SomenteDigitos(edtSegCNPJResp->text()),
                     edtSeguradora->text().trimmed(), Func::SomenteDigitos(edtSegCNPJSeg->text()),
                     edtSegApolice->text().trimmed(), edtSegAverbacao->text().trimmed()});
            })) {
            for (const auto& o : obrigatorios)
                o.first->clear();
            recarrega();
        }
    }

    void adicionaVale()
    {
        if (!editavel || codigo == 0)
            return;
        // Only the text fields fit this table. The amount and the two choosers are checked and
        // cleared one by one because they are read or reset differently.
        const std::pair<QLineEdit*, const char*> obrigatorios[] = {
            {edtValeCNPJResp, "Preencha o campo CNPJ do Responsável"},
            {edtValeCNPJForn, "Preencha o campo CNPJ do Fornecedor"},
            {edtValeComprovante, "Preencha o campo Nº do Comprovante"},
        };
        for (const auto& [e, texto] : obrigatorios)
            if (e->text().trimmed().isEmpty())
                return void(recusa(e, QString::fromUtf8(texto), Titulo, Info));
        std::optional<Decimal> valor;
        if (!valorValido(edtValeValor, QStringLiteral("Valor"), Titulo, Info, valor))
            return;
        // valorValido accepts an empty field, so the required amount is enforced here. Together
        // the two tests let through only values above zero with at most two decimals.
        if (!valor || valor->Zero())
            return void(recusa(edtValeValor, QStringLiteral("Preencha o campo do Valor"), Titulo, Info));
        // The vehicle combination is mandatory but the voucher type is not, which is why only the
        // type goes through textoOuNulo in the insert.
        if (cbValeCombinacao->currentIndex() < 0)
            return void(recusa(cbValeCombinacao, QStringLiteral("Preencha a Combinação Veicular"), Titulo, Info));
        if (!documentoValido(edtValeCNPJResp, QStringLiteral("CNPJ Res."), Titulo, Info)
            || !documentoValido(edtValeCNPJForn, QStringLiteral("CNPJ For."), Titulo, Info))
            return;
        if (grava([&] {
                // The supplier's CNPJ comes before the responsible party's in this column list,
                // the reverse of the form and the grid. The bound values follow the column list,
                // so the two must be changed together.
                sql(QStringLiteral("INSERT INTO MDFE_VALE_PEDAGIO (COD_MDFE, CNPJ_FORNE, CNPJ_RESPONSAVEL, "
                                   "NUM_COMPROVANTE, VALOR, TPVALEPED, CATEGCOMBVEIC) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {codigo, Func::SomenteDigitos(edtValeCNPJForn->text()),
                     Func::SomenteDigitos(edtValeCNPJResp->text()), edtValeComprovante->text().trimmed(),
                     valor->ParaBanco(), textoOuNulo(codigoEscolhido(cbValeTipo)), codigoEscolhido(cbValeCombinacao)});
            })) {
            for (const auto& o : obrigatorios)
                o.first->clear();
            edtValeValor->clear();
            cbValeTipo->setCurrentIndex(-1);
            cbValeCombinacao->setCurrentIndex(-1);
            recarrega();
        }
    }

    void adicionaLacre()
    {
        // Trimmed once and used for both the test and the insert, so a seal made only of blanks is
        // ignored and no outer blanks are stored.
        const QString numero = edtLacre->text().trimmed();
        if (!editavel || codigo == 0 || numero.isEmpty())
            return;
        if (grava([&] {
                sql(QStringLiteral("INSERT INTO MDFE_LACRES (COD_MDFE, NUM_LACRE) VALUES (?, ?)"), {codigo, numero});
            })) {
            edtLacre->clear();
            recarrega();
        }
    }

    void adicionaPagamento()
    {
        if (!editavel || codigo == 0)
            return;
        // The payee needs at least one identification: a CNPJ/CPF with digits or a foreign
        // identifier. This comes before documentoValido, which lets an empty document pass and so
        // covers the foreign payee.
        if (Func::SomenteDigitos(edtPagCNPJ->text()).isEmpty() && edtPagIdEstrangeiro->text().trimmed().isEmpty())
            return void(recusa(edtPagCNPJ, QStringLiteral("Preencha um CNPJ ou ID de estrangeiro"), TituloErro, Erro));
        if (!documentoValido(edtPagCNPJ, QStringLiteral("CNPJ"), TituloErro, Erro))
            return;
        std::optional<Decimal> contrato, adiantamento;
        if (!valorValido(edtPagValorContrato, QStringLiteral("Valor Contrato"), TituloErro, Erro, contrato))
            return;
        // The contract must be above zero because components and instalments are later measured
        // against it.
        if (!contrato || contrato->Zero())
            return void(recusa(edtPagValorContrato, QStringLiteral("Informe o valor do contrado"), TituloErro, Erro));
        if (cbPagTipo->currentIndex() < 0)
            return void(recusa(cbPagTipo, QStringLiteral("Informe o tipo do pagamento"), TituloErro, Erro));
        // The advance is optional. Left blank it has no value and is stored as NULL; typed, it
        // follows the same format rule as the contract.
        if (!valorValido(edtPagValorAdiant, QStringLiteral("Valor Adian."), TituloErro, Erro, adiantamento))
            return;
        const bool feito = grava([&] {
            // The bank code, branch, IPEF and PIX are not part of this insert. They belong to the
            // selected payment and are stored by gravaBanco once the row exists and those fields
            // are edited.
            sql(QStringLiteral("INSERT INTO MDFE_NEW_INF_PAG (COD_MDFE, INFPG_XNOME, INFPG_CNPJ, "
                               "INFPG_ID_ESTRANGEIRO, INFPG_VCONTRATO, INFPG_INDPAG, INFPG_VADIANT) VALUES (?, ?, ?, "
                               "?, ?, ?, ?)"),
                {codigo, edtPagResponsavel->text().trimmed(), textoOuNulo(Func::SomenteDigitos(edtPagCNPJ->text())),
                 textoOuNulo(edtPagIdEstrangeiro->text().trimmed()), contrato->ParaBanco(),
                 codigoEscolhido(cbPagTipo),
                 adiantamento ? adiantamento->ParaBanco() : QVariant(QMetaType(QMetaType::QString))});
        });
        if (!feito)
            return;
        for (QLineEdit* e : {edtPagResponsavel, edtPagCNPJ, edtPagIdEstrangeiro, edtPagValorContrato, edtPagValorAdiant})
            e->clear();
        // Goes back to "A VISTA" and not to an empty choice, the state the chooser also has when
        // the panel is built.
        cbPagTipo->setCurrentIndex(0);
        recarrega();
        // The new payment (the generator's highest code) becomes the selected one.
        if (grdPagamentos->rowCount() > 0) {
            // The grid is ordered by INFPG_COD, so the last row holds the highest code. The move
            // is needed because recarrega put the selection back on the payment chosen before the
            // insert.
            grdPagamentos->setCurrentCell(grdPagamentos->rowCount() - 1, 0);
            // The cell-change signal reloads the details only when the row number changes. This
            // call covers the case where the last row was already current, such as the first
            // payment of a manifest.
            recarregaPagamento();
        }
    }

    // Catching version of carregaPagamentoSelecionado, for use from the grid's signal and after
    // changes to components or instalments. It refreshes only the selected payment's details and
    // leaves the other grids untouched.
    void recarregaPagamento()
    {
        try {
            carregaPagamentoSelecionado();
        } catch (const DataError& e) {
            KDialog(QStringLiteral("Não foi possível ler os dados do pagamento. Verifique a conexão com o banco de "
                                   "dados e tente novamente."),
                    Titulo, Erro, e.mensagem());
        }
    }

    void removePagamento()
    {
        // Read before the checks, and remove reads it again from the same grid; nothing in between
        // reloads or moves the selection.
        const int pagamento = codigoAtual(grdPagamentos);
        if (!editavel || pagamento == 0)
            return;
        bool componentes = false, parcelas = false;
        // These are only reads, but grava also gives them its error message. If a count fails,
        // lido is false and the payment is not deleted on incomplete knowledge.
        const bool lido = grava([&] {
            QSqlQuery c = sql(QStringLiteral("SELECT COUNT(*) FROM MDFE_NEW_COMP_PG_FRETE WHERE INFPG_COD = ?"),
                              {pagamento});
            componentes = c.next() && c.value(0).toInt() > 0;
            QSqlQuery p = sql(QStringLiteral("SELECT COUNT(*) FROM MDFE_NEW_INF_PG_PRAZO WHERE IPGP_INFPG_COD = ?"),
                              {pagamento});
            parcelas = p.next() && p.value(0).toInt() > 0;
        });
        if (!lido)
            return;
        // A payment with components or instalments is refused, so no child rows are left pointing
        // to a deleted code. The user removes those first, and with both kinds present the
        // components are mentioned first.
        if (componentes)
            return void(KDialog(QStringLiteral("Existe componentes de frete vinculado ao responsável pelo frete"),
                                Titulo, Info));
        if (parcelas)
            return void(KDialog(QStringLiteral("Existe parcelas de pagamento vinculado ao responsável pelo frete"),
                                Titulo, Info));
        remove(grdPagamentos, QStringLiteral("MDFE_NEW_INF_PAG"), QStringLiteral("INFPG_COD"));
    }

    // The selected payment's contract value; nothing when none is selected.
    std::optional<Decimal> contratoSelecionado(int pagamento)
    {
        QSqlQuery q = sql(QStringLiteral("SELECT INFPG_VCONTRATO FROM MDFE_NEW_INF_PAG WHERE INFPG_COD = ?"),
                          {pagamento});
        if (!q.next())
            return {};
        return Decimal::DoBanco(q.value(0)).value_or(Decimal());
    }

    // Adds the first column of each row in Decimal, so cents are summed exactly. NULL amounts
    // count as zero and no rows give zero. The select takes the payment code as its one parameter.
    Decimal soma(const QString& select, int pagamento)
    {
        Decimal total;
        QSqlQuery q = sql(select, {pagamento});
        while (q.next())
            total += Decimal::DoBanco(q.value(0)).value_or(Decimal());
        return total;
    }

    bool pagamentoEscolhido(int pagamento)
    {
        if (pagamento != 0)
            return true;
        return recusa(grdPagamentos,
                      QStringLiteral("Selecione na lista o responsável pelo pagamento e tente novamente."), Titulo,
                      Info);
    }

    void adicionaComponente()
    {
        const int pagamento = codigoAtual(grdPagamentos);
        // The selection test stands last in the chain because it is the one that shows a message.
        // In read-only mode, or without a manifest, the click ends silently before it.
        if (!editavel || codigo == 0 || !pagamentoEscolhido(pagamento))
            return;
        const QString tipo = codigoEscolhido(cbCompTipo);
        if (tipo.isEmpty())
            return void(recusa(cbCompTipo, QStringLiteral("Preencha um tipo do componente do frete"), TituloErro, Erro));
        std::optional<Decimal> valor;
        if (!valorValido(edtCompValor, QStringLiteral("Valor"), TituloErro, Erro, valor))
            return;
        if (!valor || valor->Zero())
            return void(recusa(edtCompValor, QStringLiteral("Informe o valor do componente"), TituloErro, Erro));
        // Only the type "99" needs the description; for the other types it may be blank and is
        // stored as NULL.
        if (tipo == QLatin1String("99") && edtCompDescricao->text().trimmed().isEmpty())
            return void(recusa(edtCompDescricao, QStringLiteral("A descrição do tipo do componente."), TituloErro,
                               Erro));
        // Carries the over-limit result out of the step, since grava returns true in that case as
        // well. The message is shown after the step has ended.
        bool acima = false;
        const bool feito = grava([&] {
            // The limit comes from the stored contract, not from the amount typed in the payment
            // area. A payment that no longer exists counts as a contract of zero, so a positive
            // amount is over the limit and is not inserted.
            const Decimal contrato = contratoSelecionado(pagamento).value_or(Decimal());
            const Decimal existentes = soma(QStringLiteral("SELECT CPGF_VCOMP FROM MDFE_NEW_COMP_PG_FRETE WHERE "
                                                           "INFPG_COD = ?"),
                                            pagamento);
            // Reaching the contract exactly is allowed. With a contract of 1000.00 and 700.00
            // already entered, 300.00 is accepted and 300.01 is refused. A total below the
            // contract is not stopped here; avisosTAC reports it.
            if (existentes + *valor > contrato) {
                acima = true;
                return;
            }
            sql(QStringLiteral("INSERT INTO MDFE_NEW_COMP_PG_FRETE (INFPG_COD, CPGF_TPCOMP, CPGF_VCOMP, CPGF_XCOMP) "
                               "VALUES (?, ?, ?, ?)"),
                {pagamento, tipo, valor->ParaBanco(), textoOuNulo(edtCompDescricao->text().trimmed())});
        });
        // Tested before feito: when the limit was passed feito is true, and going on would clear
        // the inputs as if the row had been saved.
        if (acima)
            return void(recusa(edtCompValor,
                               QStringLiteral("Os valores dos componente do frete não pode ultrapassar o valor "
                                              "\rtotal do contrato!"),
                               TituloErro, Erro));
        if (!feito)
            return;
        cbCompTipo->setCurrentIndex(0);
        edtCompValor->clear();
        edtCompDescricao->clear();
        // Only the payment's details changed, so the lighter reload is enough and the payment
        // selection stays where it is.
        recarregaPagamento();
    }

    void adicionaParcela()
    {
        const int pagamento = codigoAtual(grdPagamentos);
        if (!editavel || codigo == 0 || !pagamentoEscolhido(pagamento))
            return;
        const QString numeroTexto = edtParcNumero->text().trimmed();
        if (numeroTexto.isEmpty())
            return void(recusa(edtParcNumero, QStringLiteral("Preencha o Nº da parcela"), TituloErro, Erro));
        bool ok = false;
        // ok separates text that is not a number from a real zero, as toInt returns 0 for both.
        // Zero and negative numbers are refused as well.
        const int numero = numeroTexto.toInt(&ok);
        if (!ok || numero <= 0)
            return void(recusa(edtParcNumero,
                               QStringLiteral("O Nº da parcela é inválido. Use somente números (exemplo: 1)."),
                               TituloErro, Erro));
        const QString dataTexto = edtParcVencimento->text().trimmed();
        if (dataTexto.isEmpty())
            return void(recusa(edtParcVencimento, QStringLiteral("Informe a data de vencimento"), TituloErro, Erro));
        const QDate vencimento = QDate::fromString(dataTexto, QStringLiteral("dd/MM/yyyy"));
        // Catches wrong formats and impossible days alike: 31/02/2027 has the right shape but is
        // no date. The QDate is bound directly, so the database receives a date and not the typed
        // text.
        if (!vencimento.isValid())
            return void(recusa(edtParcVencimento,
                               QStringLiteral("A data de vencimento é inválida. Informe-a como dd/mm/aaaa (exemplo: "
                                              "15/03/2027)."),
                               TituloErro, Erro));
        std::optional<Decimal> valor, adiantamento;
        if (!valorValido(edtParcValor, QStringLiteral("Valor Parcela"), TituloErro, Erro, valor))
            return;
        if (!valor || valor->Zero())
            return void(recusa(edtParcValor, QStringLiteral("Informe o valor da parcela."), TituloErro, Erro));
        // The advance counts as typed in the payment area, saved or not.
        if (!valorValido(edtPagValorAdiant, QStringLiteral("Valor Adian."), TituloErro, Erro, adiantamento))
            return;
        bool acima = false;
        const bool feito = grava([&] {
            const Decimal contrato = contratoSelecionado(pagamento).value_or(Decimal());
            const Decimal existentes = soma(QStringLiteral("SELECT IPGP_VPARCELA FROM MDFE_NEW_INF_PG_PRAZO WHERE "
                                                           "IPGP_INFPG_COD = ?"),
                                            pagamento);
            // Advance, existing instalments and the new one may together equal the contract but
            // not exceed it. With a contract of 1000.00, an advance of 200.00 and 500.00 in
            // instalments, 300.00 is accepted and 300.01 is refused.
            if (adiantamento.value_or(Decimal()) + existentes + *valor > contrato) {
                acima = true;
                return;
            }
            // IPGP_COD comes from the table's generator, so instalments never collide.
            sql(QStringLiteral("INSERT INTO MDFE_NEW_INF_PG_PRAZO (IPGP_INFPG_COD, IPGP_NPARCELA, IPGP_DVENC, "
                               "IPGP_VPARCELA) VALUES (?, ?, ?, ?)"),
                {pagamento, numero, vencimento, valor->ParaBanco()});
        });
        // As with the components, the over-limit flag has to be looked at before feito, and the
        // typed instalment stays in the fields for correction.
        if (acima)
            return void(recusa(edtParcValor,
                               QStringLiteral("Os valores das parcelas do frete não pode ultrapassar o valor "
                                              "\rtotal do contrato!"),
                               TituloErro, Erro));
        if (!feito)
            return;
        edtParcNumero->clear();
        edtParcVencimento->clear();
        edtParcValor->clear();
        recarregaPagamento();
    }

    // A bank field of the selected payment, saved when it is left.
    void gravaBanco(QLineEdit* e, const char* coluna)
    {
        const int pagamento = codigoAtual(grdPagamentos);
        if (!editavel || pagamento == 0)
            return;
        // The IPEF field is recognised by comparing pointers. It is stored as digits and must be a
        // valid document, while the other three are stored as trimmed text without further checks.
        const QString texto = e == edtPagCNPJIPEF ? Func::SomenteDigitos(e->text()) : e->text().trimmed();
        if (e == edtPagCNPJIPEF && !documentoValido(e, QStringLiteral("CNPJ - IPEF"), Titulo, Info))
            return;
        grava([&] {
            sql(QStringLiteral("UPDATE MDFE_NEW_INF_PAG SET %1 = ? WHERE INFPG_COD = ?").arg(QLatin1String(coluna)),
                {textoOuNulo(texto), pagamento});
        });
    }

    // ---- widgets -----------------------------------------------------------

    void montaVeiculos(QWidget* pai, DetalhesMDFe* dono)
    {
        cbReboque = new QComboBox(pai);
        cbReboque->setObjectName(QStringLiteral("cbReboque"));
        grdReboques = grade("grdReboques", {QStringLiteral("Placa"), QStringLiteral("RENAVAM")}, pai);
        auto* f = new QFormLayout;
        f->addRow(QStringLiteral("Reboque"), cbReboque);
        QPushButton* a = novoBotao("btnAddReboque", QStringLiteral("Adicionar"), pai);
        QPushButton* r = novoBotao("btnDelReboque", QStringLiteral("Remover"), pai);
        wReboques = painel(pai, f, a, r, grdReboques);
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaReboque(); });
        QObject::connect(r, &QPushButton::clicked, dono,
                         [this] { remove(grdReboques, QStringLiteral("MDFE_REBOQUE"), QStringLiteral("CODIGO")); });

        cbCondutor = new QComboBox(pai);
        cbCondutor->setObjectName(QStringLiteral("cbCondutor"));
        grdCondutores = grade("grdCondutores", {QStringLiteral("Condutor"), QStringLiteral("CPF")}, pai);
        auto* g = new QFormLayout;
        g->addRow(QStringLiteral("Condutor"), cbCondutor);
        // The pointers a and r are reused for the second pair of buttons. The earlier handlers are
        // unaffected because their lambdas capture only this, not the buttons.
        a = novoBotao("btnAddCondutor", QStringLiteral("Adicionar"), pai);
        r = novoBotao("btnDelCondutor", QStringLiteral("Remover"), pai);
        wCondutores = painel(pai, g, a, r, grdCondutores);
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaCondutor(); });
        QObject::connect(r, &QPushButton::clicked, dono,
                         [this] { remove(grdCondutores, QStringLiteral("MDFE_CONDUTORES"), QStringLiteral("CODIGO")); });
    }

    // Placing the content in the box's layout reparents it, so the box owns it from then on
    // whatever parent it was created with.
    QGroupBox* grupo(const QString& titulo, QWidget* conteudo, QWidget* pai)
    {
        auto* g = new QGroupBox(titulo, pai);
        (new QVBoxLayout(g))->addWidget(conteudo);
        return g;
    }

    // One panel with two framed areas stacked, contractor above insurance. Each area has its own
    // grid, buttons and table and works independently of the other.
    void montaSeguroContratante(QWidget* pai, DetalhesMDFe* dono)
    {
        wSeguroContratante = new QWidget(pai);
        auto* v = new QVBoxLayout(wSeguroContratante);

        edtContratante = campo("edtContratante", 18, wSeguroContratante);
        grdContratantes = grade("grdContratantes", {QStringLiteral("CNPJ")}, wSeguroContratante);
        auto* f = new QFormLayout;
        f->addRow(QStringLiteral("CNPJ"), edtContratante);
        QPushButton* a = novoBotao("btnAddContratante", QStringLiteral("Adicionar"), wSeguroContratante);
        QPushButton* r = novoBotao("btnDelContratante", QStringLiteral("Remover"), wSeguroContratante);
        v->addWidget(grupo(QStringLiteral("Contratante"), painel(wSeguroContratante, f, a, r, grdContratantes),
                           wSeguroContratante));
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaContratante(); });
        QObject::connect(r, &QPushButton::clicked, dono, [this] {
            remove(grdContratantes, QStringLiteral("MDFE_CONTRATANTE"), QStringLiteral("CODIGO"));
        });

        edtSegResponsavel = campo("edtSegResponsavel", 10, wSeguroContratante);
        edtSegCNPJResp = campo("edtSegCNPJResp", 18, wSeguroContratante);
        edtSeguradora = campo("edtSeguradora", 30, wSeguroContratante);
        edtSegCNPJSeg = campo("edtSegCNPJSeg", 18, wSeguroContratante);
        edtSegApolice = campo("edtSegApolice", 20, wSeguroContratante);
        edtSegAverbacao = campo("edtSegAverbacao", 40, wSeguroContratante);
        grdSeguros = grade("grdSeguros",
                           {QStringLiteral("Responsável"), QStringLiteral("CNPJ Res."), QStringLiteral("Seguradora"),
                            QStringLiteral("CNPJ Seg."), QStringLiteral("Nº Apólice"), QStringLiteral("Nº Averbação")},
                           wSeguroContratante);
        auto* g = new QGridLayout;
        g->addWidget(new QLabel(QStringLiteral("Responsável"), wSeguroContratante), 0, 0);
        g->addWidget(edtSegResponsavel, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("CNPJ Res."), wSeguroContratante), 0, 2);
        g->addWidget(edtSegCNPJResp, 0, 3);
        g->addWidget(new QLabel(QStringLiteral("Seguradora"), wSeguroContratante), 1, 0);
        g->addWidget(edtSeguradora, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("CNPJ Seg."), wSeguroContratante), 1, 2);
        g->addWidget(edtSegCNPJSeg, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Nº Apólice"), wSeguroContratante), 2, 0);
        g->addWidget(edtSegApolice, 2, 1);
        g->addWidget(new QLabel(QStringLiteral("Nº Averbação"), wSeguroContratante), 2, 2);
        g->addWidget(edtSegAverbacao, 2, 3);
        a = novoBotao("btnAddSeguro", QStringLiteral("Adicionar"), wSeguroContratante);
        r = novoBotao("btnDelSeguro", QStringLiteral("Remover"), wSeguroContratante);
        v->addWidget(grupo(QStringLiteral("Seguro"), painel(wSeguroContratante, g, a, r, grdSeguros),
                           wSeguroContratante));
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaSeguro(); });
        QObject::connect(r, &QPushButton::clicked, dono,
                         [this] { remove(grdSeguros, QStringLiteral("MDFE_SEGURO"), QStringLiteral("CODIGO")); });
    }

    void montaValeCIOT(QWidget* pai, DetalhesMDFe* dono)
    {
        wValeCIOT = new QWidget(pai);
        auto* v = new QVBoxLayout(wValeCIOT);
        edtValeCNPJResp = campo("edtValeCNPJResp", 18, wValeCIOT);
        edtValeCNPJForn = campo("edtValeCNPJForn", 18, wValeCIOT);
        edtValeComprovante = campo("edtValeComprovante", 20, wValeCIOT);
        edtValeValor = campo("edtValeValor", 20, wValeCIOT);
        // Both voucher choosers start empty: the type may stay so and be stored as NULL, while the
        // combination has to be chosen before the add is accepted.
        cbValeTipo = escolha(TiposVale, "cbValeTipo", true, wValeCIOT);
        cbValeCombinacao = escolha(Combinacoes, "cbValeCombinacao", true, wValeCIOT);
        grdVales = grade("grdVales",
                         {QStringLiteral("CNPJ Res."), QStringLiteral("CNPJ For."), QStringLiteral("Nº Comp."),
                          QStringLiteral("Valor"), QStringLiteral("Tipo do Vale Pedágio"),
                          QStringLiteral("Combinação Veicular")},
                         wValeCIOT);
        auto* f = new QFormLayout;
        f->addRow(QStringLiteral("CNPJ Res."), edtValeCNPJResp);
        f->addRow(QStringLiteral("CNPJ For."), edtValeCNPJForn);
        f->addRow(QStringLiteral("Nº Comp."), edtValeComprovante);
        f->addRow(QStringLiteral("Valor"), edtValeValor);
        f->addRow(QStringLiteral("Tipo do Vale Pedágio"), cbValeTipo);
        f->addRow(QStringLiteral("Combinação Veicular"), cbValeCombinacao);
        QPushButton* a = novoBotao("btnAddVale", QStringLiteral("Adicionar"), wValeCIOT);
        QPushButton* r = novoBotao("btnDelVale", QStringLiteral("Remover"), wValeCIOT);
        v->addWidget(grupo(QStringLiteral("Vale Pedágio"), painel(wValeCIOT, f, a, r, grdVales), wValeCIOT));
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaVale(); });
        QObject::connect(r, &QPushButton::clicked, dono,
                         [this] { remove(grdVales, QStringLiteral("MDFE_VALE_PEDAGIO"), QStringLiteral("CODIGO")); });

        edtCIOT = campo("edtCIOT", 12, wValeCIOT);
        edtCIOTCNPJ = campo("edtCIOTCNPJ", 18, wValeCIOT);
        grdCIOT = grade("grdCIOT", {QStringLiteral("CIOT"), QStringLiteral("CNPJ")}, wValeCIOT);
        auto* g = new QFormLayout;
        g->addRow(QStringLiteral("CIOT"), edtCIOT);
        g->addRow(QStringLiteral("CNPJ"), edtCIOTCNPJ);
        a = novoBotao("btnAddCIOT", QStringLiteral("Adicionar"), wValeCIOT);
        r = novoBotao("btnDelCIOT", QStringLiteral("Remover"), wValeCIOT);
        v->addWidget(grupo(QStringLiteral("CIOT"), painel(wValeCIOT, g, a, r, grdCIOT), wValeCIOT));
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaCIOT(); });
        QObject::connect(r, &QPushButton::clicked, dono,
                         [this] { remove(grdCIOT, QStringLiteral("MDFE_CIOT"), QStringLiteral("CODIGO")); });
    }

    void montaPagamento(QWidget* pai, DetalhesMDFe* dono)
    {
        wPagamento = new QWidget(pai);
        QWidget* w = wPagamento;
        auto* v = new QVBoxLayout(w);

        edtPagResponsavel = campo("edtPagResponsavel", 60, w);
        edtPagCNPJ = campo("edtPagCNPJ", 18, w);
        edtPagIdEstrangeiro = campo("edtPagIdEstrangeiro", 20, w);
        edtPagValorContrato = campo("edtPagValorContrato", 20, w);
        cbPagTipo = new QComboBox(w);
        cbPagTipo->setObjectName(QStringLiteral("cbPagTipo"));
        // The item data are the codes stored in INFPG_INDPAG. carregaPagamentos and avisosTAC
        // compare against these same strings, so they must stay "0" and "1".
        cbPagTipo->addItem(QStringLiteral("A VISTA"), QStringLiteral("0"));
        cbPagTipo->addItem(QStringLiteral("A PRAZO"), QStringLiteral("1"));
        edtPagValorAdiant = campo("edtPagValorAdiant", 20, w);
        grdPagamentos = grade("grdPagamentos",
                              {QStringLiteral("Responsável"), QStringLiteral("CNPJ"), QStringLiteral("ID Estrangeiro"),
                               QStringLiteral("Valor Contrato"), QStringLiteral("Tipo Pagamento"),
                               QStringLiteral("Valor Adian.")},
                              w);
        auto* f = new QGridLayout;
        const std::pair<const char*, QWidget*> entradas[] = {
            {"Responsável", edtPagResponsavel}, {"CNPJ", edtPagCNPJ},           {"ID Estrangeiro", edtPagIdEstrangeiro},
            {"Valor Contrato", edtPagValorContrato}, {"Tipo Pagamento", cbPagTipo}, {"Valor Adian.", edtPagValorAdiant},
        };
        int i = 0;
        for (const auto& [rotulo, e] : entradas) {
            // Lays out three label and field pairs per row, a pair taking two columns. The fifth
            // entry has i = 4: row 4 / 3 = 1, label in column (4 % 3) * 2 = 2 and field in column
            // 3.
            f->addWidget(new QLabel(QString::fromUtf8(rotulo), w), i / 3, (i % 3) * 2);
            f->addWidget(e, i / 3, (i % 3) * 2 + 1);
            ++i;
        }
        QPushButton* a = novoBotao("btnAddPagamento", QStringLiteral("Adicionar"), w);
        QPushButton* r = novoBotao("btnDelPagamento", QStringLiteral("Remover"), w);
        v->addWidget(painel(w, f, a, r, grdPagamentos), 2);
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaPagamento(); });
        QObject::connect(r, &QPushButton::clicked, dono, [this] { removePagamento(); });
        QObject::connect(grdPagamentos, &QTableWidget::currentCellChanged, dono,
                         [this](int linha, int, int anterior, int) {
                             // The signal also fires when only the column changes. Comparing the
                             // rows avoids new queries when the user moves sideways within the
                             // same payment.
                             if (linha != anterior)
                                 recarregaPagamento();
                         });

        edtPagBanco = campo("edtPagBanco", 5, w);
        edtPagAgencia = campo("edtPagAgencia", 10, w);
        edtPagCNPJIPEF = campo("edtPagCNPJIPEF", 18, w);
        edtPagPIX = campo("edtPagPIX", 60, w);
        auto* banco = new QHBoxLayout;
        const std::tuple<const char*, QLineEdit*, const char*> bancarios[] = {
            {"Cód. Banco", edtPagBanco, "INFPG_CODBANCO"},
            {"Cód. Agência", edtPagAgencia, "INFPG_CODAGENCIA"},
            {"CNPJ - IPEF", edtPagCNPJIPEF, "INFPG_CNPJIPEF"},
            {"PIX", edtPagPIX, "INFPG_PIX"},
        };
        for (const auto& [rotulo, e, coluna] : bancarios) {
            banco->addWidget(new QLabel(QString::fromUtf8(rotulo), w));
            banco->addWidget(e);
            // The pointers are copied into the lambda because the local array is gone when the
            // handler runs. The column name stays valid as it points to a string literal.
            QObject::connect(e, &QLineEdit::editingFinished, dono, [this, e, coluna] { gravaBanco(e, coluna); });
        }
        v->addLayout(banco);

        // This chooser starts on its first type instead of empty, and adicionaComponente returns
        // it to that item after each add.
        cbCompTipo = escolha(TiposComponente, "cbCompTipo", false, w);
        edtCompValor = campo("edtCompValor", 20, w);
        edtCompDescricao = campo("edtCompDescricao", 60, w);
        grdComponentes = grade("grdComponentes",
                               {QStringLiteral("Tipo do Componente"), QStringLiteral("Valor"), QStringLiteral("Descrição")},
                               w);
        auto* c = new QFormLayout;
        c->addRow(QStringLiteral("Tipo do Componente"), cbCompTipo);
        c->addRow(QStringLiteral("Valor"), edtCompValor);
        c->addRow(QStringLiteral("Descrição"), edtCompDescricao);
        a = novoBotao("btnAddComponente", QStringLiteral("Adicionar"), w);
        r = novoBotao("btnDelComponente", QStringLiteral("Remover"), w);
        auto* baixo = new QHBoxLayout;
        baixo->addWidget(grupo(QStringLiteral("Componentes do Pagamento"), painel(w, c, a, r, grdComponentes), w));
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaComponente(); });
        QObject::connect(r, &QPushButton::clicked, dono, [this] {
            remove(grdComponentes, QStringLiteral("MDFE_NEW_COMP_PG_FRETE"), QStringLiteral("CPGF_COD"));
        });

        // Nine characters keep the number within the range of an int, since 999999999 is below
        // 2147483647. The date field below takes ten, the length of dd/mm/aaaa.
        edtParcNumero = campo("edtParcNumero", 9, w);
        edtParcVencimento = campo("edtParcVencimento", 10, w);
        edtParcVencimento->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
        edtParcValor = campo("edtParcValor", 20, w);
        grdParcelas = grade("grdParcelas",
                            {QStringLiteral("Nº Parcela"), QStringLiteral("Data Vencimento"),
                             QStringLiteral("Valor Parcela")},
                            w);
        auto* p = new QFormLayout;
        p->addRow(QStringLiteral("Nº Parcela"), edtParcNumero);
        p->addRow(QStringLiteral("Data Vencimento"), edtParcVencimento);
        p->addRow(QStringLiteral("Valor Parcela"), edtParcValor);
        a = novoBotao("btnAddParcela", QStringLiteral("Adicionar"), w);
        r = novoBotao("btnDelParcela", QStringLiteral("Remover"), w);
        baixo->addWidget(grupo(QStringLiteral("Informações do Pagamento a Prazo"), painel(w, p, a, r, grdParcelas), w));
        v->addLayout(baixo, 3);
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaParcela(); });
        QObject::connect(r, &QPushButton::clicked, dono, [this] {
            remove(grdParcelas, QStringLiteral("MDFE_NEW_INF_PG_PRAZO"), QStringLiteral("IPGP_COD"));
        });
    }

    void montaLacres(QWidget* pai, DetalhesMDFe* dono)
    {
        edtLacre = campo("edtLacre", 60, pai);
        grdLacres = grade("grdLacres", {QStringLiteral("Nº Lacre")}, pai);
        auto* f = new QFormLayout;
        f->addRow(QStringLiteral("Nº Lacre"), edtLacre);
        QPushButton* a = novoBotao("btnAddLacre", QStringLiteral("Adicionar"), pai);
        QPushButton* r = novoBotao("btnDelLacre", QStringLiteral("Remover"), pai);
        wLacres = painel(pai, f, a, r, grdLacres);
        QObject::connect(a, &QPushButton::clicked, dono, [this] { adicionaLacre(); });
        QObject::connect(r, &QPushButton::clicked, dono,
                         [this] { remove(grdLacres, QStringLiteral("MDFE_LACRES"), QStringLiteral("CODIGO")); });
    }
};

DetalhesMDFe::DetalhesMDFe(TDM& dm, QWidget* pai)
    : QObject(pai)
    , d(new Privado(dm))
{
    // The panels exist only after these calls, so they must come before the object names are set.
    // The accessors rely on them too, as they return the pointers unchecked.
    d->montaVeiculos(pai, this);
    d->montaSeguroContratante(pai, this);
    d->montaValeCIOT(pai, this);
    d->montaPagamento(pai, this);
    d->montaLacres(pai, this);
    d->wReboques->setObjectName(QStringLiteral("pnlReboques"));
    d->wCondutores->setObjectName(QStringLiteral("pnlCondutores"));
    d->wSeguroContratante->setObjectName(QStringLiteral("pnlSeguroContratante"));
    d->wValeCIOT->setObjectName(QStringLiteral("pnlValePedagioCIOT"));
    d->wPagamento->setObjectName(QStringLiteral("pnlPagamento"));
    d->wLacres->setObjectName(QStringLiteral("pnlLacres"));
}

// Frees only the private state. The panels belong to their Qt parents and are left to them.
DetalhesMDFe::~DetalhesMDFe() { delete d; }

// The accessors hand out the panels for placing in a window without giving up the pointers. A
// panel deleted by the caller would leave this object with a dangling pointer, so it has to live
// as long as the object is in use.
QWidget* DetalhesMDFe::reboques() const { return d->wReboques; }
QWidget* DetalhesMDFe::condutores() const { return d->wCondutores; }
QWidget* DetalhesMDFe::seguroContratante() const { return d->wSeguroContratante; }
QWidget* DetalhesMDFe::valePedagioCIOT() const { return d->wValeCIOT; }
QWidget* DetalhesMDFe::pagamento() const { return d->wPagamento; }
QWidget* DetalhesMDFe::lacres() const { return d->wLacres; }

// Opens a manifest by its code; 0 closes it by emptying the grids. It also refills the choosers,
// so newly registered drivers and trailers appear at the next opening.
void DetalhesMDFe::abre(int codigo)
{
    // Set before any reading, because the list queries bind it.
    d->codigo = codigo;
    try {
        d->carregaEscolhas();
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Não foi possível ler os reboques e condutores cadastrados. Verifique a conexão com o "
                               "banco de dados e abra o registro novamente."),
                Titulo, Erro, e.mensagem());
    }
    // Runs even if the choosers could not be read, so the manifest's own rows are still attempted.
    // The two reads have separate messages for that reason.
    d->recarrega();
}

int DetalhesMDFe::codigo() const { return d->codigo; }

// Switches between editing and viewing. The ordinary input fields stay as they are, since nothing
// typed there is stored without an add button.
void DetalhesMDFe::defineEditavel(bool editavel)
{
    d->editavel = editavel;
    // as_const keeps the range loop from detaching, and so copying, the shared Qt list.
    for (QPushButton* b : std::as_const(d->botoes))
        b->setEnabled(editavel);
    // The bank fields save themselves when left and have no button to disable, so they are made
    // read-only instead. Their text can still be selected and copied.
    for (QLineEdit* e : {d->edtPagBanco, d->edtPagAgencia, d->edtPagCNPJIPEF, d->edtPagPIX})
        e->setReadOnly(!editavel);
}

// Checks the stored toll vouchers and payments against what a TAC needs and changes nothing. The
// method does not test whether the vehicle is TAC, so the caller decides when to ask. An empty
// list means no remark, or no open manifest.
QList<DetalhesMDFe::Aviso> DetalhesMDFe::avisosTAC() const
{
    QList<Aviso> avisos;
    if (d->codigo == 0)
        return avisos;
    try {
        QSqlQuery v = d->sql(QStringLiteral("SELECT COUNT(*) FROM MDFE_VALE_PEDAGIO WHERE COD_MDFE = ?"), {d->codigo});
        // One voucher row is enough; its contents are not examined here. This warning carries the
        // type Erro, while those about payments carry Info.
        if (v.next() && v.value(0).toInt() == 0)
            avisos.append({QStringLiteral("Evite MULTA! O veículo informado é TAC, por isso tem que informar\r o vale "
                                          "pedágio para os percursos que possuem pedágio."),
                           Titulo, Erro});
        QSqlQuery p = d->sql(QStringLiteral("SELECT INFPG_COD, INFPG_CNPJ, INFPG_ID_ESTRANGEIRO, INFPG_VCONTRATO, "
                                            "INFPG_INDPAG, INFPG_VADIANT, INFPG_CODBANCO, INFPG_CODAGENCIA, "
                                            "INFPG_CNPJIPEF FROM MDFE_NEW_INF_PAG WHERE COD_MDFE = ? ORDER BY "
                                            "INFPG_COD"),
                             {d->codigo});
        bool algum = false;
        while (p.next()) {
            // Set for each payment before the checks and before the continue below, so the final
            // warning appears only when the manifest has no payment row at all.
            algum = true;
            const int pagamento = p.value(0).toInt();
            // A foreign payee has no CNPJ: its identifier names it instead.
            const QString quem = p.value(1).toString().isEmpty() ? p.value(2).toString() : p.value(1).toString();
            // Missing contract and advance amounts count as zero, so the comparisons below work
            // without separate cases for NULL.
            const Decimal contrato = Decimal::DoBanco(p.value(3)).value_or(Decimal());
            const Decimal adiantamento = Decimal::DoBanco(p.value(5)).value_or(Decimal());
            // Appends the payee's identification to the text, so that with several payments the
            // user can tell which one a warning is about. The messages therefore end where the
            // name is to follow.
            auto avisa = [&](const QString& texto) { avisos.append({texto + quem, Titulo, Info}); };
            if (p.value(6).toString().trimmed().isEmpty())
                avisa(QStringLiteral("Informe o Código do Banco do responsável: "));
            if (p.value(7).toString().trimmed().isEmpty())
                avisa(QStringLiteral("Informe o Código da Agência do responsável: "));
            if (p.value(8).toString().trimmed().isEmpty())
                avisa(QStringLiteral("Onforme o CNPJ - IPEF do responsável: "));

            int componentes = 0;
            Decimal somaComponentes;
            QSqlQuery c = d->sql(QStringLiteral("SELECT CPGF_VCOMP FROM MDFE_NEW_COMP_PG_FRETE WHERE INFPG_COD = ?"),
                                 {pagamento});
            while (c.next()) {
                ++componentes;
                somaComponentes += Decimal::DoBanco(c.value(0)).value_or(Decimal());
            }
            // No components and a wrong total are separate warnings, and a payment gets at most
            // one of them. The total must match exactly: with a contract of 1000.00, components
            // adding up to 900.00 are reported, although adicionaComponente accepted them.
            if (componentes == 0)
                avisa(QStringLiteral("Não foi informado os componentes do frete do responsável: "));
            else if (somaComponentes != contrato)
                avisa(QStringLiteral("Valor dos componentes não é igual ao contrato do responsável: \r"));

            // Instalments are required only for payments stored with "1", the instalment type.
            // Others go straight to the next payment.
            if (p.value(4).toString() != QLatin1String("1"))
                continue;
            // Counted apart from the sum, because a sum of zero alone would not tell missing
            // instalments from rows without an amount.
            int parcelas = 0;
            Decimal somaParcelas;
            QSqlQuery q = d->sql(QStringLiteral("SELECT IPGP_VPARCELA FROM MDFE_NEW_INF_PG_PRAZO WHERE "
                                                "IPGP_INFPG_COD = ?"),
                                 {pagamento});
            while (q.next()) {
                ++parcelas;
                somaParcelas += Decimal::DoBanco(q.value(0)).value_or(Decimal());
            }
            // The advance is paid up front: the instalments carry the rest,
            // as the instalment list itself allows.
            if (parcelas == 0)
                avisa(QStringLiteral("Não foi informado as parcelas do frete do responsável: "));
            else if (adiantamento + somaParcelas != contrato)
                avisa(QStringLiteral("Valor das parcelas não é igual ao contrato do responsável: \r"));
        }
        if (!algum)
            avisos.append({QStringLiteral("Não foi informado um responsável e um valor do frete para o TAC."), Titulo,
                           Info});
    } catch (const DataError& e) {
        // A read failure becomes a warning of its own next to those already gathered, so an
        // interrupted check is not mistaken for one without remarks.
        avisos.append({QStringLiteral("Não foi possível conferir o vale pedágio e o pagamento do TAC: %1. Confira os "
                                      "dados antes de enviar o MDF-e.")
                           .arg(e.mensagem()),
                       Titulo, Erro});
    }
    return avisos;
}
