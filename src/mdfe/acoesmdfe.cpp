/*
 * Drives the manifest list's actions: sending, consulting, cancelling, closing, printing and
 * mailing an MDF-e. Actions on a listed manifest re-read its row from MDFE_NEW, find its stored
 * XML by key and month, and load that into the engine, which is one shared object taken from TDM.
 * Network calls go through emSegundoPlano, which returns once the worker is done, so the engine's
 * last answer can be read right after it. A registered cancellation or closing of a listed
 * manifest ends in Consulta, which turns the authority's answer into STATUS_GERAL. Since the
 * engine keeps its manifest and event lists between actions, they are cleared before new content
 * is put in.
 */
#include "mdfe/acoesmdfe.h"

#include "common/func.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/common/engineerror.h"
#include "engine/mdfe/eventomdfe.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/mdfe/mdfeenvevento.h"
#include "engine/mdfe/mdfewebservices.h"
#include "engine/print/damdfeprinter.h"
#include "mdfe/dmfuncoesmdfe.h"
#include "mdfe/frmcadmdfe.h"
#include "mdfe/frmencerrarporedicao.h"
#include "output/frmsendemail.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <exception>
#include <thread>

namespace {

const QString TituloChecagem = QStringLiteral("Emissao de MDFe");
const QString TituloEmissor = QStringLiteral("Emissor de MDFe");
const QString TituloEvento = QStringLiteral("Emissão de MDF-e");
const QString Info = QStringLiteral("INFO");

QString texto(const QSqlRecord& r, const char* campo)
{
    // Trimmed so that a column holding only blanks counts as empty in the checks; a null column
    // also gives an empty string.
    return r.value(QString::fromLatin1(campo)).toString().trimmed();
}

int inteiro(const QSqlRecord& r, const char* campo)
{
    // Null or non-numeric values give 0, so a row without STATUS_GERAL is treated as not
    // transmitted.
    return r.value(QString::fromLatin1(campo)).toInt();
}

// The first unloading municipality of a manifest, with its state's code.
void municipioDescarga(const TMDFe& m, int& cUF, int& cMun)
{
    // A manifest without unloading municipalities gives 0 for both codes instead of reading item 0
    // of an empty list.
    cMun = m.infDoc.infMunDescarga.isEmpty() ? 0 : m.infDoc.infMunDescarga.Items(0).cMunDescarga;
    // The first two digits of a municipality code are its state: 3550308 gives 35.
    cUF = QString::number(cMun).left(2).toInt();
}

QString chaveDoId(const QString& id)
{
    // The Id in the XML is the access key with "MDFe" in front; the key itself is all digits, so
    // only the prefix goes. An id without it comes back unchanged.
    return QString(id).remove(QStringLiteral("MDFe"));
}

// A closing event filled; the authority needs indEncPorTerceiro when the
// closing company is not the issuer in the key.
void novoEvento(TMDFeEngine& motor)
{
    // The engine keeps the events of the previous action. Left there, they would stand before the
    // new one, and eventoRegistrado and recusaEvento, which read item 0, would report on the wrong
    // event.
    motor.EventoMDFe().Evento.Clear();
}

// Leaves exactly one closing event in the engine, ready for EnviarEvento. The municipality and
// state say where the trip ended, and the protocol is that of the manifest's authorization.
void novoEncerramento(TMDFeEngine& motor, const QString& chave, const QString& cnpj, const QString& protocolo, int cUF,
                      int cMun)
{
    novoEvento(motor);
    TInfEventoMDFe& ev = motor.EventoMDFe().Evento.New().InfEvento;
    ev.chMDFe = chave;
    // Reduced to digits because it is compared with the key below: 12.345.678/0001-95 becomes
    // 12345678000195.
    ev.CNPJ = Func::SomenteDigitos(cnpj);
    ev.dhEvento = QDateTime::currentDateTime();
    ev.tpEvento = TTipoEventoMDFe::teEncerramento;
    ev.nSeqEvento = 1;
    ev.detEvento.nProt = protocolo;
    ev.detEvento.dtEnc = QDate::currentDate();
    ev.detEvento.cUF = cUF;
    ev.detEvento.cMun = cMun;
    // In the access key, two digits of state and four of year and month come before the issuer's
    // 14-digit CNPJ, hence position 6. With a key starting 35240112345678000195, a closing by
    // 12345678000195 is the issuer's own and gives false; another CNPJ gives true. An empty CNPJ
    // also gives false.
    ev.detEvento.indEncPorTerceiro = !ev.CNPJ.isEmpty() && ev.CNPJ != chave.mid(6, 14);
}

// EnviarEvento returning true says only that the lot was taken. The event has its own result, and
// 135 is the code for an event registered and linked to the manifest.
bool eventoRegistrado(TMDFeEngine& motor)
{
    return !motor.EventoMDFe().Evento.isEmpty() && motor.EventoMDFe().Evento.Items(0).RetInfEvento.cStat == 135;
}

// An event the lot took but the authority did not register (duplicate,
// already closed...): its answer, never silence.
QString recusaEvento(TMDFeEngine& motor)
{
    // Reads item 0 without a test of its own, so the event list must not be empty here.
    const TRetInfEventoMDFe& r = motor.EventoMDFe().Evento.Items(0).RetInfEvento;
    return QString::number(r.cStat) + QStringLiteral(": ") + r.xMotivo;
}

int cStatEvento(TMDFeEngine& motor)
{
    // This is the code of the lot's answer, not that of the event inside it; the error messages
    // put it before the engine's text.
    return motor.WebServices().EnvEvento().UltimaResposta().cStat;
}

} // namespace

