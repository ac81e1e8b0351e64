#include "mdfe/frmencerrarporedicao.h"

#include "data/dm.h"
#include "data/interfaceusuario.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

TfrmEncerrarPorEdicao::TfrmEncerrarPorEdicao(TDM& dm, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Encerramento Por Edição"));
    setModal(true);
    edtChave = new QLineEdit(this);
    edtChave->setMaxLength(44);
    edtProtocolo = new QLineEdit(this);
    edtProtocolo->setMaxLength(44);
    cbMunicipio = new QComboBox(this);
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    auto* f = new QFormLayout(this);
    f->addRow(QStringLiteral("Chave"), edtChave);
    f->addRow(QStringLiteral("Protocolo"), edtProtocolo);
    f->addRow(QStringLiteral("Município"), cbMunicipio);
    f->addRow(btnConfirmar);
    connect(btnConfirmar, &QPushButton::clicked, this, &QDialog::accept);

    QSqlQuery q(dm.Conec());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select DESCRICAO, UF, CODIGO_MUNICIPIO from MUNICIPIOS order by DESCRICAO"))) {
        KDialog(QStringLiteral("Erro ao ler a lista de municípios. Feche a janela e tente de novo."), windowTitle(),
                QStringLiteral("ERRO"), q.lastError().text());
        return;
    }
    while (q.next()) {
        const QString uf = q.value(1).toString().trimmed();
        cbMunicipio->addItem(
            QStringLiteral("%1 / %2 - %3").arg(q.value(0).toString().trimmed(), uf, q.value(2).toString()),
            q.value(2).toInt());
        cbMunicipio->setItemData(cbMunicipio->count() - 1, uf, Qt::UserRole + 1);
    }
}

bool TfrmEncerrarPorEdicao::EditarDadosMDFe(QString& chave, QString& protocolo, int& codMun, QString& uf)
{
    edtChave->clear();
    edtProtocolo->clear();
    edtChave->setFocus();
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    if (exec() != QDialog::Accepted)
        return false;
    chave = edtChave->text().trimmed();
    protocolo = edtProtocolo->text().trimmed();
    codMun = cbMunicipio->currentData().toInt();
    uf = cbMunicipio->currentData(Qt::UserRole + 1).toString();
    return true;
}
