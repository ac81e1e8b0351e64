/*
 * Builds a dialog that lists certificates and hands back the serial number of the row chosen. The
 * free function at the end creates it on the stack, runs it and reads the current row after
 * acceptance, so a cancelled dialog and one without a current row both give a null QString. The
 * tree widget is the sole state: the serial number is read back from a text column, not from the
 * list passed in.
 */
#include "dataui/frmselecionacertificado.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSelecionaCertificado::TfrmSelecionaCertificado(const QList<TDadosCertificado>& certificados, QWidget* parent)
    : QDialog(parent)
    , m_lista(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Selecione um Certificado"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selecione o Certificado que deseja utilizar:"), this));

    m_lista->setRootIsDecorated(false);
    m_lista->setHeaderLabels({QStringLiteral("Emitido para"), QStringLiteral("CNPJ"), QStringLiteral("Emitido por"),
                              QStringLiteral("Válido até"), QStringLiteral("Número de série")});
    for (const TDadosCertificado& c : certificados) {
        auto* item = new QTreeWidgetItem(m_lista, {c.RazaoSocial, c.CNPJ, c.Certificadora,
                                                   c.DataVenc.toString(QStringLiteral("dd/MM/yyyy")), c.NumeroSerie});
        // An expired certificate is listed, but greyed out as a warning.
        if (c.DataVenc < QDateTime::currentDateTime())
            for (int coluna = 0; coluna < m_lista->columnCount(); ++coluna)
                item->setForeground(coluna, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    m_lista->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (m_lista->topLevelItemCount() > 0)
        m_lista->setCurrentItem(m_lista->topLevelItem(0));
    layout->addWidget(m_lista);

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Evaluated once, at this point, so the first row must already be current. An empty list
    // leaves OK disabled.
    botoes->button(QDialogButtonBox::Ok)->setEnabled(m_lista->currentItem() != nullptr);
    layout->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_lista, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(720, 320);
}

QString TfrmSelecionaCertificado::NumeroSerie() const
{
    const QTreeWidgetItem* item = m_lista->currentItem();
    // Column 4 is the fifth header label of the constructor; moving the columns there means
    // changing this index too.
    return item ? item->text(4) : QString();
}

QString SelecionarCertificadoNaJanela(const QList<TDadosCertificado>& certificados, QWidget* parent)
{
    TfrmSelecionaCertificado janela(certificados, parent);
    return janela.exec() == QDialog::Accepted ? janela.NumeroSerie() : QString();
}
