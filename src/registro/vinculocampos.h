#pragma once
// Ties edit widgets to fields of a Dataset: they show the current record and
// what the user types is written back. Typing into a field while the dataset
// is only browsing starts editing first (edita(), so through its antesEditar
// check); when that is refused the widget shows the record again.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class Dataset;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class VinculoCampos : public QObject
{
    Q_OBJECT
public:
    explicit VinculoCampos(Dataset* dados, QObject* parent = nullptr);

    // An empty text is stored as NULL.
    void liga(QLineEdit* campo, const QString& nomeCampo);
    void liga(QPlainTextEdit* campo, const QString& nomeCampo);
    // Stores the item's data when items carry data, else its text.
    void liga(QComboBox* campo, const QString& nomeCampo);
    void liga(QCheckBox* campo, const QString& nomeCampo, const QVariant& marcado = QStringLiteral("S"),
              const QVariant& desmarcado = QStringLiteral("N"));
    // NULL shows as (and is stored from) the widget's minimum date.
    void liga(QDateEdit* campo, const QString& nomeCampo);

    // Shows the current record in every widget.
    void mostra();

private:
    struct Ligacao
    {
        QWidget* widget;
        QString campo;
        std::function<void(const QVariant&)> mostra;
        std::function<QVariant()> le;
    };

    void adiciona(Ligacao ligacao);
    void mostra(const Ligacao& ligacao);
    void editado(QWidget* widget);

    Dataset* m_dados;
    QList<Ligacao> m_ligacoes;
    bool m_mostrando = false;
    QWidget* m_editando = nullptr; // the widget whose typing is being written
};
