/*
 * Backs up the database into one compressed archive and restores archives listed from the same
 * folder. A backup closes the data module's connections, lets the server write its file,
 * reconnects, packs that file and deletes it. A restore extracts an archive to a temporary folder,
 * tries it on a scratch database and only then replaces the real one. Both give their long steps
 * to emSegundoPlano, whose worker sends text back through queued calls, and both carry failures in
 * a QString that stays empty while all goes well. The codes in TEMP_BACKUPS link each tree entry
 * to its file.
 */
#include "backup/frmmma_backup.h"

#include "backup/servicobanco.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "data/execucaosql.h"
#include "data/interfaceusuario.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>

namespace {

const QString SecaoBackup = QStringLiteral("ConfiguracaoBackup");
const QString Info = QStringLiteral("INFO");
const QString Erro = QStringLiteral("ERRO");
// Upper end of the progress bar while the server runs; avanca stops there however many phases
// arrive.
constexpr int PassosBackup = 17;

QString nativo(const QString& caminho)
{
    return QDir::toNativeSeparators(caminho);
}

// Splitting an empty text would give a list with one empty line, so an empty log is returned as an
// empty list.
QStringList linhas(const QPlainTextEdit* log)
{
    const QString texto = log->toPlainText();
    return texto.isEmpty() ? QStringList() : texto.split(u'\n');
}

} // namespace

// Builds the widgets and connections only. The folder and the checkbox are filled from the INI
// file in showEvent, which also decides by the tag whether the exit timer starts.
TfrmMMA_Backup::TfrmMMA_Backup(TDM& dm, int tag, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_tag(tag)
{
    setWindowTitle(Titulo);

    edtPasta = new QLineEdit(this);
    edtPasta->setMaxLength(255);
    btnPasta = new QPushButton(QStringLiteral("..."), this);
    btnPasta->setFixedWidth(32);

    btnBackup = new QPushButton(QStringLiteral("Fazer Backup"), this);
    btnBackup->setToolTip(QStringLiteral("Fazer Backup"));
    pbBackup = new QProgressBar(this);
    pbBackup->setRange(0, PassosBackup);
    pbBackup->setValue(0);
    memLog = new QPlainTextEdit(this);
    memLog->setReadOnly(true);

    tvArquivos = new QTreeWidget(this);
    tvArquivos->setHeaderHidden(true);
    tvArquivos->setToolTip(QStringLiteral("Clique duas vezes para Restaurar"));
    chkDias = new QCheckBox(QStringLiteral("Mostrar somente ultimos 10 dias"), this);
    // Holds the restore log and stays hidden except while Restaurar is running.
    pnlRestaurar = new QWidget(this);
    memRestaurar = new QPlainTextEdit(pnlRestaurar);
    memRestaurar->setReadOnly(true);
    auto* painel = new QVBoxLayout(pnlRestaurar);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->addWidget(memRestaurar);
    pnlRestaurar->hide();

    auto* paginaBackup = new QWidget(this);
    auto* backup = new QVBoxLayout(paginaBackup);
    auto* linhaBotao = new QHBoxLayout;
    linhaBotao->addWidget(btnBackup);
    linhaBotao->addStretch();
    backup->addLayout(linhaBotao);
    backup->addWidget(new QLabel(QStringLiteral("Histórico de backup :"), paginaBackup));
    backup->addWidget(pbBackup);
    backup->addWidget(memLog, 1);

    auto* paginaRestaurar = new QWidget(this);
    auto* restaurar = new QVBoxLayout(paginaRestaurar);
    restaurar->addWidget(new QLabel(QStringLiteral("Clique duas vezes para restauração"), paginaRestaurar));
    restaurar->addWidget(tvArquivos, 1);
    restaurar->addWidget(chkDias);
    restaurar->addWidget(pnlRestaurar, 1);

    // The order of the tabs matters: index 0 is the backup page and index 1 the restore page, and
    // the tab handler and EscolherPastaClick test for 1.
    pgcPaginas = new QTabWidget(this);
    pgcPaginas->addTab(paginaBackup, QStringLiteral("  Fazer Backup  "));
    pgcPaginas->addTab(paginaRestaurar, QStringLiteral("  Restaurar Backup  "));

    auto* pasta = new QHBoxLayout;
    pasta->addWidget(new QLabel(QStringLiteral("Pasta de backup :"), this));
    pasta->addWidget(edtPasta, 1);
    pasta->addWidget(btnPasta);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pasta);
    layout->addWidget(pgcPaginas, 1);

    // Single shot, so one exit backup at most comes from one start. It is armed in showEvent, not
    // here, so the delay counts from the moment the window appears.
    tmrSaida = new QTimer(this);
    tmrSaida->setSingleShot(true);
    tmrSaida->setInterval(1000);

    connect(btnPasta, &QPushButton::clicked, this, &TfrmMMA_Backup::EscolherPastaClick);
    connect(btnBackup, &QPushButton::clicked, this, [this] { FazerBackup(); });
    // Each switch to the restore page reads the folder again, so an archive just made by this
    // window shows up without a refresh button.
    connect(pgcPaginas, &QTabWidget::currentChanged, this, [this](int pagina) {
        if (pagina == 1)
            ListaArquivos();
    });
    // The signal is clicked, not toggled: the setChecked call in showEvent must not build the list
    // before the user asks for it.
    connect(chkDias, &QCheckBox::clicked, this, &TfrmMMA_Backup::ListaArquivos);
    connect(tvArquivos, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Restaurar(item); });
    connect(tmrSaida, &QTimer::timeout, this, &TfrmMMA_Backup::aoDispararSaida);
    resize(560, 460);
}

