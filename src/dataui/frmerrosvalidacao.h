#pragma once
// The validation-errors window shared by the CT-e, CT-e OS and MDF-e
// workflows: the engine's alert lines as a tree of one entry per field, with
// the raw text one F10 away.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QPlainTextEdit;
class QTreeWidget;

// One entry: the five parts of an alert line
// ("%TAGNIVEL%|%ID%|%TAG%|%DESCRICAO%|%MSG%").
struct TfrmErrosValidacaoErro
{
    QString TagNivel, TagID, Tag, NomeCampo, Mensagem;

    // Splits at every "|"; missing parts stay empty, parts past the fifth
    // are dropped (a "|" inside a text shifts what follows it).
    static TfrmErrosValidacaoErro DaLinha(const QString& linha);
};

// Entries keyed by NomeCampo. A later entry with the same description
// replaces the earlier one in its place, so the order is that of first
// appearance.
class TListaErrosValidacao
{
public:
    void Adiciona(const TfrmErrosValidacaoErro& erro);
    const QList<TfrmErrosValidacaoErro>& Entradas() const { return m_entradas; }
    const TfrmErrosValidacaoErro* Busca(const QString& nomeCampo) const;
    int Count() const { return static_cast<int>(m_entradas.size()); }
    bool isEmpty() const { return m_entradas.isEmpty(); }

private:
    QList<TfrmErrosValidacaoErro> m_entradas;
    QHash<QString, qsizetype> m_posicao;
};

// What the window shows for a set of alert lines and the complete error text.
struct TConteudoErrosValidacao
{
    TListaErrosValidacao Lista;
    QString Memo;
    bool MostraArvore = true; // false: only the memo, the tree stays empty
};
TConteudoErrosValidacao MontaErrosValidacao(const QString& alertas, const QString& erroCompleto);

class TfrmErrosValidacao : public QDialog
{
    Q_OBJECT
public:
    // `erros` is accepted for the callers' sake and not shown.
    TfrmErrosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto,
                       QWidget* parent = nullptr);

    // Shows the window modally and frees it when it closes.
    static void ShowErros(const QString& Alertas, const QString& Erros, const QString& ErroCompleto,
                          QWidget* parent = nullptr);

    QTreeWidget* arvore() const { return m_arvore; }
    QPlainTextEdit* memo() const { return m_memo; }
    const TListaErrosValidacao& Lista() const { return m_conteudo.Lista; }

public slots:
    // Tree ↔ memo (F10).
    void alternaVisao();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void preencheArvore();

    TConteudoErrosValidacao m_conteudo;
    QTreeWidget* m_arvore = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};