// The window is the parent, so this object and its buttons are destroyed with it and the
// references held here stay valid. The window's barraAcoes must already exist, since the buttons
// are added to it at once.
AcoesMDFe::AcoesMDFe(TDM& dm, TfrmCadMDFe& janela)
    : QObject(&janela)
    , m_dm(dm)
    , m_janela(janela)
{
    auto botao = [this](const char* nome, void (AcoesMDFe::*acao)()) {
        auto* b = new QPushButton(QString::fromUtf8(nome), &m_janela);
        m_janela.barraAcoes->addWidget(b);
        connect(b, &QPushButton::clicked, this, acao);
        return b;
    };
    // The order of these calls is the order of the buttons on the row.
    btnEnviar = botao("Enviar", &AcoesMDFe::Enviar);
    btnConsultaWS = botao("Consulta WS", &AcoesMDFe::ConsultaWS);
    btnConsulta = botao("Consulta", &AcoesMDFe::Consulta);
    btnCancelar = botao("Cancelar", &AcoesMDFe::Cancelar);
    btnEncerrar = botao("Encerrar", &AcoesMDFe::Encerrar);
    btnImprimir = botao("Imprimir DACTE", &AcoesMDFe::ImprimirDACTE);
    btnEmail = botao("Email", &AcoesMDFe::Email);

    menuEncerrar = new QMenu(btnEncerrar);
    connect(menuEncerrar->addAction(QStringLiteral("Encerrar MDFe")), &QAction::triggered, this, &AcoesMDFe::Encerrar);
    const QStringList outros = { QStringLiteral("Encerrar MDFe de outro Software(XML)"),
                                 QStringLiteral("Encerrar MDFe de outro Software(Editar)") };
    // The loop index is both the position in outros and the tag that EncerrarOutroSoftware
    // branches on, so swapping the two texts would make each entry do the other's work.
    for (int tag = 0; tag < 2; ++tag) {
        QAction* a = menuEncerrar->addAction(outros[tag]);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { EncerrarOutroSoftware(tag); });
    }
    // Without this policy Qt does not emit customContextMenuRequested. A left click still closes
    // the selected manifest directly.
    btnEncerrar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in the button's own coordinates, while popup expects screen
    // coordinates.
    connect(btnEncerrar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menuEncerrar->popup(btnEncerrar->mapToGlobal(p)); });

    auto* f12 = new QAction(&m_janela);
    f12->setShortcut(QKeySequence(Qt::Key_F12));
    // F12 works only while the focus is in this window or one of its children. The action has no
    // button or menu entry, so it must be added to the window for the shortcut to be active.
    f12->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(f12, &QAction::triggered, this, &AcoesMDFe::EncerrarArquivo);
    m_janela.addAction(f12);

    // These three defaults open real dialogs. They are public members, so a caller can put other
    // functions in their place after construction.
    escolheArquivo = [this](const QString& filtro) {
        return QFileDialog::getOpenFileName(&m_janela, QStringLiteral("Abrir MDF-e"), {}, filtro);
    };
    abreEmail = [this](const QStringList& anexos) { TfrmSendEmail::EnviarEmail(m_dm, {}, anexos, &m_janela); };
    editarDados = [this](QString& chave, QString& protocolo, int& codMun, QString& uf) {
        TfrmEncerrarPorEdicao dialogo(m_dm, &m_janela);
        return dialogo.EditarDadosMDFe(chave, protocolo, codMun, uf);
    };
}