void TfrmMMA_Backup::MostrarInterativo(TDM& dm, QWidget* parent)
{
    // Becomes null by itself when the window is destroyed, so the next call builds a new one.
    // While a window is open, the dm and parent of a later call are not used.
    static QPointer<TfrmMMA_Backup> aberta;
    if (!aberta) {
        aberta = new TfrmMMA_Backup(dm, 0, parent);
        aberta->setAttribute(Qt::WA_DeleteOnClose);
    }
    aberta->show();
    aberta->raise();
    aberta->activateWindow();
}

void TfrmMMA_Backup::MostrarSaida(TDM& dm, QWidget* parent)
{
    // Lives on the stack for the length of exec, so it must not get WA_DeleteOnClose; done relies
    // on that attribute to tell the two ways of opening apart.
    TfrmMMA_Backup janela(dm, 1, parent);
    janela.exec();
}

// An empty box gives an empty string, which callers take as "no folder chosen"; it is tested
// before the path is made absolute. Otherwise a relative path is resolved against the current
// directory and ".." is folded, so " /srv/x/../copias " becomes "/srv/copias".
QString TfrmMMA_Backup::pastaBackup() const
{
    const QString texto = QDir::fromNativeSeparators(edtPasta->text().trimmed());
    return texto.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(texto).absoluteFilePath());
}

QStringList TfrmMMA_Backup::linhasLog() const
{
    return linhas(memLog);
}

QStringList TfrmMMA_Backup::linhasRestauracao() const
{
    return linhas(memRestaurar);
}

void TfrmMMA_Backup::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // A dialog gets a show event each time it is shown again. Without this flag a later one would
    // overwrite a folder typed by the user and start the exit timer again.
    if (m_mostrada)
        return;
    m_mostrada = true;
    edtPasta->setText(m_dm.LeIni(TDM::ArquivoIni, SecaoBackup, QStringLiteral("LOCAL_BACKUP")).trimmed());
    pgcPaginas->setCurrentIndex(0);
    chkDias->setChecked(m_dm.LeIni(TDM::ArquivoIni, SecaoBackup, QStringLiteral("DIAS")) == u"S");
    if (m_tag == 1)
        tmrSaida->start();
}

