/*
 * Creates the lookup models and fills them from the database. The constructor makes the database
 * lists empty and the fixed lists complete; abre() then hands over the connection and runs the
 * queries, and atualiza() repeats the reading for lists already open. The two vehicle lists share
 * one query and differ only by the local filter set at construction.
 */
#include "registro/frameviews.h"

#include "data/dataset.h"
#include "data/dm.h"
#include "data/sessao.h"

#include <QSqlRecord>
#include <QStandardItemModel>

namespace {

const QString SqlVeiculos = QStringLiteral("SELECT * FROM VEICULOS WHERE COD_EMP=?");

QStandardItemModel* listaFixa(QObject* pai, const QList<QPair<QString, QString>>& linhas)
{
    auto* modelo = new QStandardItemModel(0, 2, pai);
    modelo->setHorizontalHeaderLabels({QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")});
    for (const auto& [codigo, descricao] : linhas)
        modelo->appendRow({new QStandardItem(codigo), new QStandardItem(descricao)});
    return modelo;
}

// A null TIPO_VEICULO converts to 0, so such a vehicle matches the filter for type 0.
std::function<bool(const QSqlRecord&)> tipoVeiculo(int tipo)
{
    return [tipo](const QSqlRecord& r) { return r.value(QStringLiteral("TIPO_VEICULO")).toInt() == tipo; };
}

} // namespace

TFrameViews::TFrameViews(QObject* parent)
    : QObject(parent)
    , QClientes(lista())
    , QMunicipios(lista())
    , QTracao(lista())
    , QReboque(lista())
    , QFuncionarios(lista())
    , QPaises(lista())
    , QCFOP(lista())
    , dsQUnidadesMDFe(listaFixa(this, {{QStringLiteral("1"), QStringLiteral("KG")},
                                       {QStringLiteral("2"), QStringLiteral("TONELADA")}}))
    , QCST(listaFixa(this, {{QStringLiteral("SN"), QStringLiteral("Simples Nacional")},
                            {QStringLiteral("00"), QStringLiteral("Tributada integralmente")},
                            {QStringLiteral("40"), QStringLiteral("Isenta")},
                            {QStringLiteral("41"), QStringLiteral("Não tributada")},
                            {QStringLiteral("51"), QStringLiteral("Diferido")},
                            {QStringLiteral("90"), QStringLiteral("Outras")}}))
{
    // A vehicle of type 1 passes only the second filter; one of type 2 passes neither and appears
    // in no list.
    QTracao->dataset()->defineFiltroLocal(tipoVeiculo(0));
    QReboque->dataset()->defineFiltroLocal(tipoVeiculo(1));
}

ModeloDataset* TFrameViews::lista()
{
    // The dataset and the model are both children of this object and are destroyed with it.
    return new ModeloDataset(new Dataset(this), this);
}

QList<ModeloDataset*> TFrameViews::listasDoBanco() const
{
    // abre() and atualiza() walk this list: a model left out would get no connection from abre()
    // and would not be read again.
    return {QClientes, QMunicipios, QTracao, QReboque, QFuncionarios, QPaises, QCFOP};
}

void TFrameViews::abre()
{
    for (ModeloDataset* m : listasDoBanco())
        m->dataset()->defineConexao(DM->Conec());
    QClientes->dataset()->abre(QStringLiteral("SELECT * FROM CLIENTE ORDER BY NOME_CLI"));
    // COALESCE is needed because joining a null with || gives null, which would blank the whole
    // label. Without a UF, "X" with code 12 becomes "X /  - 12".
    QMunicipios->dataset()->abre(
        QStringLiteral("SELECT M.*, M.DESCRICAO || ' / ' || COALESCE(M.UF, '') || ' - ' || M.CODIGO_MUNICIPIO "
                       "AS DESC_MOST FROM MUNICIPIOS M ORDER BY M.DESCRICAO"));
    QTracao->dataset()->abre(SqlVeiculos, {iEmp});
    QReboque->dataset()->abre(SqlVeiculos, {iEmp});
    QFuncionarios->dataset()->abre(QStringLiteral("SELECT * FROM FUNCIONARIO ORDER BY NOME_FUN"));
    QPaises->dataset()->abre(QStringLiteral("SELECT * FROM PAISES ORDER BY DESCRICAO"));
    QCFOP->dataset()->abre(QStringLiteral("SELECT C.*, C.COD_CFO || '-' || C.NOME_CFO AS DESC_MOST "
                                          "FROM CFOP C ORDER BY C.COD_CFO"));
}

void TFrameViews::atualiza()
{
    for (ModeloDataset* m : listasDoBanco()) {
        // Lists not yet opened are skipped, so calling this before abre() reads nothing.
        if (m->dataset()->ativo())
            m->dataset()->atualiza();
    }
}