// Gives a path even when no file exists in either month, so callers must test for existence.
// Example: issued on 31/01/2024 and departing on 01/02/2024, a search by departure looks in the
// folder for 202402 first and then in the one for 202401. When both dates share a month the second
// search is skipped.
QString AcoesMDFe::ArquivoMDFe(TDM& dm, const QString& chave, const QDate& data, const QDate& outraData)
{
    auto& arquivos = dm.MDFe().Configuracoes().Arquivos();
    const QString nome = chave.trimmed() + QStringLiteral("-mdfe.xml");
    const QString arquivo = QDir(arquivos.GetPathMDFe(sCNPJEmpresa, {}, data)).filePath(nome);
    // A manifest is filed under its issue month; one whose departure falls
    // in another month is still found from either date.
    if (QFile::exists(arquivo) || !outraData.isValid() || outraData.toString(u"yyyyMM") == data.toString(u"yyyyMM"))
        return arquivo;
    const QString outro = QDir(arquivos.GetPathMDFe(sCNPJEmpresa, {}, outraData)).filePath(nome);
    // With no file in either folder the answer is the path in the preferred month.
    return QFile::exists(outro) ? outro : arquivo;
}

QString AcoesMDFe::arquivoDaLinha(const QSqlRecord& r, bool pelaSaida) const
{
    const QDate emissao = r.value(QStringLiteral("DH_EMI")).toDate();
    const QDate saida = r.value(QStringLiteral("DH_SAIDA")).toDate();
    // Both branches search the same two months; only the order differs, which matters when each
    // folder holds a copy.
    const QString arquivo = pelaSaida ? ArquivoMDFe(m_dm, texto(r, "RET_CHAVE"), saida, emissao)
                                      : ArquivoMDFe(m_dm, texto(r, "RET_CHAVE"), emissao, saida);
    // Tested again because ArquivoMDFe may return a path with no file behind it.
    if (QFile::exists(arquivo))
        return arquivo;
    KDialog(QStringLiteral("Arquivo não Encontrado"), TituloChecagem, Info);
    return {};
}

// Reads the row anew from the table rather than from the list, which may be out of date after a
// status change elsewhere. With nothing selected, a deleted row or a failed query, the user is
// told and an empty record comes back; callers test isEmpty and stop.
QSqlRecord AcoesMDFe::linhaAtual() const
{
    const int codigo = m_janela.codigoAtual();
    if (codigo <= 0) {
        KDialog(QStringLiteral("Selecione um MDF-e na lista."), TituloChecagem, Info);
        return {};
    }
    try {
        m_dm.TRAux.reinicia();
        QSqlQuery q(m_dm.TRAux.db());
        q.prepare(QStringLiteral("select * from MDFE_NEW where CODIGO = ?"));
        q.addBindValue(codigo);
        if (!q.exec())
            throw DataError(q.lastError().text());
        // No row here means the manifest was deleted after the list was loaded.
        if (q.next())
            return q.record();
        KDialog(QStringLiteral("O MDF-e %1 não está mais no banco de dados. Clique em Atualizar.").arg(codigo),
                TituloChecagem, Info);
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro ao ler o MDF-e. Tente de novo."), TituloChecagem, QStringLiteral("ERRO"),
                QString::fromUtf8(e.what()));
    }
    return {};
}

// Shows only the first failed check, so the order of the list decides which message appears.
bool AcoesMDFe::preChecagem(const QSqlRecord& r, bool encerrar) const
{
    const int st = inteiro(r, "STATUS_GERAL");
    struct Checagem {
        bool falha;
        const char* mensagem;
    };
    const Checagem naoTransmitido { st == 0, "MDFe não transmitido" };
    const Checagem encerrada { st == 3, "MDFe foi Encerrada" };
    const Checagem cancelada { st == 4, "MDFe foi Cancelada" };
    const Checagem semChave { texto(r, "RET_CHAVE").isEmpty(), "MDFe Sem Chave de Acesso" };
    const Checagem semProtocolo { texto(r, "RET_PROTOCOLO").isEmpty(), "MDFe Sem Protocolo" };
    // Only the closing order refuses status 3. The position of the key check differs too: a row
    // with status 4 and no key is reported as cancelled when closing, but as lacking a key when
    // cancelling.
    const QList<Checagem> ordem = encerrar
        ? QList<Checagem> { naoTransmitido, encerrada, cancelada, semChave, semProtocolo }
        : QList<Checagem> { naoTransmitido, semChave, cancelada, semProtocolo };
    for (const Checagem& c : ordem)
        if (c.falha) {
            KDialog(QString::fromUtf8(c.mensagem), TituloChecagem, Info);
            return false;
        }
    return true;
}

