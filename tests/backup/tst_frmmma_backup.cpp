// "Backup da Base de Dados" driven through its widgets on a real embedded
// database: the backup with its phases, a folder whose other files are left
// alone, the archive list, the restore from a double-click, a hostile
// archive, and the exit mode that backs up by itself.

#include "backup/backupbanco.h"
#include "backup/frmmma_backup.h"
#include "backup/ligabackupbanco.h"
#include "common/arquivoduravel.h"
#include "data/criacaobanco.h"
#include "data/execucaosql.h"
#include "data/interfaceusuario.h"
#include "tests/backup/zipteste.h"
#include "tests/support/bancoteste.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>
#include <QtTest>

#include <memory>

// Exercises the backup window through mouse clicks and judges it by what it leaves behind: log
// lines, messages recorded by the test interface, files in the folder and rows in the database.
// Before each test init builds a demo database and an empty folder, and puts that folder in the
// ini before a window exists to read it. Questions shown by the window take their answer from a
// queue in the recorder. Restores are proved by changing a row after the backup and reading it
// again afterwards. The last test uses a database of its own on a server and is skipped when the
// environment names none.
class TstFrmMMA_Backup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backupDeixaOsOutrosArquivosDaPasta();
    void pastaInexistenteRecusada();
    void restauraPeloDuploClique();
    void restauracaoRecusaEntradaQueSaiDaPasta();
    void restauracaoQueFalhaNaoEDadaPorConcluida();
    void listaDosArquivos();
    void entradasDoMenu();
    void backupERestauracaoNoServidor();

private:
    // The caller owns the window and must let it go before cleanup runs, because it is built on
    // the data module that belongs to m_banco.
    std::unique_ptr<TfrmMMA_Backup> abre(int tag = 0);
    QTreeWidgetItem* filhoComArquivo(TfrmMMA_Backup& janela, const QString& data);
    void duploClique(QTreeWidget* arvore, QTreeWidgetItem* item);
    void clica(QCheckBox* caixa);
    QStringList restauracoesTemporarias() const;

    // Rebuilt for each test, so a test may change, delete or restore rows without any effect on
    // the next one.
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<QTemporaryDir> m_raiz;
    QString m_pasta;
    // Keeps the messages shown and hands out the queued answers. Once the queue is empty a
    // question counts as answered with yes, which is how the restore tests confirm without queuing
    // anything.
    InterfaceGravada m_ui;
};

void TstFrmMMA_Backup::init()
{
    // Assigning a new value drops the messages and answers of the previous test, while the object
    // stays at the same address for the pointer registered next.
    m_ui = InterfaceGravada();
    defineInterfaceUsuario(&m_ui);
    m_banco = std::make_unique<BancoTeste>(true);
    m_raiz = std::make_unique<QTemporaryDir>();
    m_pasta = m_raiz->filePath("Bk");
    QVERIFY(QDir().mkpath(m_pasta));
    // Stored with native separators, the form in which the first backup test expects to find it in
    // the folder field.
    m_banco->dm().GravaIni(TDM::ArquivoIni, "ConfiguracaoBackup", QDir::toNativeSeparators(m_pasta), "LOCAL_BACKUP");
}

void TstFrmMMA_Backup::cleanup()
{
    defineInterfaceUsuario(nullptr);
    // The database goes before the folder. Resetting m_raiz deletes Bk together with the archives
    // the test left there.
    m_banco.reset();
    m_raiz.reset();
}

std::unique_ptr<TfrmMMA_Backup> TstFrmMMA_Backup::abre(int tag)
{
    auto janela = std::make_unique<TfrmMMA_Backup>(m_banco->dm(), tag);
    janela->show();
    // Clicks are aimed at widget positions, so the window has to be laid out and shown first. A
    // timeout only logs a warning and the test goes on.
    if (!QTest::qWaitForWindowExposed(janela.get()))
        qWarning("window not exposed");
    return janela;
}

// Walks the two levels of the tree, days and then archives, and returns the first archive whose
// text contains the date, such as 01/01/2024, or null when there is none. The item belongs to the
// tree, so a pointer kept while the list is rebuilt may dangle; the restore test looks it up again
// for that reason.
QTreeWidgetItem* TstFrmMMA_Backup::filhoComArquivo(TfrmMMA_Backup& janela, const QString& data)
{
    for (int i = 0; i < janela.tvArquivos->topLevelItemCount(); ++i) {
        QTreeWidgetItem* dia = janela.tvArquivos->topLevelItem(i);
        for (int j = 0; j < dia->childCount(); ++j)
            if (dia->child(j)->text(0).contains(data))
                return dia->child(j);
    }
    return nullptr;
}