void TfrmMMA_Backup::closeEvent(QCloseEvent* evento)
{
    // Stops the close button during server work. Otherwise QDialog::closeEvent leads through
    // reject to done, so the checkbox is stored on this way out too.
    if (m_ocupado) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

void TfrmMMA_Backup::done(int resultado)
{
    // Esc reaches done without a close event, so the busy test is needed here as well as in
    // closeEvent.
    if (m_ocupado)
        return;
    try {
        // GravaIni takes the value before the key, whereas LeIni has the key in that third place.
        // A failed write is reported but does not keep the window open.
        m_dm.GravaIni(TDM::ArquivoIni, SecaoBackup, chkDias->isChecked() ? QStringLiteral("S") : QStringLiteral("N"),
                      QStringLiteral("DIAS"));
    } catch (const DataError& e) {
        KDialog(QStringLiteral("A opção \"Mostrar somente ultimos 10 dias\" não pôde ser gravada. Verifique a "
                               "permissão de gravação na pasta do programa."),
                Titulo, Erro, e.mensagem());
    }
    QDialog::done(resultado);
    // Esc hides the window: the next opening is a new one.
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void TfrmMMA_Backup::aoDispararSaida()
{
    tmrSaida->stop();
    // Only a success is announced here. The close is asked for whatever the outcome, so a failed
    // backup does not hold up the exit.
    if (FazerBackup())
        KDialog(QStringLiteral("Backup Finalizado!"), Titulo, Info);
    close();
}

// Blocks its caller until the task is done, yet keeps a local event loop turning so that queued
// log lines and repaints get through. Because it returns only after the join, tasks may capture
// the caller's locals by reference. The task runs off the GUI thread and must reach widgets
// through queued calls alone.
void TfrmMMA_Backup::emSegundoPlano(const std::function<void()>& tarefa)
{
    m_ocupado = true;
    QEventLoop laco;
    // The quit is queued, not called directly: a task that ends before exec has started would
    // otherwise quit a loop that is not yet running, and exec would then wait forever. Lines the
    // task posted earlier stand before it in the same event queue, so they are in the log when
    // exec returns.
    std::thread t([&] {
        tarefa();
        QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Clicks and keys are held back, not discarded; they arrive once the normal event loop runs
    // again. Close requests can still come in, which is why m_ocupado is tested too.
    laco.exec(QEventLoop::ExcludeUserInputEvents);
    t.join();
    m_ocupado = false;
}

// When it returns false the connections have not been touched, so the caller has nothing to
// reconnect.
bool TfrmMMA_Backup::desconecta(QString& erro)
{
    // What was done on TRAux is kept; then nothing of this program may hold
    // the database while the server reads or replaces it.
    try {
        m_dm.TRAux.confirma();
    } catch (const DataError& e) {
        erro = QStringLiteral("A transação em aberto não pôde ser confirmada, e o banco de dados não foi "
                              "desconectado: ")
            + e.mensagem();
        return false;
    }
    m_dm.fechaConexoes();
    return true;
}

// Shows its own message on failure, so callers need not report it again.
bool TfrmMMA_Backup::reconecta()
{
    try {
        m_dm.abreConexoes();
        return true;
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Não foi possível conectar de novo ao banco de dados. Verifique o servidor do banco e "
                               "abra o programa de novo."),
                Titulo, Erro, e.mensagem());
        return false;
    }
}

void TfrmMMA_Backup::registra(const QString& texto)
{
    memLog->appendPlainText(texto);
}

void TfrmMMA_Backup::registraRestauracao(const QString& texto)
{
    memRestaurar->appendPlainText(texto);
}

// Capped at the maximum, so extra phases leave the bar full: with a range of 0 to 17, a step from
// 17 stays at 17.
void TfrmMMA_Backup::avanca()
{
    pbBackup->setValue(std::min(pbBackup->value() + 1, pbBackup->maximum()));
}

// Runs on the GUI thread, called through the queue. m_fases keeps its state from one line to the
// next, so lines must arrive in the order the server wrote them.
void TfrmMMA_Backup::trataLinhaBackup(const QString& linha)
{
    for (const BackupBanco::TradutorFases::Fase& fase : m_fases.traduz(linha)) {
        registra(fase.texto);
        if (fase.avanca)
            avanca();
    }
}

void TfrmMMA_Backup::EscolherPastaClick()
{
    const QString escolhida = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta de backup"), pastaBackup());
    if (escolhida.isEmpty())
        return;
    // The box is filled first, and the INI file gets the box's text in native form. This is the
    // place where the folder is stored; one typed by hand is used but not written.
    edtPasta->setText(nativo(escolhida));
    try {
        m_dm.GravaIni(TDM::ArquivoIni, SecaoBackup, edtPasta->text(), QStringLiteral("LOCAL_BACKUP"));
    } catch (const DataError& e) {
        KDialog(QStringLiteral("A pasta de backup não pôde ser gravada na configuração. Verifique a permissão de "
                               "gravação na pasta do programa."),
                Titulo, Erro, e.mensagem());
    }
    // The tree still shows the previous folder, so it is rebuilt if its page is in view; otherwise
    // the switch to that page does it.
    if (pgcPaginas->currentIndex() == 1)
        ListaArquivos();
}

// Checks everything that can fail cheaply before desconecta, so a missing folder or a name already
// taken never costs the program its connections. From there on an empty erro means that the step
// before it worked.
bool TfrmMMA_Backup::FazerBackup()
{
    if (m_ocupado)
        return false;
    // Cleared before the checks, so the log of an earlier run is gone even if this one is refused.
    memLog->clear();
    const QString pasta = pastaBackup();
    if (pasta.isEmpty()) {
        KDialog(QStringLiteral("Informe a pasta de backup!"), Titulo, Info);
        edtPasta->setFocus();
        return false;
    }
    if (!QFileInfo(pasta).isDir()) {
        if (!KDialog(QStringLiteral("Pasta selecionada inexistente!\rCriar a pasta?"), Titulo,
                     QStringLiteral("PERGUNTA"))) {
            KDialog(QStringLiteral("Backup não executado!"), Titulo, Info);
            return false;
        }
        if (!QDir().mkpath(pasta)) {
            KDialog(QStringLiteral("A pasta \"%1\" não pôde ser criada. Verifique o caminho e a permissão de gravação "
                                   "e faça o backup de novo.")
                        .arg(nativo(pasta)),
                    Titulo, Erro);
            return false;
        }
    }

    // Copied out before the worker starts, so the task has its own connection data and does not
    // use m_dm from another thread.
    const ConexaoBanco conexao = m_dm.conexaoConfigurada();
    const QString arquivoBackup = BackupBanco::ArquivoBackup(pasta, QDateTime::currentDateTime());
    // The run removes its backup file at the end: a file of that name that
    // is already there is not the run's to overwrite or remove.
    if (QFileInfo::exists(arquivoBackup)) {
        KDialog(QStringLiteral("Backup não executado: o arquivo \"%1\" já existe. Aguarde um minuto e faça o backup "
                               "de novo.")
                    .arg(nativo(arquivoBackup)),
                Titulo, Erro);
        return false;
    }

    // Written by the worker and read here only after emSegundoPlano has joined it, so it needs no
    // lock.
    QString erro;
    if (!desconecta(erro)) {
        KDialog(QStringLiteral("O backup não foi feito. Veja o motivo em \"Leia mais\", corrija-o e faça o backup de "
                               "novo."),
                Titulo, Erro, erro);
        return false;
    }
    registra(QStringLiteral("--> INICIO DO BACKUP"));
    registra(QStringLiteral("--> BACKUP BASE DE DADOS"));
    pbBackup->setRange(0, PassosBackup);
    pbBackup->setValue(1);
    // Must come before the worker starts, or the translator would carry the state of an earlier
    // run into the first lines of this one.
    m_fases.reinicia();
    emSegundoPlano([&] {
        try {
            // This callback is called on the worker thread. It copies the line and queues it, so
            // trataLinhaBackup touches the log and the bar on the GUI thread.
            ServicoBanco::Backup(conexao, arquivoBackup, [this](const QString& linha) {
                QMetaObject::invokeMethod(
                    this, [this, linha] { trataLinhaBackup(linha); }, Qt::QueuedConnection);
            });
        } catch (const DataError& e) {
            erro = e.mensagem();
        }
    });
    // Comes before the test of erro, so the program tries to get its connections back after a
    // failed backup as well as after a good one. Packing needs only the file and runs with the
    // database connected.
    reconecta();
    if (!erro.isEmpty()) {
        // What the server wrote of a failed run is not a backup.
        QFile::remove(arquivoBackup);
        registra(erro);
        KDialog(QStringLiteral("O backup não foi feito. Veja o motivo em \"Leia mais\", corrija-o e faça o backup de "
                               "novo."),
                Titulo, Erro, erro);
        return false;
    }
    registra(QStringLiteral("--> BASE OK"));

    registra(QStringLiteral("--> Compactando..."));
    const QString arquivoCompactado = BackupBanco::ArquivoCompactado(pasta, QDateTime::currentDateTime());
    // Compacta reports through erro instead of throwing. If it fails, the uncompressed file is
    // kept on purpose, since it is the only result of the run, and the message names it.
    emSegundoPlano([&] { BackupBanco::Compacta(arquivoBackup, arquivoCompactado, erro); });
    if (!erro.isEmpty()) {
        registra(erro);
        KDialog(QStringLiteral("O backup da base foi gravado em \"%1\", mas não pôde ser compactado. Veja o motivo em "
                               "\"Leia mais\", corrija-o e faça o backup de novo.")
                    .arg(nativo(arquivoBackup)),
                Titulo, Erro, erro);
        return false;
    }
    // Set only once the archive is complete, so arquivoGerado never names one from a failed run.
    m_gerado = arquivoCompactado;
    registra(QStringLiteral("--> Compactado para ") + nativo(arquivoCompactado));

    // Only the file this run made goes: whatever else lies in the folder is
    // the user's.
    registra(QStringLiteral("--> Deletando arquivos"));
    // A new range of 0 to 1 makes the bar start over for the deletion: the one call to avanca
    // takes it from 0 to full, and it stays empty if the file cannot be deleted.
    pbBackup->setRange(0, 1);
    pbBackup->setValue(0);
    if (QFile::remove(arquivoBackup))
        avanca();
    else
        registra(QStringLiteral("O arquivo \"%1\" não pôde ser apagado; apague-o à mão, o backup está no arquivo "
                                "compactado.")
                     .arg(nativo(arquivoBackup)));
    registra(QStringLiteral("--> Arquivos Deletados"));
    registra(QStringLiteral("--> FIM DO BACKUP"));
    // Reached even when the uncompressed file could not be deleted, because the archive is what
    // counts as success. After a failure the button stays enabled for another try.
    btnBackup->setEnabled(false);
    return true;
}

// Empties TEMP_BACKUPS, inserts one row per archive, then reads the rows back sorted to build a
// tree of days and times. The table is more than a sorting aid: Restaurar later finds the file by
// the COD shown in each entry.
void TfrmMMA_Backup::ListaArquivos()
{
    tvArquivos->clear();
    // Replaces whatever the tree holds with a single top-level line. That line has no parent, so
    // Restaurar ignores a double-click on it.
    auto erroLista = [this] {
        tvArquivos->clear();
        new QTreeWidgetItem(tvArquivos, { ErroLista });
    };
    const QString pasta = pastaBackup();
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        return erroLista();

    Transacao& tr = m_dm.TRAux;
    try {
        // The old rows and the sequence go in one transaction, committed before the first insert,
        // so the new rows are numbered afresh.
        tr.reinicia();
        ExecutaSql(tr.db(), QStringLiteral("delete from TEMP_BACKUPS"));
        ExecutaSql(tr.db(), QStringLiteral("ALTER SEQUENCE GEN_TEMP_BACKUPS_ID RESTART WITH 0"));
        tr.confirma();
        const QFileInfoList arquivos
            = QDir(pasta).entryInfoList({ QStringLiteral("*.dts") }, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& arquivo : arquivos) {
            QDate dia;
            QTime hora;
            // One archive whose name holds no date and time ends the whole listing: the exception
            // leads to the error line instead of a partial tree.
            if (!BackupBanco::DataHoraDoNome(arquivo.fileName(), dia, hora))
                throw DataError(QStringLiteral("Nome sem data e hora: ") + arquivo.fileName());
            // Each row has its own transaction. If a later file fails, the rows already committed
            // stay in the table until the next listing deletes them.
            tr.reinicia();
            ExecutaSql(tr.db(),
                       QStringLiteral("insert into TEMP_BACKUPS( ARQ, DATA, HORA ) VALUES( :ARQ, :DATA, :HORA )"),
                       { nativo(arquivo.absoluteFilePath()), dia, hora });
            tr.confirma();
        }

        tr.reinicia();
        // The comparison is strict, so the list covers ten days counting today: on 20 March the
        // limit is 10 March, and archives from 11 March on are shown.
        QSqlQuery q = chkDias->isChecked()
            ? ExecutaSql(tr.db(),
                         QStringLiteral("Select * from TEMP_BACKUPS where DATA>:DATA order by DATA DESC, HORA DESC"),
                         { QDate::currentDate().addDays(-10) })
            : ExecutaSql(tr.db(), QStringLiteral("Select * from TEMP_BACKUPS order by DATA DESC, HORA DESC"));
        QTreeWidgetItem* entradaDia = nullptr;
        QDate diaAtual;
        while (q.next()) {
            const QDate dia = q.value(QStringLiteral("DATA")).toDate();
            const QTime hora = q.value(QStringLiteral("HORA")).toTime();
            // A new day node starts whenever the date changes. This gives one node per day only
            // because the query sorts by DATA first.
            if (!entradaDia || dia != diaAtual) {
                entradaDia
                    = new QTreeWidgetItem(tvArquivos, { dia.toString(QStringLiteral("'Dia 'dd' de 'MM' de 'yyyy")) });
                diaAtual = dia;
            }
            // Restaurar reads the code back from this text, so it must stay first and be followed
            // by " - ", as in "3 - 05/03/2024 Hora 14:30:00".
            new QTreeWidgetItem(entradaDia,
                                { q.value(QStringLiteral("COD")).toString() + QStringLiteral(" - ")
                                  + dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Hora ")
                                  + hora.toString(QStringLiteral("HH:mm:ss")) });
        }
        tr.confirma();
        tvArquivos->expandAll();
    } catch (const DataError&) {
        tr.desfaz();
        erroLista();
    }
}

// Restores in stages that are each skipped once erro is set, so every outcome after the
// confirmation ends in the same closing steps: log, cleanup, reconnection if needed, message and
// new list.
void TfrmMMA_Backup::Restaurar(QTreeWidgetItem* item)
{
    // Day nodes and the error line are top-level items without a parent; only the entries below a
    // day stand for an archive.
    if (m_ocupado || !item || !item->parent())
        return;
    QString arquivo;
    try {
        bool ok = false;
        // Takes what stands before the first " - ": "3 - 05/03/2024 Hora 14:30:00" gives 3. The
        // path is looked up now because the table is out of reach once desconecta has run.
        const int codigo = item->text(0).section(QStringLiteral(" - "), 0, 0).trimmed().toInt(&ok);
        if (ok)
            arquivo = m_dm.RetornaStringTabela(QStringLiteral("ARQ"), QStringLiteral("TEMP_BACKUPS"),
                                               QStringLiteral("COD"), codigo);
        // Covers both a text without a valid number and a code that has no path in the table.
        if (arquivo.isEmpty())
            throw DataError(QStringLiteral("O arquivo desta entrada não foi encontrado na lista de backups. Mostre a "
                                           "lista de novo e tente outra vez."));
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro na restauração"), QStringLiteral("Pelmarq - ERRO"), Erro, e.mensagem());
        return;
    }
    if (!KDialog(QStringLiteral("Esta prestes a restaurar os dados deste arquivo! Continuar?"),
                 QStringLiteral("Atenção"), QStringLiteral("PERGUNTA")))
        return;

    pnlRestaurar->show();
    memRestaurar->clear();
    registraRestauracao(QStringLiteral("### RESTAURANDO ###"));
    registraRestauracao(QString());

    // A folder of this user alone, removed with everything extracted into it.
    QTemporaryDir temporaria(QDir(QDir::tempPath()).filePath(QStringLiteral("obrantel-restauracao-XXXXXX")));
    QString erro;
    if (!temporaria.isValid())
        erro = QStringLiteral("A pasta temporária da restauração não pôde ser criada em \"%1\": %2")
                   .arg(nativo(QDir::tempPath()), temporaria.errorString());
    QStringList extraidos;
    if (erro.isEmpty())
        emSegundoPlano(
            [&] { BackupBanco::Extrai(QDir::fromNativeSeparators(arquivo), temporaria.path(), extraidos, erro); });
    // The archive's content is judged by what was extracted. If there are several .bck files, the
    // first by name is used.
    QString arquivoBackup;
    if (erro.isEmpty()) {
        const QStringList bcks
            = QDir(temporaria.path()).entryList({ QStringLiteral("*.bck") }, QDir::Files, QDir::Name);
        if (bcks.isEmpty())
            erro = QStringLiteral("O arquivo \"%1\" não contém um backup da base de dados (.bck).").arg(arquivo);
        else
            arquivoBackup = QDir(temporaria.path()).filePath(bcks.first());
    }

    // Stays false if desconecta fails, since the connections are then still open and must not be
    // opened a second time.
    bool desconectado = false;
    if (erro.isEmpty() && desconecta(erro)) {
        desconectado = true;
        const ConexaoBanco conexao = m_dm.conexaoConfigurada();
        const ConexaoBanco verificacao = ServicoBanco::BancoDeVerificacao(conexao);
        auto mostra = [this](const QString& linha) {
            QMetaObject::invokeMethod(
                this, [this, linha] { registraRestauracao(linha); }, Qt::QueuedConnection);
        };
        // The server drops the database it replaces before reading the
        // backup: a backup that is broken or not one would leave no
        // database at all. It is first restored beside it.
        registraRestauracao(QStringLiteral("-> VERIFICANDO O BACKUP"));
        registraRestauracao(QString());
        // The scratch database is dropped after a good try and a failed one. A failed drop leaves
        // erro alone, so only the trial restore decides whether the real database is touched.
        emSegundoPlano([&] {
            try {
                ServicoBanco::Restaura(verificacao, arquivoBackup, mostra);
            } catch (const DataError& e) {
                erro = e.mensagem();
            }
            try {
                ServicoBanco::Apaga(verificacao);
            } catch (const DataError&) {
                // Nothing to drop after a failed try; a scratch left over is replaced next time.
            }
        });
        // The real database is replaced only after the same file has been restored completely into
        // the scratch one.
        if (erro.isEmpty()) {
            registraRestauracao(QStringLiteral("-> RESTAURANDO BASE DE DADOS"));
            registraRestauracao(QString());
            emSegundoPlano([&] {
                try {
                    ServicoBanco::Restaura(conexao, arquivoBackup, mostra);
                } catch (const DataError& e) {
                    erro = e.mensagem();
                }
            });
        }
    }
    if (!erro.isEmpty())
        registraRestauracao(erro);
    registraRestauracao(QString());
    registraRestauracao(QStringLiteral("### FIM DO RESTAURAR ###"));
    // Deletes the extracted backup at once instead of when the object goes out of scope, which
    // would be after the message box and the new listing.
    temporaria.remove();

    // reconecta is called only if the connections were really closed; a restore that stopped
    // earlier counts as still connected.
    const bool conectado = !desconectado || reconecta();
    if (erro.isEmpty())
        KDialog(QStringLiteral("Fim da restauração!"), QStringLiteral("Informação"), Info);
    else
        KDialog(QStringLiteral("A restauração não foi concluída. Veja o motivo em \"Leia mais\", corrija-o e "
                               "restaure de novo."),
                Titulo, Erro, erro);
    pnlRestaurar->hide();
    // The restored database has the list of the day of its backup: the
    // codes of the tree must come from the folder again.
    if (conectado)
        ListaArquivos();
}