// Returns only after acao has finished, so callers may pass lambdas that capture their locals by
// reference and use the results on the next line. Code in acao runs off the window thread and must
// not touch widgets.
void AcoesMDFe::emSegundoPlano(const std::function<void()>& acao)
{
    // The engine's HTTP blocks: on a worker the window keeps painting and
    // the engine's status changes reach the status window (queued to TDM).
    // The window is disabled meanwhile so nothing else uses the engine.
    std::exception_ptr erro;
    QEventLoop laco;
    // Disabling drops the focus; given back so the keys work at once.
    QPointer<QWidget> foco = QApplication::focusWidget();
    m_janela.setEnabled(false);
    std::thread t([&] {
        try {
            acao();
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is carried
            // over and thrown again on the calling thread, where the actions catch EngineError.
            erro = std::current_exception();
        }
        // Queued, so that a worker finishing before exec starts still ends the loop: the posted
        // call waits until the loop runs, whereas a direct quit at that moment would be lost and
        // exec would not return.
        QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Painting, timers and queued signals go on, while clicks and keys are held back until the
    // loop ends.
    laco.exec(QEventLoop::ExcludeUserInputEvents);
    // Joined before erro is read and before the locals captured by the thread go out of scope;
    // destroying a std::thread that is still joinable would end the program.
    t.join();
    m_janela.setEnabled(true);
    if (foco)
        foco->setFocus();
    // Closed before the rethrow, so the status window is also dismissed when the call failed and
    // the caller is about to show an error.
    UI().fechaStatus();
    if (erro)
        std::rethrow_exception(erro);
}

void AcoesMDFe::atualizaLista(int codigo)
{
    try {
        m_janela.modeloLista->recarrega();
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro ao atualizar a lista. Clique em Atualizar."), TituloChecagem,
                QStringLiteral("ERRO"), QString::fromUtf8(e.what()));
        return;
    }
    // Looked up by code, as the manifest may be on another line after the reload. A negative
    // result means it is no longer listed, and the selection is then left alone.
    const int linha = m_janela.modeloLista->linhaDoCodigo(codigo);
    if (linha >= 0)
        m_janela.grdMDFe->selectRow(linha);
}

// Failures are reported here and not thrown, so Consulta goes on to save the XML and show the
// authority's answer even if the status was not stored.
void AcoesMDFe::gravaStatus(int codigo, int status)
{
    try {
        m_dm.TRAux.reinicia();
        QSqlQuery q(m_dm.TRAux.db());
        q.prepare(QStringLiteral("update MDFE_NEW set STATUS_GERAL = ? where CODIGO = ?"));
        q.addBindValue(status);
        q.addBindValue(codigo);
        if (!q.exec())
            throw DataError(q.lastError().text());
        m_dm.TRAux.confirma();
    } catch (const DataError& e) {
        // TRAux is shared with linhaAtual, so a failed update is undone before anything else uses
        // it.
        m_dm.TRAux.desfaz();
        KDialog(QStringLiteral("A situação do MDF-e não pôde ser gravada. Consulte o MDF-e de novo."), TituloEmissor,
                QStringLiteral("ERRO"), QString::fromUtf8(e.what()));
    }
}

void AcoesMDFe::Enviar()
{
    const QSqlRecord r = linhaAtual();
    if (r.isEmpty())
        return;
    const int codigo = inteiro(r, "CODIGO");
    const QString veiculo = QString::number(inteiro(r, "COD_VEIC"));
    const QString propriedade = m_dm.RetornaStringTabela(QStringLiteral("PROPRIEDADE_VEIC"), QStringLiteral("VEICULOS"),
                                                         QStringLiteral("COD"), veiculo);
    const QString pTipo = m_dm.RetornaStringTabela(QStringLiteral("P_TIPO"), QStringLiteral("VEICULOS"),
                                                   QStringLiteral("COD"), veiculo);
    // Only a warning: the send goes on afterwards. It appears when the vehicle's ownership is not
    // "P", its owner type is 0 or 1, and the manifest has no row in MDFE_VALE_PEDAGIO.
    if (propriedade != u"P" && (pTipo == u"0" || pTipo == u"1")
        && m_dm.RetornaStringTabela(QStringLiteral("CODIGO"), QStringLiteral("MDFE_VALE_PEDAGIO"),
                                    QStringLiteral("COD_MDFE"), codigo)
               .isEmpty())
        KDialog(QStringLiteral("Evite MULTA! O veículo informado é TAC, por isso tem que informar\r o vale pedágio "
                               "para os percursos que possuem pedágio."),
                QStringLiteral("MDF-e"), QStringLiteral("ERRO"));
    const QSqlRecord parametros = m_dm.QParametros();
    if (parametros.isEmpty())
        return;
    TDMFuncoesMDFe funcoes(m_dm);
    // Signing and the send run on a worker, as the consultations do; the
    // rows and the messages stay on this thread.
    funcoes.executaEnvio = [this](const std::function<void()>& envio) { emSegundoPlano(envio); };
    // Any TP_EMISSAO other than 0 takes the EnviaMDFeCont route.
    if (parametros.value(QStringLiteral("TP_EMISSAO")).toInt() != 0)
        funcoes.EnviaMDFeCont(codigo);
    else
        funcoes.EnviaMDFe(codigo);
    // Runs whatever the outcome of the send, so the list shows the status now in the database.
    atualizaLista(codigo);
}

void AcoesMDFe::ConsultaWS()
{
    m_dm.CarregaParametros(false);
    TMDFeEngine& motor = m_dm.MDFe();
    RespostaStatusServico s;
    try {
        // s is filled on the worker and read only after emSegundoPlano has joined it, so it needs
        // no lock.
        emSegundoPlano([&] { s = motor.WebServices().StatusServico().Executar(); });
    } catch (const EngineError& e) {
        // This adds a plain hint about the connection; the engine's full error is shown afterwards
        // in either case.
        if (e.mensagem().contains(QLatin1String("12007")))
            KDialog(QStringLiteral("Não foi possível encontrar o servidor da sefaz, verifique sua internet ou a "
                                   "disponibilidade da sefaz"),
                    TituloEmissor, Info);
        ShowErrosValidacao({}, e.mensagem(), e.mensagem());
        return;
    }
    // The empty first item makes the joined text start with a line break.
    const QStringList detalhes
        = { QString(),
            QStringLiteral("Status Serviço"),
            QStringLiteral("tpAmb: ") + QString::number(s.tpAmb),
            QStringLiteral("verAplic: ") + s.verAplic,
            QStringLiteral("cStat: ") + QString::number(s.cStat),
            QStringLiteral("xMotivo: ") + s.xMotivo,
            QStringLiteral("cUF: ") + QString::number(s.cUF),
            QStringLiteral("dhRecbto: ") + s.dhRecbto.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
            QStringLiteral("tMed: ") + QString::number(s.TMed),
            QStringLiteral("dhRetorno: ") + s.dhRetorno.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
            QStringLiteral("xObs: ") + s.xObs };
    KDialog(QStringLiteral("Operação Concluida :\r") + s.xMotivo, QGuiApplication::applicationDisplayName(),
            QStringLiteral("INFO2"), detalhes.join(u'\n'));
}

// Besides its button, this is the last step of Cancelar and Encerrar after a registered event. It
// reads the row again, so it depends on the selection still being on the same manifest.
void AcoesMDFe::Consulta()
{
    const QSqlRecord r = linhaAtual();
    if (r.isEmpty())
        return;
    m_dm.CarregaParametros(false);
    const int codigo = inteiro(r, "CODIGO");
    const int st = inteiro(r, "STATUS_GERAL");
    const QString chave = texto(r, "RET_CHAVE");
    // Status 0 alone does not stop it: a manifest with a stored key but no recorded result can
    // still be brought up to date from the authority's answer.
    if (st == 0 && chave.isEmpty()) {
        KDialog(QStringLiteral("MDFe Não Transmitido"), TituloEmissor, Info);
        return;
    }
    const QString arquivo = arquivoDaLinha(r, false);
    if (arquivo.isEmpty())
        return;
    TMDFeEngine& motor = m_dm.MDFe();
    try {
        motor.Manifestos().Clear();
        motor.Manifestos().LoadFromFile(arquivo);
        emSegundoPlano([&] { motor.Consultar(chave); });
    } catch (const EngineError& e) {
        KDialog(QStringLiteral("Não foi possível consultar o MDF-e. Verifique a internet e tente de novo."),
                TituloEmissor, QStringLiteral("ERRO"), e.mensagem());
        return;
    }
    const RespostaConsultaMDFe& c = motor.WebServices().Consulta().UltimaResposta();
    // 100 (authorized) becomes 1, 132 (closed) becomes 3 and 101 (cancelled) becomes 4. Any other
    // code gives -1 and leaves the stored status as it is. Example: a row with status 1 answered
    // by 132 is written as 3, while one answered by 100 needs no write.
    const int novo = c.cStat == 101 ? 4 : c.cStat == 132 ? 3 : c.cStat == 100 ? 1 : -1;
    // PodeEditar is on only around the status write and ends up false, whatever it was before.
    m_janela.PodeEditar = true;
    if (novo >= 0 && novo != st)
        gravaStatus(codigo, novo);
    m_janela.PodeEditar = false;
    // What the consultation returned goes into the stored document.
    try {
        // Saved under the name and folder it was loaded from, so the existing file is replaced
        // even when it was found in the other date's month.
        if (!motor.Manifestos().isEmpty())
            motor.Manifestos().Items(0).GravarXML(QFileInfo(arquivo).fileName(), QFileInfo(arquivo).path());
    } catch (const EngineError& e) {
        KDialog(QStringLiteral("O XML do MDF-e não pôde ser gravado de novo. Consulte o MDF-e outra vez."),
                TituloEmissor, QStringLiteral("ERRO"), e.mensagem());
    }
    KDialog(QString::number(c.cStat) + QStringLiteral(": ") + c.xMotivo, TituloEmissor, Info);
    atualizaLista(codigo);
}

void AcoesMDFe::Cancelar()
{
    const QSqlRecord r = linhaAtual();
    if (r.isEmpty())
        return;
    m_dm.CarregaParametros(false);
    if (!preChecagem(r, false))
        return;
    if (!KDialog(QStringLiteral("Tem Certeza que deseja cancelar esta MDFe?"), QStringLiteral("Cancelamento"),
                 QStringLiteral("PERGUNTA")))
        return;
    const int codigo = inteiro(r, "CODIGO");
    const QString chave = texto(r, "RET_CHAVE");
    // Looks in the departure month first, unlike Encerrar, Consulta and printing, which start from
    // the issue month.
    const QString arquivo = arquivoDaLinha(r, true);
    if (arquivo.isEmpty())
        return;
    TMDFeEngine& motor = m_dm.MDFe();
    // Stays false if loading or sending throws, so neither branch after the catch runs and the
    // user sees just the error.
    bool enviado = false;
    try {
        motor.Manifestos().Clear();
        motor.Manifestos().LoadFromFile(arquivo);
        novoEvento(motor);
        TInfEventoMDFe& ev = motor.EventoMDFe().Evento.New().InfEvento;
        ev.chMDFe = chave;
        ev.dhEvento = QDateTime::currentDateTime();
        ev.tpEvento = TTipoEventoMDFe::teCancelamento;
        // The authority requires a reason of at least 15 characters; this fixed text has 22.
        ev.detEvento.xJust = QStringLiteral("MDFE EMITIDA COM ERROS");
        emSegundoPlano([&] { enviado = motor.EnviarEvento(1); });
    } catch (const EngineError& e) {
        KDialog(QString::number(cStatEvento(motor)) + QStringLiteral(": ") + e.mensagem(), TituloEvento, Info);
    }
    // The status is not written here. Consulta asks the authority again and stores 4 once it
    // answers 101.
    if (enviado && eventoRegistrado(motor))
        Consulta();
    else if (enviado)
        KDialog(recusaEvento(motor), TituloEvento, Info);
    m_janela.btnImportarNFe->setEnabled(false);
    // On success Consulta has already refreshed the list; this call also covers a refusal or an
    // error.
    atualizaLista(codigo);
}

void AcoesMDFe::Encerrar()
{
    const QSqlRecord r = linhaAtual();
    if (r.isEmpty())
        return;
    m_dm.CarregaParametros(false);
    if (!preChecagem(r, true))
        return;
    const int codigo = inteiro(r, "CODIGO");
    const QString arquivo = arquivoDaLinha(r, false);
    if (arquivo.isEmpty())
        return;
    if (!KDialog(QStringLiteral("Tem Certeza que deseja Encerrar esta MDFe?"), QStringLiteral("Encerramento"),
                 QStringLiteral("PERGUNTA")))
        return;
    TMDFeEngine& motor = m_dm.MDFe();
    bool enviado = false;
    try {
        motor.Manifestos().Clear();
        motor.Manifestos().LoadFromFile(arquivo);
        const TMDFe& m = motor.Manifestos().Items(0).MDFe();
        // The protocol inside the XML comes first; the RET_PROTOCOLO column serves when the stored
        // file has none.
        const QString protocolo = m.procMDFe.nProt.trimmed().isEmpty() ? texto(r, "RET_PROTOCOLO") : m.procMDFe.nProt;
        int cUF = 0, cMun = 0;
        municipioDescarga(m, cUF, cMun);
        novoEncerramento(motor, chaveDoId(m.infMDFe.Id), sCNPJEmpresa, protocolo, cUF, cMun);
        emSegundoPlano([&] { enviado = motor.EnviarEvento(1); });
    } catch (const EngineError& e) {
        const RespostaEventoMDFe& resposta = motor.WebServices().EnvEvento().UltimaResposta();
        // The lot's own message is preferred when the authority answered with a code and a text;
        // otherwise, as with a connection failure, the engine's error is shown in both places.
        const QString mensagem = resposta.cStat >= 1 && !resposta.Msg.isEmpty() ? resposta.Msg : e.mensagem();
        ShowErrosValidacao({}, mensagem, e.mensagem());
    }
    if (enviado && eventoRegistrado(motor))
        Consulta();
    else if (enviado)
        ShowErrosValidacao({}, recusaEvento(motor), recusaEvento(motor));
    atualizaLista(codigo);
}

// The three checks here only inform. Printing stops only when the row or the XML file is not
// found, so a manifest without a protocol can still be printed.
void AcoesMDFe::ImprimirDACTE()
{
    const QSqlRecord r = linhaAtual();
    if (r.isEmpty())
        return;
    const int st = inteiro(r, "STATUS_GERAL");
    if (st == 0)
        KDialog(QStringLiteral("MDFe não transmitido"), TituloChecagem, Info);
    if (texto(r, "RET_CHAVE").isEmpty())
        KDialog(QStringLiteral("MDFe Sem Chave de Acesso"), TituloChecagem, Info);
    if (texto(r, "RET_PROTOCOLO").isEmpty())
        KDialog(QStringLiteral("MDFe Sem Protocolo"), TituloChecagem, Info);
    const QString arquivo = arquivoDaLinha(r, false);
    if (arquivo.isEmpty())
        return;
    TMDFeEngine& motor = m_dm.MDFe();
    TDAMDFEPrinter& damdfe = m_dm.MDFeDAMDFE();
    try {
        motor.Manifestos().Clear();
        motor.Manifestos().LoadFromFile(arquivo);
        // The marks come from the row's status, not from the XML. They are set on the shared
        // printer, so they must precede both outputs.
        damdfe.setMDFeCancelada(st == 4);
        damdfe.setMDFeEncerrado(st == 3);
        damdfe.ImprimirDAMDFe(nullptr);
        // Shares the try with the paper print, so a printing failure skips the PDF as well.
        damdfe.ImprimirDAMDFePDF(nullptr);
    } catch (const std::exception& e) {
        KDialog(QStringLiteral("Não foi possível imprimir o DAMDFE. Verifique a impressora e tente de novo."),
                TituloEmissor, QStringLiteral("ERRO"), QString::fromUtf8(e.what()));
    }
    // The marks belong to this print only, not to the next manifest's.
    damdfe.setMDFeCancelada(false);
    damdfe.setMDFeEncerrado(false);
}

// Files that do not exist are simply left out, so the list may hold two items, one or none.
QStringList AcoesMDFe::AnexosEmail(TDM& dm, const QString& chave, const QDate& saida, const QDate& emissao)
{
    QStringList anexos;
    const QString xml = ArquivoMDFe(dm, chave, saida, emissao);
    if (QFile::exists(xml))
        anexos << xml;
    const QString nome = chave.trimmed() + QStringLiteral("-mdfe.pdf");
    const QString pasta = dm.MDFeDAMDFE().PathPDF();
    // PathPDF is joined without a separator and so must end with one. For a departure on
    // 05/03/2024 the second place is the subfolder 202403. The first PDF found wins, so two copies
    // are not attached.
    for (const QString& pdf : { pasta + nome, pasta + saida.toString(QStringLiteral("yyyyMM")) + u'/' + nome })
        if (QFile::exists(pdf)) {
            anexos << pdf;
            break;
        }
    return anexos;
}

void AcoesMDFe::Email()
{
    const QSqlRecord r = linhaAtual();
    if (r.isEmpty())
        return;
    m_dm.CarregaParametros(false);
    // Uses the closing checks, so closed and cancelled manifests are refused for mailing too.
    if (!preChecagem(r, true))
        return;
    abreEmail(AnexosEmail(m_dm, texto(r, "RET_CHAVE"), r.value(QStringLiteral("DH_SAIDA")).toDate(),
                          r.value(QStringLiteral("DH_EMI")).toDate()));
}

// The two ways differ only in where key, protocol and municipality come from; after that they
// share one path. Such a manifest has no row here, so results are shown and no status is stored.
void AcoesMDFe::EncerrarOutroSoftware(int tag)
{
    QString arquivo, chave, protocolo, uf;
    int cUF = 0, cMun = 0;
    if (tag == 0) {
        arquivo = escolheArquivo(QStringLiteral("Arquivos XML (*.xml)"));
        if (arquivo.isEmpty())
            return;
    } else {
        if (!editarDados(chave, protocolo, cMun, uf))
            return;
        cUF = QString::number(cMun).left(2).toInt();
    }
    m_dm.CarregaParametros(false);
    TMDFeEngine& motor = m_dm.MDFe();
    try {
        // Cleared for typed data as well, so that a manifest left by an earlier action is not
        // present during the consultation.
        motor.Manifestos().Clear();
        if (tag == 0) {
            motor.Manifestos().LoadFromFile(arquivo);
            // What the event needs is copied into locals, because the list that m may refer to is
            // emptied below.
            const TMDFe& m = motor.Manifestos().Items(0).MDFe();
            chave = chaveDoId(m.infMDFe.Id);
            protocolo = m.procMDFe.nProt;
            municipioDescarga(m, cUF, cMun);
            // Not kept listed: the consultation would file another
            // program's document among ours, and the event's CNPJ is ours.
            motor.Manifestos().Clear();
        }
    } catch (const EngineError& e) {
        KDialog(e.mensagem(), TituloEvento, Info);
        return;
    }
    try {
        emSegundoPlano([&] { motor.Consultar(chave); });
        // Asked before sending, as no local status can tell whether the manifest is already
        // cancelled (101) or closed (132); in both cases no event is sent.
        const int situacao = motor.WebServices().Consulta().UltimaResposta().cStat;
        if (situacao == 101 || situacao == 132) {
            KDialog(QStringLiteral("MDFe se encontra ")
                        + (situacao == 101 ? QStringLiteral("Cancelada!") : QStringLiteral("Encerrada!")),
                    QStringLiteral("Encerramento MDFe de Outro Software"), Info);
            return;
        }
        // The closing company is the current one, so novoEncerramento sets the third-party mark
        // when the key carries another CNPJ.
        novoEncerramento(motor, chave, sCNPJEmpresa, protocolo, cUF, cMun);
        bool enviado = false;
        emSegundoPlano([&] { enviado = motor.EnviarEvento(1); });
        if (enviado && eventoRegistrado(motor)) {
            // Consults again because the earlier answer predates the event; the message then shows
            // the situation after the closing.
            emSegundoPlano([&] { motor.Consultar(chave); });
            const RespostaConsultaMDFe& c = motor.WebServices().Consulta().UltimaResposta();
            KDialog(QString::number(c.cStat) + QStringLiteral(": ") + c.xMotivo, TituloEmissor, Info);
        } else if (enviado) {
            KDialog(recusaEvento(motor), TituloEvento, Info);
        }
    } catch (const EngineError& e) {
        KDialog(QString::number(cStatEvento(motor)) + QStringLiteral(": ") + e.mensagem(), TituloEvento, Info);
    }
}

void AcoesMDFe::EncerrarArquivo()
{
    const QString arquivo = escolheArquivo(QStringLiteral(".xml (*.xml)"));
    if (arquivo.isEmpty())
        return;
    m_dm.CarregaParametros(false);
    if (!KDialog(QStringLiteral("Tem Certeza que deseja Encerrar esta MDFe?"), QStringLiteral("Encerramento"),
                 QStringLiteral("PERGUNTA")))
        return;
    TMDFeEngine& motor = m_dm.MDFe();
    try {
        motor.Manifestos().Clear();
        motor.Manifestos().LoadFromFile(arquivo);
        const TMDFe& m = motor.Manifestos().Items(0).MDFe();
        int cUF = 0, cMun = 0;
        municipioDescarga(m, cUF, cMun);
        // Here the event carries the issuer's CNPJ from the file, not the current company's. When
        // it equals the one in the key, the closing counts as the issuer's own and the third-party
        // mark stays false.
        novoEncerramento(motor, chaveDoId(m.infMDFe.Id), m.emit_.CNPJCPF, m.procMDFe.nProt, cUF, cMun);
        bool enviado = false;
        emSegundoPlano([&] { enviado = motor.EnviarEvento(1); });
        if (enviado && eventoRegistrado(motor))
            KDialog(QStringLiteral("Encerramento do MDF-e concluído com sucesso!"),
                    QGuiApplication::applicationDisplayName(), Info);
        else if (enviado)
            KDialog(recusaEvento(motor), TituloEvento, Info);
    } catch (const EngineError& e) {
        // A code of 0 or less is taken as no answer from the authority, so the error is shown
        // without a code and under another title.
        const int cStat = cStatEvento(motor);
        if (cStat <= 0)
            KDialog(e.mensagem(), QStringLiteral("Erro ao enviar MDFe"), Info);
        else
            KDialog(QString::number(cStat) + QStringLiteral(": ") + e.mensagem(), TituloEvento, Info);
    }
    // The file need not belong to a listed manifest, so the list is reloaded with the current
    // selection kept.
    atualizaLista(m_janela.codigoAtual());
}
