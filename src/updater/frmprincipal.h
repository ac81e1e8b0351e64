#pragma once
// The updater's only window, "Atualiza Estrutura": it starts the update as it
// is created, shows its progress while a worker thread runs the scripts, one
// message box per failing statement, and reports the end.

#include <QWidget>

class QLabel;
class QProgressBar;
class QThread;

class TfrmPrincipal : public QWidget
{
    Q_OBJECT
public:
    // `pasta` is the updater's folder (its INI files and scripts).
    explicit TfrmPrincipal(const QString& pasta, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    bool emAndamento() const;

signals:
    // Every step ran (failing statements included): the program may end.
    void concluida();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void mostraProgresso(const QString& texto, int feito, int total);
    void mostraErroComando(const QString& mensagem);
    void terminou();

    QLabel* m_situacao;
    QProgressBar* m_progresso;
    QThread* m_trabalho = nullptr;
    QString m_erro; // written by the worker, read once it has finished
};
