#pragma once
// "Backup da Base de Dados": a full backup of the database through the
// server's backup service, packed into a dated archive in the backup folder,
// and the restore of any archive of that folder. Tag 0 is the interactive
// window; tag 1 is the exit mode that makes one backup a second after it
// opens and closes. The server's work and the archive run on a worker: the
// window keeps painting and shows the phases as they come.

#include "backup/backupbanco.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDM;

class TfrmMMA_Backup : public QDialog
{
    Q_OBJECT
public:
    static inline const QString Titulo = QStringLiteral("Backup da Base de Dados");
    static inline const QString ErroLista = QStringLiteral("ERRO - Estrutura de disco inválida ou inacessível");

    TfrmMMA_Backup(TDM& dm, int tag, QWidget* parent = nullptr);

    // The main menu's entry: one non-modal window, raised when already open.
    static void MostrarInterativo(TDM& dm, QWidget* parent = nullptr);
    // "Sair" → "Sim": modal, one backup, then closed.
    static void MostrarSaida(TDM& dm, QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    bool ocupado() const { return m_ocupado; }
    // The folder box as a path of this system (trimmed, absolute).
    QString pastaBackup() const;
    // The lines of the backup log and of the restore log.
    QStringList linhasLog() const;
    QStringList linhasRestauracao() const;
    // The archive this window's backup wrote (empty before one).
    QString arquivoGerado() const { return m_gerado; }

    // "Fazer Backup". True when the archive was written.
    bool FazerBackup();
    // Rebuilds TEMP_BACKUPS from the folder's archives and the tree from it.
    void ListaArquivos();
    // A double-click on the tree: restores the entry's archive.
    void Restaurar(QTreeWidgetItem* item);
    void EscolherPastaClick();

    QLineEdit* edtPasta;
    QPushButton* btnPasta;
    QTabWidget* pgcPaginas;
    QPushButton* btnBackup;
    QProgressBar* pbBackup;
    QPlainTextEdit* memLog;
    QTreeWidget* tvArquivos;
    QCheckBox* chkDias;
    QWidget* pnlRestaurar;
    QPlainTextEdit* memRestaurar;
    QTimer* tmrSaida;

    // Refused while the server works: the window must not go away while the
    // database is disconnected. Stores the "last 10 days" choice.
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    // Runs `tarefa` on a worker while this thread keeps painting the window.
    void emSegundoPlano(const std::function<void()>& tarefa);
    // Commits TRAux and closes the data module's connections; false with
    // `erro` when TRAux cannot be committed.
    bool desconecta(QString& erro);
    // Connects the data module again; false after telling the user.
    bool reconecta();
    void registra(const QString& texto);
    void registraRestauracao(const QString& texto);
    void avanca();
    void trataLinhaBackup(const QString& linha);
    void aoDispararSaida();

    TDM& m_dm;
    int m_tag;
    bool m_ocupado = false;
    bool m_mostrada = false;
    QString m_gerado;
    BackupBanco::TradutorFases m_fases;
};
