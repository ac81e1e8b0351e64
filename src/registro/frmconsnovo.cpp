/*
 * Provides a search dialog with three modes and the CFOP, municipality and country lookups built
 * on it. btnOKClick normalizes the text and asks the subclass's montaConsulta for SQL and
 * parameters; the base opens them when it answers true. CFOP and municipalities delegate to
 * consultaPadrao, while countries build their own query. Once a row is chosen, the subclass's
 * atribuicoes tells the base's localizarClick which columns of the opener's record to fill.
 */
#include "registro/frmconsnovo.h"

#include "registro/camposbusca.h"
#include "registro/gradedataset.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The subclass supplies the grid columns here, but montaConsulta is first needed when OK is
// pressed. That matters because a subclass's override cannot be reached from a base constructor.
// The list stays empty until that first search.
TFrmConsNovo::TFrmConsNovo(int modo, Dataset* destino, const QList<ColunaGrade>& colunas, QWidget* parent)
    : TFrmConsultaBase(modo, destino, parent)
{
    setWindowTitle(QStringLiteral("Consulta"));
    cbConsultarPor = new QComboBox(this);
    cbConsultarPor->addItems({QStringLiteral("Palavra Chave"), QStringLiteral("Nome"), QStringLiteral("Código")});
    lblModo = new QLabel(this);
    edtConsulta = new QLineEdit(this);
    forcaMaiusculas(edtConsulta);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnLocalizar = new QPushButton(QStringLiteral("&Localizar"), this);
    btnSair = new QPushButton(QStringLiteral("&Sair"), this);
    grdConsulta->defineColunas(colunas);

    auto* topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Consultar Por"), this), 0, 0);
    topo->addWidget(lblModo, 0, 1);
    topo->addWidget(cbConsultarPor, 1, 0);
    topo->addWidget(edtConsulta, 1, 1);
    topo->addWidget(btnOK, 1, 2);
    topo->setColumnStretch(1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnLocalizar);
    botoes->addWidget(btnSair);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(grdConsulta, 1);
    principal->addLayout(botoes);
    resize(640, 400);
    setTabOrder(cbConsultarPor, edtConsulta);
    setTabOrder(edtConsulta, btnOK);
    setTabOrder(btnOK, grdConsulta);
    setTabOrder(grdConsulta, btnLocalizar);
    setTabOrder(btnLocalizar, btnSair);
    // Typing can start at once, although the combo comes first in the tab order.
    edtConsulta->setFocus();

    connect(cbConsultarPor, &QComboBox::currentIndexChanged, this, &TFrmConsNovo::mudaModo);
    connect(btnOK, &QPushButton::clicked, this, &TFrmConsNovo::btnOKClick);
    connect(btnLocalizar, &QPushButton::clicked, this, [this] { localizarClick(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // The combo was filled before its signal was connected, so the label needs this first call to
    // get its text.
    mudaModo(cbConsultarPor->currentIndex());
}

void TFrmConsNovo::mudaModo(int indice)
{
    static const QStringList nomes{QStringLiteral("Palavra chave"), QStringLiteral("Nome"), QStringLiteral("Código")};
    lblModo->setText(nomes.value(indice));
}

void TFrmConsNovo::btnOKClick()
{
    QString sql;
    QVariantList parametros;
    // Trimming and upper-casing happen once here, so the montaConsulta overrides can rely on both,
    // and blanks alone count as an empty text. On false the current list is left as it is.
    if (montaConsulta(cbConsultarPor->currentIndex(), edtConsulta->text().trimmed().toUpper(), sql, parametros))
        abreConsulta(sql, parametros);
}

bool TFrmConsNovo::consultaPadrao(const QString& sqlBase, const QString& colunaNome, const QString& colunaCodigo,
                                  int modoBusca, const QString& texto, QString& sql, QVariantList& parametros)
{
    // The base query must have no WHERE or ORDER BY, because the cases below append their own.
    sql = sqlBase;
    switch (modoBusca) {
    case PorPalavraChave:
    case PorNome:
        // The two-argument arg() replaces both markers in one pass, so a percent sign inside the
        // condition cannot be mistaken for a marker.
        sql += QStringLiteral(" WHERE %1 ORDER BY %2").arg(condicaoLike(colunaNome, QMetaType()), colunaNome);
        // For "SAO", the name mode binds "SAO%", which matches names that begin with it; the
        // keyword mode leaves the pattern to padraoContem. An empty text in name mode gives "%",
        // which any non-null name matches.
        parametros << (modoBusca == PorNome ? texto + u'%' : padraoContem(texto));
        return true;
    case PorCodigo: {
        // An empty code means the whole table in code order, with nothing bound.
        if (texto.isEmpty()) {
            sql += QStringLiteral(" ORDER BY %1").arg(colunaCodigo);
            return true;
        }
        int codigo = 0;
        if (!leCodigo(texto, codigo))
            return false;
        // The code is bound as an integer: "5102" for CFOP gives " WHERE COD_CFO = ?" with 5102.
        // Text that leCodigo refuses has already been reported to the user.
        sql += QStringLiteral(" WHERE %1 = ?").arg(colunaCodigo);
        parametros << codigo;
        return true;
    }
    default:
        // Reached when the combo has no valid position, such as -1. sql already holds the base
        // query by now, so callers must go by the result and not by sql.
        return false;
    }
}

namespace {
const QString CFOP = QStringLiteral("SELECT * FROM CFOP");
const QString Municipios = QStringLiteral("SELECT * FROM MUNICIPIOS");
} // namespace

TFrmConsCFOP::TFrmConsCFOP(int modo, Dataset* destino, QWidget* parent)
    : TFrmConsNovo(modo, destino,
                   {{QStringLiteral("COD_CFO"), QStringLiteral("COD.")},
                    {QStringLiteral("NOME_CFO"), QStringLiteral("DESCRIÇÃO")}},
                   parent)
{
    setWindowTitle(QStringLiteral("Consulta de CFOP"));
    // The key is specific to this dialog, so its remembered mode does not mix with that of the
    // municipalities. It must be registered before the first show, when the base restores the
    // position.
    lembraPosicao(cbConsultarPor, QStringLiteral("FrmConsCFOP.ComboCons"));
}

bool TFrmConsCFOP::montaConsulta(int modoBusca, const QString& texto, QString& sql, QVariantList& parametros) const
{
    return consultaPadrao(CFOP, QStringLiteral("NOME_CFO"), QStringLiteral("COD_CFO"), modoBusca, texto, sql,
                          parametros);
}

TFrmConsultaBase::Atribuicoes TFrmConsCFOP::atribuicoes(int modo, const QSqlRecord& escolhido) const
{
    // An empty result makes localizarClick do nothing, so in other modes the dialog can be browsed
    // but fills no column.
    if (modo != 0)
        return {};
    return {{QStringLiteral("CFOP"), escolhido.value(QStringLiteral("COD_CFO"))}};
}

TFrmConsMunicipios::TFrmConsMunicipios(int modo, Dataset* destino, QWidget* parent)
    : TFrmConsNovo(modo, destino,
                   {{QStringLiteral("CODIGO_MUNICIPIO"), QStringLiteral("COD.IBGE")},
                    {QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO")},
                    {QStringLiteral("UF"), QStringLiteral("UF")}},
                   parent)
{
    setWindowTitle(QStringLiteral("Consulta de Municipios"));
    lembraPosicao(cbConsultarPor, QStringLiteral("FrmConsMunicipios.ComboCons"));
}

bool TFrmConsMunicipios::montaConsulta(int modoBusca, const QString& texto, QString& sql,
                                       QVariantList& parametros) const
{
    return consultaPadrao(Municipios, QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_MUNICIPIO"), modoBusca,
                          texto, sql, parametros);
}

TFrmConsultaBase::Atribuicoes TFrmConsMunicipios::atribuicoes(int modo, const QSqlRecord& escolhido) const
{
    // The mode number belongs to the opener's numbering, not to the search modes of the combo; 3
    // is unrelated to PorCodigo.
    if (modo != 3)
        return {};
    return {{QStringLiteral("CODIGO_IBGE"), escolhido.value(QStringLiteral("CODIGO_MUNICIPIO"))}};
}

TFrmConsPais::TFrmConsPais(int modo, Dataset* destino, QWidget* parent)
    : TFrmConsNovo(modo, destino,
                   {{QStringLiteral("COD"), QStringLiteral(" Código ")},
                    {QStringLiteral("DESCRICAO"), QStringLiteral(" Pais")}},
                   parent)
{
    setWindowTitle(QStringLiteral("Consulta Pais"));
}

bool TFrmConsPais::montaConsulta(int modoBusca, const QString& texto, QString& sql, QVariantList& parametros) const
{
    // Countries do not use consultaPadrao: the code is matched by its beginning as well, so "10"
    // binds "10%". The text stays a string, which is why leCodigo is not called and no input is
    // refused. The integer type tells condicaoLike that COD is not a text column. The other two
    // modes share the condition on DESCRICAO.
    const QString condicao = modoBusca == PorCodigo ? condicaoLike(QStringLiteral("COD"), QMetaType::fromType<int>())
                                                    : condicaoLike(QStringLiteral("DESCRICAO"), QMetaType());
    sql = QStringLiteral("select * from PAISES where ") + condicao;
    // An empty text leaves just "%", which lists the rows whose searched column is not null.
    parametros << texto + u'%';
    return true;
}

TFrmConsultaBase::Atribuicoes TFrmConsPais::atribuicoes(int modo, const QSqlRecord& escolhido) const
{
    if (modo != 0)
        return {};
    // Code and name are written together from the same row, so the two columns in the opener's
    // record agree.
    return {{QStringLiteral("COD_PAIS"), escolhido.value(QStringLiteral("COD"))},
            {QStringLiteral("PAIS"), escolhido.value(QStringLiteral("DESCRICAO"))}};
}
