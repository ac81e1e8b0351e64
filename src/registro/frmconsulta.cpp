/*
 * Carries the behaviour shared by the consult dialogs: opening a query, handing over the chosen
 * row, remembering a combo position and moving with Enter. Subclasses build the SQL and call
 * abreConsulta, which fills QConsulta and the grid over it. localizarClick then gets column and
 * value pairs from atribuicoes and writes them into the opener's Dataset before accepting. A combo
 * registered with lembraPosicao is restored in the first showEvent and saved in done.
 */
#include "registro/frmconsulta.h"

#include "data/dataerror.h"
#include "data/dm.h"
#include "registro/gradedataset.h"
#include "data/interfaceusuario.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>

namespace {
const QString SecaoPosicao = QStringLiteral("PosicaoCombobox");
}

// Members are initialized in declaration order, so QConsulta must stay declared before
// grdConsulta, which receives it. Both have the dialog as parent and are destroyed with it.
TFrmConsultaBase::TFrmConsultaBase(int modo, Dataset* destino, QWidget* parent)
    : QDialog(parent)
    , QConsulta(new Dataset(this))
    , grdConsulta(new GradeDataset(QConsulta, this))
    , m_modo(modo)
    , m_destino(destino)
{
    setModal(true);
    QConsulta->defineTransacao(&DM->TRPrinc);
    connect(grdConsulta, &GradeDataset::doubleClicked, this, [this] { localizarClick(); });
}

TFrmConsultaBase::Atribuicoes TFrmConsultaBase::atribuicoes(int, const QSqlRecord&) const
{
    return {};
}

void TFrmConsultaBase::localizarClick()
{
    // m_destino is a QPointer, so it also reads as null once the opener's Dataset has been
    // destroyed.
    if (QConsulta->posicao() < 0 || !m_destino)
        return;
    const Atribuicoes valores = atribuicoes(m_modo, QConsulta->registro());
    if (valores.isEmpty())
        return;
    try {
        // A record already being inserted or edited is used as it is. Otherwise edita() must
        // succeed first; if it returns false, nothing is written and the dialog stays open.
        if (!m_destino->editando() && !m_destino->edita())
            return;
        for (const auto& [coluna, valor] : valores)
            m_destino->defineValor(coluna, valor);
    } catch (const DataError& e) {
        KDialog(e.mensagem(), QStringLiteral("Tramvelisca"), QStringLiteral("ERRO"));
        return;
    }
    accept();
}

bool TFrmConsultaBase::abreConsulta(const QString& sql, const QVariantList& parametros)
{
    try {
        DM->TRPrinc.reinicia();
        QConsulta->abre(sql, parametros);
        return true;
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro ao atualizar a lista"), QStringLiteral("Tramvelisca"), QStringLiteral("ERRO"),
                e.mensagem());
        return false;
    }
}

bool TFrmConsultaBase::leCodigo(const QString& texto, int& codigo)
{
    bool numero = false;
    // toInt fails for empty text, for other characters and for values beyond int: 2147483648
    // leaves numero false and codigo 0.
    codigo = texto.trimmed().toInt(&numero);
    if (!numero)
        KDialog(QStringLiteral("Código inválido: informe somente números."), QStringLiteral("Tramvelisca"),
                QStringLiteral("INFO"));
    return numero;
}

void TFrmConsultaBase::lembraPosicao(QComboBox* combo, const QString& chave)
{
    m_comboLembrado = combo;
    m_chaveIni = chave;
}

void TFrmConsultaBase::showEvent(QShowEvent* e)
{
    // Restoring just once keeps the user's choice if the dialog is shown again, and doing it here
    // lets the subclass finish filling and connecting the combo first.
    if (!m_mostrado && m_comboLembrado) {
        bool numero = false;
        const int posicao = DM->LeIni(TDM::ArquivoIni, SecaoPosicao, m_chaveIni).toInt(&numero);
        // A missing, non-numeric or out-of-range value falls back to the first item: a stored 5
        // with three items gives 0. A change of index emits the combo's signal, so the subclass
        // updates its fields.
        m_comboLembrado->setCurrentIndex(numero && posicao >= 0 && posicao < m_comboLembrado->count() ? posicao : 0);
    }
    m_mostrado = true;
    QDialog::showEvent(e);
}

void TFrmConsultaBase::done(int resultado)
{
    if (m_comboLembrado) {
        try {
            DM->GravaIni(TDM::ArquivoIni, SecaoPosicao, QString::number(m_comboLembrado->currentIndex()), m_chaveIni);
        } catch (const DataError&) {
            // An INI that cannot be written only loses the remembered position.
        }
    }
    QDialog::done(resultado);
}

void TFrmConsultaBase::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The key is not passed on to QDialog, which would press its default button even while the
        // focus is in a text field.
        if (auto* botao = qobject_cast<QAbstractButton*>(focusWidget()))
            botao->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}