void TstFrmMMA_Backup::duploClique(QTreeWidget* arvore, QTreeWidgetItem* item)
{
    // Scrolling also expands a collapsed parent, so it comes before the rectangle is taken: a row
    // hidden under a closed day has an empty rectangle, and the click would miss it. The rectangle
    // is in viewport coordinates, hence the clicks on the viewport.
    arvore->scrollToItem(item);
    const QPoint ponto = arvore->visualItemRect(item).center();
    // The view acts on the entry the press of the double-click selected.
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
}

// A real click goes through the same signals as the user's, including clicked, which a plain
// setChecked would not emit.
void TstFrmMMA_Backup::clica(QCheckBox* caixa)
{
    // On the box itself: the widget is wider than its text.
    QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2));
}

// Other processes may have such folders too, so the tests compare this list before and after a
// restore instead of expecting it to be empty.
QStringList TstFrmMMA_Backup::restauracoesTemporarias() const
{
    return QDir(QDir::tempPath()).entryList({ "obrantel-restauracao-*" }, QDir::Dirs | QDir::Hidden);
}

// Two of the foreign files carry names of the program's own kind, a .dts and a .bck from 2020. A
// clean-up that worked by wildcard would delete them and fail here, as would one that emptied the
// folder.
void TstFrmMMA_Backup::backupDeixaOsOutrosArquivosDaPasta()
{
    // What the user keeps in the folder: documents, a sub-folder, an older
    // archive and a backup file of some other run.
    const QMap<QString, QByteArray> alheios = { { "notas.txt", "minhas notas" },
                                                { "sub/foto.jpg", "jpeg" },
                                                { "BackupZUBRA_01012020_1000.dts", "arquivo antigo" },
                                                { "ZubraBKP_01012020_0900.bck", "de outra execução" } };
    // Needed before the loop below, which writes sub/foto.jpg.
    QVERIFY(QDir(m_pasta).mkdir("sub"));
    QString erro;
    for (auto [nome, conteudo] : alheios.asKeyValueRange())
        QVERIFY2(ArquivoDuravel::Gravar(QDir(m_pasta).filePath(nome), conteudo, erro), qPrintable(erro));

    auto janela = abre();
    QCOMPARE(janela->edtPasta->text(), QDir::toNativeSeparators(m_pasta));
    QCOMPARE(janela->pgcPaginas->currentIndex(), 0);
    // The window keeps handling events while the server works.
    int batidas = 0;
    QTimer relogio;
    connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start(5);
    // The checks that follow read the result at once, so the click returns after the backup has
    // ended. The ticks counted are therefore those handled while this call was running.
    QTest::mouseClick(janela->btnBackup, Qt::LeftButton);
    relogio.stop();
    // value(0) gives a default message when the list is empty. Indexing would be out of range
    // there, since the failure text may be built even when the check passes.
    QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(m_ui.mensagens.value(0).detalhes));
    QVERIFY(batidas > 0);

    const QStringList log = janela->linhasLog();
    for (const char* linha :
         { "--> INICIO DO BACKUP", "--> BACKUP BASE DE DADOS", "Domínios...", "Tabelas...", "Collations...",
           "Registros...", "Gatilhos...", "Páginas...", "--> BASE OK", "--> Compactando...", "--> Deletando arquivos",
           "--> Arquivos Deletados", "--> FIM DO BACKUP" })
        QVERIFY2(log.contains(QString::fromUtf8(linha)), linha);
    // A phase is told once, not once for each table the server reports.
    QCOMPARE(log.count("Tabelas..."), 1);
    // The loop above has already shown that both lines exist, so neither index can be -1 here.
    QVERIFY(log.indexOf("--> BASE OK") > log.indexOf("Páginas..."));
    // Comparing the filtered list with a list of one entry checks two things together: there is a
    // single such line, and it names the file that arquivoGerado returns.
    QCOMPARE(log.filter(QRegularExpression("^--> Compactado para ")),
             QStringList { "--> Compactado para " + QDir::toNativeSeparators(janela->arquivoGerado()) });
    // A finished backup leaves the button disabled, unlike a refused one, after which the user can
    // try again.
    QVERIFY(!janela->btnBackup->isEnabled());

    // The new archive holds this run's backup alone; every other file stays as it was.
    const QString novo = janela->arquivoGerado();
    QVERIFY2(QRegularExpression("^BackupZUBRA_\\d{8}_\\d{4}\\.dts$").match(QFileInfo(novo).fileName()).hasMatch(),
             qPrintable(novo));
    // Extracted outside the backup folder, because the listing of that folder below must not find
    // the extracted file.
    QTemporaryDir saida;
    QStringList extraidos;
    QVERIFY2(BackupBanco::Extrai(novo, saida.path(), extraidos, erro), qPrintable(erro));
    // One entry means that the .bck of 2020 lying in the same folder was not packed along with the
    // new one.
    QCOMPARE(extraidos.size(), 1);
    QVERIFY(QRegularExpression("^ZubraBKP_\\d{8}_\\d{4}\\.bck$").match(QFileInfo(extraidos[0]).fileName()).hasMatch());
    QVERIFY(QFileInfo(extraidos[0]).size() > 10000);
    QStringList presentes;
    // Hidden files and sub-folders are included, so a forgotten temporary file would show up.
    // Paths are made relative to match the keys of the map, such as sub/foto.jpg.
    for (QDirIterator it(m_pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        presentes << QDir(m_pasta).relativeFilePath(it.next());
    presentes.sort();
    QStringList esperados = alheios.keys();
    esperados << QFileInfo(novo).fileName();
    // The map's keys come sorted, but the new archive was appended at the end, so both lists are
    // sorted before they are compared.
    esperados.sort();
    QCOMPARE(presentes, esperados);
    for (auto [nome, conteudo] : alheios.asKeyValueRange())
        QCOMPARE(lerArquivo(QDir(m_pasta).filePath(nome)).toUtf8(), conteudo);

    // The data module works again.
    QCOMPARE(m_banco->dm().RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("EMPRESA TESTE"));
}

void TstFrmMMA_Backup::pastaInexistenteRecusada()
{
    // Neither nova nor pasta exists, so creating the folder takes more than a single mkdir.
    const QString falta = m_raiz->filePath("nova/pasta");
    m_banco->dm().GravaIni(TDM::ArquivoIni, "ConfiguracaoBackup", falta, "LOCAL_BACKUP");
    auto janela = abre();
    // One refusal is queued and used up by the first click. The second click finds the queue empty
    // and so gets a yes.
    m_ui.respostas = { false };
    QTest::mouseClick(janela->btnBackup, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 2);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Pasta selecionada inexistente!\rCriar a pasta?"));
    QCOMPARE(m_ui.mensagens[1].texto, QStringLiteral("Backup não executado!"));
    QVERIFY(!QFileInfo::exists(falta));
    QVERIFY(janela->linhasLog().isEmpty());
    QVERIFY(janela->btnBackup->isEnabled());

    // Yes creates it with its parents and backs up into it.
    m_ui.mensagens.clear();
    QTest::mouseClick(janela->btnBackup, Qt::LeftButton);
    // Only the question this time: neither the notice of a backup not executed nor an error
    // follows it.
    QCOMPARE(m_ui.mensagens.size(), 1);
    QVERIFY(QFileInfo(janela->arquivoGerado()).absolutePath() == QFileInfo(falta).absoluteFilePath());
    QVERIFY(QFileInfo::exists(janela->arquivoGerado()));
}

void TstFrmMMA_Backup::restauraPeloDuploClique()
{
    TDM& dm = m_banco->dm();
    auto janela = abre();
    QVERIFY(janela->FazerBackup());
    // The prefix BackupZUBRA_ has 12 characters, so the 8 from position 12 are the date as
    // ddMMyyyy. For 01012024 the next line gives 01/01/2024, the form shown in the list.
    const QString data = QFileInfo(janela->arquivoGerado()).fileName().mid(12, 8);
    const QString dataTexto = data.left(2) + '/' + data.mid(2, 2) + '/' + data.mid(4);
    // Changed after the backup was made, so only a restore that really took place can bring
    // EMPRESA TESTE back.
    ExecutaSql(dm.Conec(), "update EMPRESA set RAZAO_EMP = 'DEPOIS DO BACKUP' where COD_EMP = 1");
    const QStringList temporariasAntes = restauracoesTemporarias();

    // The folder is read when this page is shown, so the archive made a moment ago is already
    // listed.
    janela->pgcPaginas->setCurrentIndex(1);
    QCOMPARE(janela->tvArquivos->topLevelItemCount(), 1);
    QTreeWidgetItem* item = filhoComArquivo(*janela, dataTexto);
    QVERIFY(item);
    // A date entry restores nothing.
    duploClique(janela->tvArquivos, janela->tvArquivos->topLevelItem(0));
    QVERIFY(m_ui.mensagens.isEmpty());
    // A double-click also toggles the entry of a day, so the tree is opened again before the
    // archive inside it is used.
    janela->tvArquivos->expandAll();

    m_ui.respostas = { false };
    duploClique(janela->tvArquivos, item);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Esta prestes a restaurar os dados deste arquivo! Continuar?"));
    QVERIFY(janela->linhasRestauracao().isEmpty());

    m_ui.mensagens.clear();
    duploClique(janela->tvArquivos, item);
    QCOMPARE(m_ui.mensagens.size(), 2);
    QCOMPARE(m_ui.mensagens[1].texto, QStringLiteral("Fim da restauração!"));
    QCOMPARE(m_ui.mensagens[1].titulo, QStringLiteral("Informação"));
    const QStringList log = janela->linhasRestauracao();
    QCOMPARE(log.value(0), QStringLiteral("### RESTAURANDO ###"));
    QVERIFY(log.indexOf("-> VERIFICANDO O BACKUP") < log.indexOf("-> RESTAURANDO BASE DE DADOS"));
    // The slice begins at the heading of the real restore. Server lines written during the check
    // that precedes it cannot satisfy this test.
    QVERIFY(!log.mid(log.indexOf("-> RESTAURANDO BASE DE DADOS")).filter("creating indexes").isEmpty());
    // The scratch database used for the check lies beside the real one under this suffix and must
    // be gone once the restore is over.
    QVERIFY(!QFileInfo::exists(m_banco->caminho() + ".restauracao"));
    QCOMPARE(log.last(), QStringLiteral("### FIM DO RESTAURAR ###"));
    QVERIFY(janela->pnlRestaurar->isHidden());
    QCOMPARE(restauracoesTemporarias(), temporariasAntes);

    QCOMPARE(dm.RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("EMPRESA TESTE"));
    // The list comes from the folder again, with codes of the restored table.
    item = filhoComArquivo(*janela, dataTexto);
    QVERIFY(item);

    // An entry whose row is gone: the error, and no question.
    ExecutaSql(dm.Conec(), "delete from TEMP_BACKUPS");
    m_ui.mensagens.clear();
    duploClique(janela->tvArquivos, item);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Erro na restauração"));
    QCOMPARE(m_ui.mensagens[0].titulo, QStringLiteral("Pelmarq - ERRO"));
}

void TstFrmMMA_Backup::restauracaoRecusaEntradaQueSaiDaPasta()
{
    // The restore unpacks into a folder directly under the temporary path, so an entry named ../x
    // would come out exactly here.
    const QString fora = QDir(QDir::tempPath()).filePath("x");
    // Something else may already have made a file of this name, so the test compares its existence
    // before and after.
    const bool jaHavia = QFileInfo::exists(fora);
    QVERIFY(GravaZipTeste(QDir(m_pasta).filePath("BackupZUBRA_01012024_1000.dts"),
                          { { "ZubraBKP_01012024_1000.bck", "não é um backup" }, { "../x", "fora da pasta" } }));
    // A value the demo database does not start with, which tells untouched data from a database
    // that was created anew.
    ExecutaSql(m_banco->dm().Conec(), "update EMPRESA set RAZAO_EMP = 'SEM MUDANCA' where COD_EMP = 1");

    auto janela = abre();
    janela->pgcPaginas->setCurrentIndex(1);
    QTreeWidgetItem* item = filhoComArquivo(*janela, "01/01/2024");
    QVERIFY(item);
    duploClique(janela->tvArquivos, item);
    // The first message is the question, answered with yes because nothing is queued, and the
    // second is the error.
    QCOMPARE(m_ui.mensagens.size(), 2);
    const InterfaceGravada::Mensagem& erro = m_ui.mensagens[1];
    QCOMPARE(erro.tipo, QStringLiteral("ERRO"));
    QVERIFY2(erro.detalhes.contains("\"../x\"") && erro.detalhes.contains("sairia da pasta"),
             qPrintable(erro.detalhes));
    QVERIFY(janela->linhasRestauracao().filter("RESTAURANDO BASE").isEmpty());
    QCOMPARE(QFileInfo::exists(fora), jaHavia);
    QCOMPARE(m_banco->dm().RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("SEM MUDANCA"));
}

void TstFrmMMA_Backup::restauracaoQueFalhaNaoEDadaPorConcluida()
{
    // The file name is well formed and the zip can be read, so the archive is listed and unpacked.
    // Only its content is wrong, which moves the failure to the server's check.
    QVERIFY(GravaZipTeste(QDir(m_pasta).filePath("BackupZUBRA_01012024_1000.dts"),
                          { { "ZubraBKP_01012024_1000.bck", "não é um backup do banco" } }));
    const QStringList temporariasAntes = restauracoesTemporarias();
    auto janela = abre();
    janela->pgcPaginas->setCurrentIndex(1);
    QTreeWidgetItem* item = filhoComArquivo(*janela, "01/01/2024");
    QVERIFY(item);
    duploClique(janela->tvArquivos, item);
    QCOMPARE(m_ui.mensagens.size(), 2);
    QCOMPARE(m_ui.mensagens[1].tipo, QStringLiteral("ERRO"));
    QVERIFY(m_ui.mensagens[1].detalhes.startsWith("A restauração do banco de dados"));
    // The backup failed on the scratch database: the database itself was
    // never handed to the server, and no scratch database is left.
    const QStringList log = janela->linhasRestauracao();
    QVERIFY(log.contains("-> VERIFICANDO O BACKUP"));
    QVERIFY(!log.contains("-> RESTAURANDO BASE DE DADOS"));
    QCOMPARE(log.last(), QStringLiteral("### FIM DO RESTAURAR ###"));
    QCOMPARE(restauracoesTemporarias(), temporariasAntes);
    QVERIFY(!QFileInfo::exists(m_banco->caminho() + ".restauracao"));
    // Connected again, with the data it had.
    QCOMPARE(m_banco->dm().RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("EMPRESA TESTE"));
}

void TstFrmMMA_Backup::listaDosArquivos()
{
    // The dates are counted from today because the filter is. The archive of 2023 is fixed and
    // lies outside the 10 days in any case.
    const QDate hoje = QDate::currentDate();
    // For 1 January 2024 and "0800" this gives BackupZUBRA_01012024_0800.dts.
    auto nome = [](const QDate& d, const char* hora) {
        return "BackupZUBRA_" + d.toString("ddMMyyyy") + "_" + hora + ".dts";
    };
    QString erro;
    // The content is no archive at all: the list is made from file names, without opening the
    // files.
    for (const QString& arquivo : { nome(hoje.addDays(-10), "0800"), nome(hoje.addDays(-9), "0900"),
                                    nome(hoje.addDays(-9), "1730"), QStringLiteral("BackupZUBRA_31122023_2359.dts") })
        QVERIFY(ArquivoDuravel::Gravar(QDir(m_pasta).filePath(arquivo), "zip", erro));
    QVERIFY(ArquivoDuravel::Gravar(QDir(m_pasta).filePath("leia.txt"), "não é arquivo de backup", erro));

    auto janela = abre();
    QVERIFY(!janela->chkDias->isChecked());
    janela->pgcPaginas->setCurrentIndex(1);
    QTreeWidget* arvore = janela->tvArquivos;
    // Four archives on three days. The text file is passed over, since it does not end in .dts,
    // and does not spoil the list as copia.dts does further down.
    QCOMPARE(arvore->topLevelItemCount(), 3);
    // Newest first; the archives of one day under one entry, the later first.
    QCOMPARE(arvore->topLevelItem(0)->text(0), "Dia " + hoje.addDays(-9).toString("dd 'de' MM 'de' yyyy"));
    QCOMPARE(arvore->topLevelItem(0)->childCount(), 2);
    QVERIFY(arvore->topLevelItem(0)->child(0)->text(0).endsWith(" Hora 17:30:00"));
    QCOMPARE(arvore->topLevelItem(2)->text(0), QStringLiteral("Dia 31 de 12 de 2023"));
    QTreeWidgetItem* antigo = arvore->topLevelItem(2)->child(0);
    QVERIFY(QRegularExpression("^\\d+ - 31/12/2023 Hora 23:59:00$").match(antigo->text(0)).hasMatch());
    // The number before the first " - " is the key of a row in TEMP_BACKUPS, which holds the full
    // path. An entry reading "4 - 31/12/2023 Hora 23:59:00" would give 4.
    const int codigo = antigo->text(0).section(" - ", 0, 0).toInt();
    QCOMPARE(m_banco->dm().RetornaStringTabela("ARQ", "TEMP_BACKUPS", "COD", codigo),
             QDir::toNativeSeparators(QDir(m_pasta).filePath("BackupZUBRA_31122023_2359.dts")));

    // Only the last 10 days: exactly 10 days ago is out, 9 days ago is in.
    clica(janela->chkDias);
    QCOMPARE(arvore->topLevelItemCount(), 1);
    QCOMPARE(arvore->topLevelItem(0)->childCount(), 2);
    // The choice survives closing and reopening.
    janela->close();
    QCOMPARE(m_banco->dm().LeIni(TDM::ArquivoIni, "ConfiguracaoBackup", "DIAS"), QStringLiteral("S"));
    janela = abre();
    QVERIFY(janela->chkDias->isChecked());

    // One foreign archive name spoils the whole list; so does a missing folder.
    QVERIFY(ArquivoDuravel::Gravar(QDir(m_pasta).filePath("copia.dts"), "zip", erro));
    janela->pgcPaginas->setCurrentIndex(1);
    // The earlier tree belonged to the window that the assignment to janela deleted, so the
    // pointer has to be taken again.
    arvore = janela->tvArquivos;
    QCOMPARE(arvore->topLevelItemCount(), 1);
    QCOMPARE(arvore->topLevelItem(0)->text(0), TfrmMMA_Backup::ErroLista);
    QCOMPARE(arvore->topLevelItem(0)->childCount(), 0);
    janela->edtPasta->setText(m_raiz->filePath("nao-existe"));
    // Changing the text alone is not relied on to refresh the list; toggling the box makes the
    // window read the folder that is now in the field.
    clica(janela->chkDias);
    QCOMPARE(arvore->topLevelItemCount(), 1);
    QCOMPARE(arvore->topLevelItem(0)->text(0), TfrmMMA_Backup::ErroLista);
    // A double-click on the error entry does nothing.
    duploClique(arvore, arvore->topLevelItem(0));
    QVERIFY(m_ui.mensagens.isEmpty());
}

void TstFrmMMA_Backup::entradasDoMenu()
{
    // Comes before the calls through Janelas(), which reach this window and its data module by way
    // of the link made here.
    ligaBackupBanco(m_banco->dm());
    // Counts visible windows only, so one that is closed but not yet deleted is left out.
    auto abertas = [] {
        QList<TfrmMMA_Backup*> lista;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* janela = qobject_cast<TfrmMMA_Backup*>(w); janela && janela->isVisible())
                lista << janela;
        return lista;
    };

    // "Sair" → "Sim": modal, the backup a second after opening without a
    // click, "Backup Finalizado!", closed. A bound on the wait: it closes
    // itself well before.
    QTimer guarda;
    guarda.setSingleShot(true);
    connect(&guarda, &QTimer::timeout, [&] {
        for (TfrmMMA_Backup* janela : abertas())
            janela->done(QDialog::Rejected);
    });
    guarda.start(60000);
    QElapsedTimer relogio;
    relogio.start();
    Janelas().BackupBancoSaida();
    // A single-shot timer stops being active once it fires. Still active means the window closed
    // by itself and was not rejected by the guard after 60 seconds.
    QVERIFY(guarda.isActive());
    // The bound is below the full second because a coarse Qt timer may fire about 5% early.
    QVERIFY(relogio.elapsed() >= 900);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].texto, QStringLiteral("Backup Finalizado!"));
    QVERIFY(abertas().isEmpty());
    const QStringList arquivos = QDir(m_pasta).entryList(QDir::Files);
    QCOMPARE(arquivos.size(), 1);
    QVERIFY(QRegularExpression("^BackupZUBRA_\\d{8}_\\d{4}\\.dts$").match(arquivos[0]).hasMatch());

    // The menu entry: one non-modal window, raised when asked for again.
    Janelas().BackupBancoInterativo();
    Janelas().BackupBancoInterativo();
    QCOMPARE(abertas().size(), 1);
    TfrmMMA_Backup* janela = abertas().first();
    QCOMPARE(janela->tag(), 0);
    QVERIFY(!janela->isModal());
    QVERIFY(janela->btnBackup->isEnabled());
    // Turns null when the window is destroyed. Closing must delete it, not just hide it, and the
    // deletion may come through the event loop, hence the wait below.
    QPointer<TfrmMMA_Backup> vigia(janela);
    janela->close();
    QTRY_VERIFY_WITH_TIMEOUT(vigia.isNull(), 5000);
}

