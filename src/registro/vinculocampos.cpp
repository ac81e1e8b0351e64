#include "registro/vinculocampos.h"

#include "data/dataerror.h"
#include "data/dataset.h"
#include "data/interfaceusuario.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QVariant textoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

// One item with data makes the whole list count as carrying data. It is checked at each show and
// read, so items may be filled in after liga.
bool temDados(const QComboBox* campo)
{
    for (int i = 0; i < campo->count(); ++i)
        if (campo->itemData(i).isValid())
            return true;
    return false;
}

} // namespace

VinculoCampos::VinculoCampos(Dataset* dados, QObject* parent)
    : QObject(parent)
    , m_dados(dados)
{
    connect(m_dados, &Dataset::registroMudou, this, [this] { mostra(); });
    connect(m_dados, &Dataset::estadoMudou, this, [this] { mostra(); });
    connect(m_dados, &Dataset::campoMudou, this, [this](const QString& campo) {
        for (const Ligacao& l : std::as_const(m_ligacoes))
            if (l.widget != m_editando && l.campo.compare(campo, Qt::CaseInsensitive) == 0)
                mostra(l);
    });
}

void VinculoCampos::adiciona(Ligacao ligacao)
{
    m_ligacoes.append(std::move(ligacao));
    // Fills the new widget at once, before liga connects its change signal.
    mostra(m_ligacoes.last());
}

void VinculoCampos::liga(QLineEdit* campo, const QString& nomeCampo)
{
    // A NULL number would show as "0" (toString of a typed null variant).
    adiciona({campo, nomeCampo, [campo](const QVariant& v) { campo->setText(v.isNull() ? QString() : v.toString()); },
              [campo] { return textoOuNulo(campo->text()); }});
    connect(campo, &QLineEdit::textEdited, this, [this, campo] { editado(campo); });
}

void VinculoCampos::liga(QPlainTextEdit* campo, const QString& nomeCampo)
{
    adiciona({campo, nomeCampo,
              [campo](const QVariant& v) {
                  // Setting equal text again would move the cursor to the start and drop the undo
                  // history.
                  if (campo->toPlainText() != v.toString())
                      campo->setPlainText(v.toString());
              },
              [campo] { return textoOuNulo(campo->toPlainText()); }});
    // Unlike textEdited, textChanged also fires for setPlainText, so this binding depends on the
    // m_mostrando check in editado.
    connect(campo, &QPlainTextEdit::textChanged, this, [this, campo] { editado(campo); });
}

void VinculoCampos::liga(QComboBox* campo, const QString& nomeCampo)
{
    adiciona({campo, nomeCampo,
              [campo](const QVariant& v) {
                  // NULL selects no item. Otherwise the search is by data or by text; a value that
                  // is not in the list gives -1, and an editable box then shows it as free text.
                  const int i = v.isNull() ? -1 : temDados(campo) ? campo->findData(v) : campo->findText(v.toString());
                  campo->setCurrentIndex(i);
                  if (i < 0 && campo->isEditable())
                      campo->setEditText(v.toString());
              },
              [campo] {
                  if (temDados(campo))
                      return campo->currentIndex() < 0 ? QVariant() : campo->currentData();
                  return textoOuNulo(campo->currentText());
              }});
    connect(campo, &QComboBox::activated, this, [this, campo] { editado(campo); });
    if (campo->isEditable())
        connect(campo->lineEdit(), &QLineEdit::textEdited, this, [this, campo] { editado(campo); });
}

void VinculoCampos::liga(QCheckBox* campo, const QString& nomeCampo, const QVariant& marcado,
                         const QVariant& desmarcado)
{
    adiciona({campo, nomeCampo, [campo, marcado](const QVariant& v) { campo->setChecked(v == marcado); },
              [campo, marcado, desmarcado] { return campo->isChecked() ? marcado : desmarcado; }});
    connect(campo, &QCheckBox::clicked, this, [this, campo] { editado(campo); });
}

void VinculoCampos::liga(QDateEdit* campo, const QString& nomeCampo)
{
    adiciona({campo, nomeCampo,
              [campo](const QVariant& v) { campo->setDate(v.isNull() ? campo->minimumDate() : v.toDate()); },
              [campo] { return campo->date() == campo->minimumDate() ? QVariant() : QVariant(campo->date()); }});
    // Fires for setDate too, so showing a record reaches editado and is stopped there by
    // m_mostrando.
    connect(campo, &QDateEdit::dateChanged, this, [this, campo] { editado(campo); });
}

void VinculoCampos::mostra()
{
    for (const Ligacao& l : std::as_const(m_ligacoes))
        if (l.widget != m_editando)
            mostra(l);
}

void VinculoCampos::mostra(const Ligacao& ligacao)
{
    // The former value is restored, not false, so a nested show does not lift the guard of the
    // outer one.
    const bool antes = m_mostrando;
    m_mostrando = true;
    // A field missing from the record is shown like NULL.
    const int i = m_dados->registro().indexOf(ligacao.campo);
    ligacao.mostra(i < 0 ? QVariant() : m_dados->registro().value(i));
    m_mostrando = antes;
}

void VinculoCampos::editado(QWidget* widget)
{
    if (m_mostrando)
        return;
    for (const Ligacao& l : std::as_const(m_ligacoes)) {
        if (l.widget != widget)
            continue;
        // While it starts editing the other widgets show the record again;
        // this one keeps what was typed.
        m_editando = widget;
        try {
            // The order matters: a dataset already being edited is written to directly, and
            // edita() is tried only while browsing a record that exists.
            const bool podeEditar = m_dados->editando()
                                    || (m_dados->estado() == Dataset::Estado::Navegando && !m_dados->vazio()
                                        && m_dados->edita());
            // The widget is read after edita(), whose state change refreshes the others;
            // m_editando has kept the typed value until now.
            if (podeEditar)
                m_dados->defineValor(l.campo, l.le());
            m_editando = nullptr;
            if (!podeEditar)
                mostra(l);
        } catch (const DataError& e) {
            // Cleared before the message, so that a refresh arriving while it is open includes
            // this widget again.
            m_editando = nullptr;
            mostra(l);
            KDialog(e.mensagem(), QStringLiteral("Tramvelisca"), QStringLiteral("ERRO"));
        }
        return;
    }
}
