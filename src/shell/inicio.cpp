#include "shell/inicio.h"

#include "company/frmcademp.h"
#include "data/dataerror.h"
#include "engine/common/dfessl.h"
#include "data/dm.h"
#include "masterdata/cadastrosbasicos.h"
#include "shell/frmmenu.h"
#include "shell/frmselemp.h"
#include "dataui/frmselecionacertificado.h"
#include "shell/encerramentosinal.h"
#include "shell/frmsenha.h"
#include "shell/instanciaunica.h"
#include "shell/janelas.h"
#include "backup/ligabackupbanco.h"
#include "dataui/interfacejanelas.h"
#include "mdfe/ligamdfe.h"
#include "output/ligabackupxml.h"
#include "output/ligaemail.h"
#include "shell/processos.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace {

const QString TituloErro = QStringLiteral("Erro: Emissor CT-e Corvaly");

// The back-office backup program runs beside a local server.
void iniciaBackupRetaguarda(const TDM& dm)
{
    if (dm.LeIni(TDM::ArquivoIni, QStringLiteral("configuracaolocal"), QStringLiteral("SERVIDOR")) != u"localhost")
        return;
    // Looks for the program under its name with and without the extension, so that a second copy
    // is not started.
    if (processoEmExecucao(QStringLiteral("backup.exe")) || processoEmExecucao(QStringLiteral("backup")))
        return;
    // The path is relative to the current directory, not to the executable's folder.
    iniciaSemEsperar(QDir::current().filePath(QStringLiteral("../Retaguarda/Backup.exe")));
}

} // namespace

void ligaCadastroEmpresa(TDM& dm)
{
    Janelas().TfrmCadEmp_NovaEmpresa = [&dm] { TfrmCadEmp::NovaEmpresa(dm, QApplication::activeWindow()); };
    Janelas().TfrmCadEmp_EditarEmpresa = [&dm](int codigo) {
        TfrmCadEmp::EditarEmpresa(dm, codigo, QApplication::activeWindow());
    };
}

int executaObrantel(QApplication& app)
{
    EncerramentoPorSinal encerramento;
    InterfaceJanelas interfaceJanelas;
    defineInterfaceUsuario(&interfaceJanelas);
    TDFeSSL::DefinirSeletorCertificados(
        [](const QList<TDadosCertificado>& lista) { return SelecionarCertificadoNaJanela(lista); });
    const QString pasta = QCoreApplication::applicationDirPath();

    QApplication::setApplicationName(QStringLiteral("MDF-e"));
    InstanciaUnica instancia(QStringLiteral("MDF-e"));
    if (!instancia.primeira()) {
        KDialog(QStringLiteral("A aplicação do MDF-e já está aberta!"), QStringLiteral("Atenção"), QStringLiteral("INFO"));
        return 0;
    }
    QApplication::setWindowIcon(QIcon(QDir(pasta).filePath(QStringLiteral("skin/revenda/icon.ico"))));

    TDM dm(pasta);
    DM = &dm;
    ligaCadastroEmpresa(dm);
    ligaEditorMDFe(dm);
    ligaEmail(dm);
    ligaBackupXML(dm);
    ligaBackupBanco(dm);
    ligaCadastrosBasicos(Janelas());
    // Declared after the data module, so it runs before the module's
    // connections are closed.
    struct SaidaPorSinal {
        const EncerramentoPorSinal& e;
        ~SaidaPorSinal() { e.terminarSePedido(); }
    } saidaPorSinal{encerramento};
    TfrmMenu menu(dm);
    instancia.defineJanela(&menu);
    interfaceJanelas.defineJanelaPrincipal(&menu);
    iniciaBackupRetaguarda(dm);

    try {
        dm.abreConexoes();
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro ao conectar na base de dados!"), TituloErro, QStringLiteral("ERRO"),
                e.mensagem() + QStringLiteral("\r\n") + dm.stringConexao());
        return 1;
    }
    encerramento.retomarDoBanco();
    dm.LeRevenda();

    try {
        // An old structure is brought up to date by the updater, in parallel with the login.
        if (dm.EstruturaAntiga())
#ifdef Q_OS_WIN
            iniciaSemEsperar(QDir(pasta).filePath(QStringLiteral("movelindra.exe")));
#else
            iniciaSemEsperar(QDir(pasta).filePath(QStringLiteral("movelindra")));
#endif
    } catch (const DataError& e) {
        KDialog(QStringLiteral("Erro ao verificar a estrutura do banco de dados"), TituloErro, QStringLiteral("ERRO"),
                e.mensagem());
    }

    {
        TFrmSenha login(dm);
        if (login.exec() != TFrmSenha::Entrou || encerramento.pedido())
            return 0;
    }
    {
        TFrmSelEmp selecao(dm, TFrmSelEmp::AoEntrar);
        if (selecao.exec() != TFrmSelEmp::Escolheu || encerramento.pedido())
            return 0;
    }

    QObject::connect(&menu, &TfrmMenu::programaEncerrado, &app, &QApplication::quit, Qt::QueuedConnection);
    menu.showMaximized();
    const int codigo = encerramento.pedido() ? 0 : app.exec();
    defineInterfaceUsuario(nullptr);
    DM = nullptr;
    return codigo;
}