void TstFrmMMA_Backup::backupERestauracaoNoServidor()
{
    if (qEnvironmentVariableIsEmpty("OBRANTEL_TEST_FB_SERVER"))
        QSKIP("Sem servidor Firebird de teste (scripts/test inicia um e define OBRANTEL_TEST_FB_SERVER)");
    // Used in the names of both the database and the folder, so runs that share the server do not
    // collide.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    const ConexaoBanco alvo = conexaoServidorTeste("janela-" + id + ".fdb");
    CriacaoBanco::criaBanco(alvo, true);
    // The folder is the same place for the server and for this station.
    const QString pasta = QDir(qEnvironmentVariable("OBRANTEL_TEST_FB_DIR")).filePath("bk-" + id);
    QVERIFY(QDir().mkpath(pasta));
    QTemporaryDir programa;
    TDM dm(programa.path());
    // The connection settings have to be in the ini before abreConexoes, which connects with them.
    dm.GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", alvo.servidor, "SERVIDOR");
    dm.GravaIni(TDM::ArquivoIni, "ConfiguracaoLocal", alvo.caminhoBanco, "CaminhoBanco");
    dm.GravaIni(TDM::ArquivoIni, "ConfiguracaoBackup", pasta, "LOCAL_BACKUP");
    dm.abreConexoes();
    // Set before the backup and overwritten with MUDOU after it. Reading NO SERVIDOR at the end
    // shows that the data came from the archive.
    ExecutaSql(dm.Conec(), "update EMPRESA set RAZAO_EMP = 'NO SERVIDOR' where COD_EMP = 1");

    {
        // The inner block destroys the window before the connections it works with are closed.
        TfrmMMA_Backup janela(dm, 0);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QTest::mouseClick(janela.btnBackup, Qt::LeftButton);
        QVERIFY2(m_ui.mensagens.isEmpty(), qPrintable(m_ui.mensagens.value(0).detalhes));
        QVERIFY(janela.linhasLog().contains("Registros..."));
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList { QFileInfo(janela.arquivoGerado()).fileName() });

        ExecutaSql(dm.Conec(), "update EMPRESA set RAZAO_EMP = 'MUDOU' where COD_EMP = 1");
        janela.pgcPaginas->setCurrentIndex(1);
        QCOMPARE(janela.tvArquivos->topLevelItemCount(), 1);
        QTreeWidgetItem* item = janela.tvArquivos->topLevelItem(0)->child(0);
        QVERIFY(item);
        duploClique(janela.tvArquivos, item);
        QCOMPARE(m_ui.mensagens.size(), 2);
        QVERIFY2(m_ui.mensagens[1].texto == QStringLiteral("Fim da restauração!"),
                 qPrintable(m_ui.mensagens[1].detalhes));
    }
    QCOMPARE(dm.RetornaStringTabela("RAZAO_EMP", "EMPRESA", "COD_EMP", 1), QStringLiteral("NO SERVIDOR"));
    // The connections are closed before the database file is removed. File and folder lie in the
    // server's directory, outside any temporary folder, so they are deleted by hand.
    dm.fechaConexoes();
    QDir(pasta).removeRecursively();
    QFile::remove(alvo.caminhoBanco);
}

QTEST_MAIN(TstFrmMMA_Backup)
#include "tst_frmmma_backup.moc"
