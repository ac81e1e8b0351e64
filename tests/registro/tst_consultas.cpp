// The consult dialogs driven as the user does on a test database: what each
// search lists, what "Localizar" writes into the opener's record for each
// mode, the remembered search mode, bad codes, and the editors' lookup lists.

#include "tests/support/bancoteste.h"
#include "data/dataset.h"
#include "registro/frameviews.h"
#include "registro/frmconscli.h"
#include "registro/frmconsnovo.h"
#include "registro/frmconsnovos.h"
#include "registro/gradedataset.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <algorithm>

// Drives the lookup dialogs with simulated clicks and keystrokes against one test database and
// checks what they list, write and remember. The database is filled once in initTestCase() and
// shared by all the cases, so the expected codes and counts depend on the rows inserted there, and
// a case that adds rows has to take them out again. Each slot ending in _data feeds the slot of
// the same name. A typical case opens a dialog, either directly or through cria(), presses its
// buttons, and reduces the result to a list of codes with codigos(). Cases that write to a record
// get one from destino(), while messages shown to the user are collected in m_ui and counted.
class TstConsultas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void titulos_data();
    void titulos();
    void clienteBusca_data();
    void clienteBusca();
    void clienteGradeVaziaAteOK();
    void clienteCnpjIncompleto();
    void clienteLocalizar_data();
    void clienteLocalizar();
    void clienteLetraNaGrade();
    void clienteEnterPassaAoProximo();
    void clienteCaixaPorModo_data();
    void clienteCaixaPorModo();
    void posicaoLembrada_data();
    void posicaoLembrada();
    void codigoNaoNumerico_data();
    void codigoNaoNumerico();
    void buscaPorModo_data();
    void buscaPorModo();
    void localizarPorModo_data();
    void localizarPorModo();
    void seletores_data();
    void seletores();
    void seletorLocalizar_data();
    void seletorLocalizar();
    void listasDosEditores();

private:
    // `destino` reaches only the customer, CFOP, municipality and country dialogs, and
    // `aoEscolher` only the vehicle and employee ones; the other argument is ignored. The record
    // is passed as a raw pointer, so the caller keeps ownership and declares it before the dialog,
    // to be destroyed after it.
    std::unique_ptr<TFrmConsultaBase> cria(const QString& janela, int modo, Dataset* destino,
                                           TfrmConsNovos::AoEscolher aoEscolher = {});
    std::unique_ptr<Dataset> destino(const QString& tabela);
    // Rows come back in dataset order unless `ordenar` is set, which is for cases where the order
    // is not part of what is checked.
    static QList<int> codigos(const Dataset* dados, bool ordenar = false);
    void cliente(int codigo, const QString& nome, const QString& ativo, const QString& cnpj);
    QStringList titulosDaGrade(const GradeDataset* grade);

    // DM points into this object, so it has to stay alive for as long as a dialog or dataset may
    // use the connection.
    std::unique_ptr<BancoTeste> m_banco;
    // Stands in for the real user interface: messages are recorded with their type and text
    // instead of waiting for someone to close them.
    InterfaceGravada m_ui;
};

void TstConsultas::initTestCase()
{
    // The globals are set before any dialog exists, because the dialogs' constructors receive
    // neither a connection nor a company.
    m_banco = std::make_unique<BancoTeste>(true);
    DM = &m_banco->dm();
    defineInterfaceUsuario(&m_ui);
    // Company 1 decides which vehicles are listed: vehicles 1 and 2 belong to it, vehicle 3 to
    // company 2.
    iEmp = 1;
    iCodUsu = 1;

    // Each customer covers an edge of the search: 1 and 4 have CNPJs that differ only in the last
    // digit, 2 has a CPF, 3 is inactive but shares "ANA" with 1, 5 has an apostrophe, and 6 is
    // stored in lower case. Changing one shifts the expected lists in several cases.
    cliente(1, "ANA SILVA", "S", "12.345.678/0001-90");
    cliente(2, "BRUNO", "S", "123.456.789-01");
    cliente(3, "ANA INATIVA", "N", "98.765.432/0001-10");
    cliente(4, "CARLA", "S", "12.345.678/0001-91");
    cliente(5, "JOAO D'AVILA", "S", "");
    cliente(6, "daniela", "S", "");

    // The two CFOPs sort one way by code (1001, 1002) and the other way by name ("A TESTE", "TESTE
    // B"), which tells the two orders apart, and "begins with" from "contains". Vehicle 3 repeats
    // the ABC plate prefix in another company, so a filter that forgot the company would list it.
    // Vehicles 1 and 2 differ in TIPO_VEICULO for the two vehicle lists of the editors.
    for (const char* sql : {
             "insert into CFOP (COD_CFO, NOME_CFO, DESTACA_ICMS, SAIR_REL_RESUMO_ALIQ, TIPO, REGISTRADO_ECF, "
             "CALCULA_PIS_COFINS) values (1001, 'TESTE B', 'N', 'N', 'S', 'N', 'N')",
             "insert into CFOP (COD_CFO, NOME_CFO, DESTACA_ICMS, SAIR_REL_RESUMO_ALIQ, TIPO, REGISTRADO_ECF, "
             "CALCULA_PIS_COFINS) values (1002, 'A TESTE', 'N', 'N', 'S', 'N', 'N')",
             "insert into VEICULOS (COD, COD_EMP, RENAVAM, PLACA, PROPRIEDADE_VEIC, TIPO_VEICULO, UF_LICENCIADO, "
             "P_NOME) values (1, 1, '111', 'ABC1234', 'S', 0, 'SP', 'JOSE')",
             "insert into VEICULOS (COD, COD_EMP, RENAVAM, PLACA, PROPRIEDADE_VEIC, TIPO_VEICULO, UF_LICENCIADO, "
             "P_NOME) values (2, 1, '222', 'XYZ9876', 'N', 1, 'SP', 'MARIA')",
             "insert into VEICULOS (COD, COD_EMP, RENAVAM, PLACA, PROPRIEDADE_VEIC, TIPO_VEICULO, UF_LICENCIADO, "
             "P_NOME) values (3, 2, '333', 'ABC0000', 'S', 0, 'PR', 'OUTRO')",
             "insert into FUNCIONARIO (COD_FUN, DATA_ADM_FUN, NOME_FUN, CPF_FUN) "
             "values (1, '2020-01-01', 'MOTORISTA UM', '111.111.111-11')",
             "insert into FUNCIONARIO (COD_FUN, DATA_ADM_FUN, NOME_FUN, CPF_FUN) "
             "values (2, '2020-01-01', 'PAT O''NEIL', '222.222.222-22')"})
        m_banco->executa(sql);
}

// Qt Test calls this before each test function and again before each data row, so no row inherits
// state from the one before.
void TstConsultas::init()
{
    // The cases compare the number of messages with an absolute 0 or 1, so a leftover message
    // would fail the next row.
    m_ui.mensagens.clear();
    m_ui.respostas.clear();
    // Dialogs store their search mode in the ini, and the next one would open in that mode. An
    // empty value reads back as index 0, which cases that never touch the combo rely on.
    // GravaIni() takes the value before the key.
    for (const char* chave : {"FrmConsCli.ComboCons", "FrmConsCFOP.ComboCons", "FrmConsMunicipios.ComboCons"})
        DM->GravaIni(TDM::ArquivoIni, "PosicaoCombobox", "", chave);
}

void TstConsultas::cliente(int codigo, const QString& nome, const QString& ativo, const QString& cnpj)
{
    // Only the name has its apostrophes doubled, so `ativo` and `cnpj` must come without any. The
    // code is filled in first; the three strings then go in together in a single pass, so a "%3"
    // inside a name would not be taken for a placeholder.
    m_banco->executa(QString("insert into CLIENTE (COD_CLI, FJ_CLI, NOME_CLI, COD_CLA, ATIVO_CLI, COD_CON, "
                             "DATACADASTRO_CLI, IMP_SALDO_PENDENTE_CLI, TIPO_CREDITO_CLI, CONTROLAR_LIMITE, "
                             "BLOQUEADO_CLI, CNPJ_CLI) values (%1, 'F', '%2', 1, '%3', 1, '2020-01-01', 'N', 'N', "
                             "'N', 'N', '%4')")
                         .arg(codigo)
                         .arg(QString(nome).replace("'", "''"), ativo, cnpj));
}

std::unique_ptr<TFrmConsultaBase> TstConsultas::cria(const QString& janela, int modo, Dataset* destino,
                                                     TfrmConsNovos::AoEscolher aoEscolher)
{
    // A name not listed here leaves the pointer null, and the callers use the result without
    // testing it: a new dialog needs its branch here before a data row may mention it.
    std::unique_ptr<TFrmConsultaBase> dialogo;
    if (janela == "cliente")
        dialogo = std::make_unique<TFrmConsCli>(modo, destino);
    else if (janela == "cfop")
        dialogo = std::make_unique<TFrmConsCFOP>(modo, destino);
    else if (janela == "municipios")
        dialogo = std::make_unique<TFrmConsMunicipios>(modo, destino);
    else if (janela == "pais")
        dialogo = std::make_unique<TFrmConsPais>(modo, destino);
    else if (janela == "veiculos")
        dialogo = std::make_unique<TfrmConsVeiculos>(modo, std::move(aoEscolher));
    else if (janela == "funcionarios")
        dialogo = std::make_unique<TfrmConsFuncionarios>(modo, std::move(aoEscolher));
    // Shown before it is returned because the cases check isVisible() on the dialog, which is
    // false for a window that was never shown.
    if (dialogo)
        dialogo->show();
    return dialogo;
}

// The opener's record: a new row of `tabela` being inserted.
std::unique_ptr<Dataset> TstConsultas::destino(const QString& tabela)
{
    // Gives the dialogs something to write into, as an editor with a new record would.
    auto dados = std::make_unique<Dataset>();
    dados->defineConexao(m_banco->dm().Conec());
    // The false condition brings the table's columns without any row. The row inserted next
    // therefore starts with null fields, and a field that is no longer null was written by the
    // dialog.
    dados->abre(QString("select * from %1 where 1 = 0").arg(tabela));
    dados->insere();
    return dados;
}

// First column of every row listed.
QList<int> TstConsultas::codigos(const Dataset* dados, bool ordenar)
{
    // Relies on each query having the code as its first column; a text there would turn into 0
    // through toInt().
    QList<int> lista;
    for (int i = 0; i < dados->quantidade(); ++i)
        lista << dados->linha(i).value(0).toInt();
    if (ordenar)
        std::sort(lista.begin(), lista.end());
    return lista;
}

QStringList TstConsultas::titulosDaGrade(const GradeDataset* grade)
{
    // Read from the model and not from the header widget, so the captions come in model order and
    // include any column the view might hide.
    QStringList titulos;
    for (int i = 0; i < grade->model()->columnCount(); ++i)
        titulos << grade->model()->headerData(i, Qt::Horizontal).toString();
    return titulos;
}

void TstConsultas::titulos_data()
{
    // Captions are compared character by character, including the spaces around some of them, and
    // as a whole list, so a column added, removed or moved fails too.
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("colunas");
    QTest::newRow("cliente") << "cliente" << "Consulta de Cliente"
                             << QStringList{"CÓDIGO", "NOME", "CPF/CNPJ", "CIDADE", "TELEFONE", "NASCIMENTO"};
    QTest::newRow("veiculos") << "veiculos" << "Consulta de Veiculos"
                              << QStringList{"Código ", "Renavam", " Placa ", " Próprio ", " Nome do Proprietário "};
    QTest::newRow("funcionarios")
        << "funcionarios" << "Consulta de Funcionários"
        << QStringList{" Código do Funcionário ", " Nome do Funcionário ", " Cpf do Funcionário "};
    QTest::newRow("cfop") << "cfop" << "Consulta de CFOP" << QStringList{"COD.", "DESCRIÇÃO"};
    QTest::newRow("municipios") << "municipios" << "Consulta de Municipios"
                                << QStringList{"COD.IBGE", "DESCRIÇÃO", "UF"};
    QTest::newRow("pais") << "pais" << "Consulta Pais" << QStringList{" Código ", " Pais"};
}

void TstConsultas::titulos()
{
    QFETCH(QString, janela);
    QFETCH(QString, titulo);
    QFETCH(QStringList, colunas);
    // No record is needed, since the case reads captions and never presses "Localizar".
    const auto dialogo = cria(janela, 0, nullptr);
    QCOMPARE(dialogo->windowTitle(), titulo);
    QCOMPARE(titulosDaGrade(dialogo->grdConsulta), colunas);
}

void TstConsultas::clienteBusca_data()
{
    // `clientes` holds the codes expected after OK. Customer 3 appears in none of the rows: being
    // inactive, it must stay out whether searched by code, name or CNPJ.
    QTest::addColumn<int>("modoBusca");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QList<int>>("clientes");
    QTest::newRow("codigo vazio: todos os ativos") << 0 << "" << QList<int>{1, 2, 4, 5, 6};
    QTest::newRow("codigo") << 0 << "2" << QList<int>{2};
    QTest::newRow("codigo de inativo") << 0 << "3" << QList<int>{};
    // The code field drops the letters as they are typed, so "a4b" arrives as "4" and finds CARLA.
    QTest::newRow("codigo com letras digitadas") << 0 << "a4b" << QList<int>{4};
    QTest::newRow("nome sem o inativo") << 1 << "ana" << QList<int>{1};
    QTest::newRow("nome no meio") << 1 << "ARL" << QList<int>{4};
    QTest::newRow("nome gravado em minusculas") << 1 << "DANI" << QList<int>{6};
    QTest::newRow("nome com aspas") << 1 << "D'AVILA" << QList<int>{5};
    QTest::newRow("nome vazio: todos por nome") << 1 << "" << QList<int>{1, 2, 4, 5, 6};
    // The stored value has punctuation and the typed one may have it, have spaces or have neither:
    // all three forms must lead to customer 1.
    QTest::newRow("cnpj em digitos") << 2 << "12345678000190" << QList<int>{1};
    QTest::newRow("cnpj formatado") << 2 << "12.345.678/0001-90" << QList<int>{1};
    QTest::newRow("cnpj com espacos") << 2 << "12 345 678 0001 90" << QList<int>{1};
    QTest::newRow("cpf") << 2 << "12345678901" << QList<int>{2};
    QTest::newRow("cnpj do inativo") << 2 << "98765432000110" << QList<int>{};
    // Differs from customers 1 (ending in 90) and 4 (ending in 91) only in the last digit, so a
    // match on the beginning of the number would wrongly list them.
    QTest::newRow("cnpj quase igual") << 2 << "12345678000192" << QList<int>{};
}

void TstConsultas::clienteBusca()
{
    QFETCH(int, modoBusca);
    QFETCH(QString, texto);
    QFETCH(QList<int>, clientes);
    TFrmConsCli dialogo(1, nullptr);
    dialogo.show();
    dialogo.cbConsulta->setCurrentIndex(modoBusca);
    // Code and text searches have separate input fields, and the mode must be chosen first, since
    // it decides which of them is visible.
    QTest::keyClicks(modoBusca == 0 ? dialogo.edtCodigo : dialogo.edtTexto, texto);
    QTest::mouseClick(dialogo.btnOK, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 0);
    // For the full list by name the codes are compared sorted, which leaves open where the
    // lower-case "daniela" falls among the upper-case names; the name in the first row is checked
    // instead.
    const bool porNome = modoBusca == 1 && texto.isEmpty();
    QCOMPARE(codigos(dialogo.QConsulta, porNome), clientes);
    if (porNome) // the order is by name
        QCOMPARE(dialogo.QConsulta->linha(0).value("NOME_CLI").toString(), QString("ANA SILVA"));
}

void TstConsultas::clienteGradeVaziaAteOK()
{
    // The query stays closed until OK. With the mode reset by init() and no code typed, OK then
    // lists the 5 active customers out of the 6 inserted.
    TFrmConsCli dialogo(1, nullptr);
    dialogo.show();
    QCOMPARE(dialogo.grdConsulta->model()->rowCount(), 0);
    QVERIFY(!dialogo.QConsulta->ativo());
    QTest::mouseClick(dialogo.btnOK, Qt::LeftButton);
    QCOMPARE(dialogo.grdConsulta->model()->rowCount(), 5);
}

void TstConsultas::clienteCnpjIncompleto()
{
    // Incomplete, it would be searched as "" and list the customers without one.
    TFrmConsCli dialogo(1, nullptr);
    // Four digits make neither a CPF (11) nor a CNPJ (14), so OK must answer with one message and
    // leave the query closed.
    dialogo.show();
    dialogo.cbConsulta->setCurrentIndex(TFrmConsCli::PorCNPJ);
    QTest::keyClicks(dialogo.edtTexto, "1234");
    QTest::mouseClick(dialogo.btnOK, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
    QVERIFY(!dialogo.QConsulta->ativo());
}

void TstConsultas::clienteLocalizar_data()
{
    // `coluna` is the field the mode must fill with the chosen customer; empty means nothing is
    // written and the dialog stays open.
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<bool>("duploClique");
    const QStringList colunas{"COD_REMETENTE", "COD_DESTINATARIO", "COD_EXPEDIDOR", "COD_RECEBEDOR",
                              "COD_TOMADOR",   "COD_LOCAL_ENTREGA"};
    // Modes start at 1 and the list at 0: mode 1 gives COD_REMETENTE, mode 6 COD_LOCAL_ENTREGA.
    // Mode 2 goes through a double click so that this path is checked with a real write as well.
    for (int modo = 1; modo <= 6; ++modo)
        QTest::addRow("modo %d", modo) << modo << "CTE" << colunas[modo - 1] << (modo == 2);
    QTest::newRow("modo 7: CT-e OS") << 7 << "CTE_OS" << "TOMADOR" << false;
    QTest::newRow("modo 0: nada") << 0 << "CTE" << "" << false;
    // The double click is repeated with a mode that has no column, to check that this path does
    // not close the dialog either.
    QTest::newRow("modo 8: nada") << 8 << "CTE" << "" << true;
}

void TstConsultas::clienteLocalizar()
{
    QFETCH(int, modo);
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(bool, duploClique);
    // Declared before the dialog, which keeps a raw pointer to it, so that it is destroyed
    // afterwards.
    const auto cte = destino(tabela);
    TFrmConsCli dialogo(modo, cte.get());
    dialogo.show();
    QTest::mouseClick(dialogo.btnOK, Qt::LeftButton);
    // Puts the dataset on customer 4, the one "Localizar" must take, instead of the first row.
    QVERIFY(dialogo.QConsulta->localiza("COD_CLI", "4"));
    if (duploClique) {
        // Row 2 is the third one listed: customers 1, 2, 4. It is the same customer the button
        // path uses, so both share the checks below. visualRect() answers in viewport coordinates,
        // which is why the clicks go to the viewport and not to the grid.
        const QRect celula = dialogo.grdConsulta->visualRect(dialogo.grdConsulta->model()->index(2, 1));
        QTest::mouseClick(dialogo.grdConsulta->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(dialogo.grdConsulta->viewport(), Qt::LeftButton, {}, celula.center());
    } else {
        QTest::mouseClick(dialogo.btnLocalizar, Qt::LeftButton);
    }

    // Every customer column of the record: only the mode's one is filled.
    const QStringList candidatas{"COD_REMETENTE", "COD_DESTINATARIO", "COD_EXPEDIDOR", "COD_RECEBEDOR",
                                 "COD_TOMADOR",   "COD_LOCAL_ENTREGA", "TOMADOR"};
    for (const QString& c : candidatas) {
        // CTE and CTE_OS do not have the same columns, so those the table lacks are skipped.
        if (!cte->temCampo(c))
            continue;
        if (c == coluna)
            QCOMPARE(cte->valor(c).toInt(), 4);
        else
            QVERIFY2(cte->valor(c).isNull(), qPrintable(c));
    }
    // Closing goes together with writing: a mode without a column leaves the dialog open with
    // result 0, the others close it as accepted.
    QCOMPARE(dialogo.isVisible(), coluna.isEmpty());
    QCOMPARE(dialogo.result(), coluna.isEmpty() ? 0 : int(QDialog::Accepted));
}

void TstConsultas::clienteLetraNaGrade()
{
    // A letter typed in the grid moves to a customer whose name begins with it, without regard to
    // case: "d" must reach "daniela". A letter without a match leaves the position as it was.
    TFrmConsCli dialogo(1, nullptr);
    dialogo.show();
    QTest::mouseClick(dialogo.btnOK, Qt::LeftButton);
    QTest::keyClick(dialogo.grdConsulta, Qt::Key_C, {});
    QCOMPARE(dialogo.QConsulta->valor("NOME_CLI").toString(), QString("CARLA"));
    QTest::keyClicks(dialogo.grdConsulta, "d");
    QCOMPARE(dialogo.QConsulta->valor("NOME_CLI").toString(), QString("daniela"));
    // The jump must move the grid's selection and the dataset together, since "Localizar" works on
    // the dataset's current record.
    QCOMPARE(dialogo.grdConsulta->currentIndex().row(), dialogo.QConsulta->posicao());
    QTest::keyClicks(dialogo.grdConsulta, "z"); // no name begins with Z
    QCOMPARE(dialogo.QConsulta->valor("NOME_CLI").toString(), QString("daniela"));
    // Still the five active customers: the letters move the position and do not filter.
    QCOMPARE(dialogo.QConsulta->quantidade(), 5);
}

void TstConsultas::clienteEnterPassaAoProximo()
{
    // Enter in the code field only moves the focus to OK; the search waits for a second Enter, on
    // the button.
    TFrmConsCli dialogo(1, nullptr);
    dialogo.show();
    dialogo.edtCodigo->setFocus();
    QTest::keyClicks(dialogo.edtCodigo, "2");
    QTest::keyClick(dialogo.edtCodigo, Qt::Key_Return);
    // Asks the dialog for its own focus widget, which does not depend on the window being the
    // active one on the desktop.
    QCOMPARE(dialogo.focusWidget(), dialogo.btnOK);
    QVERIFY(!dialogo.QConsulta->ativo());
    QTest::keyClick(dialogo.btnOK, Qt::Key_Return); // the focused button is pressed
    QCOMPARE(codigos(dialogo.QConsulta), QList<int>{2});
    QVERIFY(dialogo.isVisible());
    // Sent to the grid on purpose: Escape must close the dialog from there too.
    QTest::keyClick(dialogo.grdConsulta, Qt::Key_Escape);
    QVERIFY(!dialogo.isVisible());
}

void TstConsultas::clienteCaixaPorModo_data()
{
    QTest::addColumn<int>("modoBusca");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<bool>("caixaDeCodigo");
    QTest::newRow("codigo") << 0 << "Código" << true;
    QTest::newRow("nome") << 1 << "Nome" << false;
    QTest::newRow("cnpj") << 2 << "CNPJ/CPF" << false;
}

void TstConsultas::clienteCaixaPorModo()
{
    // The mode changes the caption, the visible field and what that field accepts. From the same
    // keys "ab1", the code field keeps "1" and the text field holds "AB1".
    QFETCH(int, modoBusca);
    QFETCH(QString, titulo);
    QFETCH(bool, caixaDeCodigo);
    TFrmConsCli dialogo(1, nullptr);
    dialogo.show();
    dialogo.cbConsulta->setCurrentIndex(modoBusca);
    QCOMPARE(dialogo.grpValor->title(), titulo);
    QCOMPARE(dialogo.edtCodigo->isVisible(), caixaDeCodigo);
    QCOMPARE(dialogo.edtTexto->isVisible(), !caixaDeCodigo);
    // alignment() may also carry a vertical flag, so only the right-aligned bit is compared.
    QCOMPARE(dialogo.edtCodigo->alignment() & Qt::AlignRight, Qt::AlignRight);
    QTest::keyClicks(caixaDeCodigo ? dialogo.edtCodigo : dialogo.edtTexto, "ab1");
    QCOMPARE((caixaDeCodigo ? dialogo.edtCodigo : dialogo.edtTexto)->text(), QString(caixaDeCodigo ? "1" : "AB1"));
}

void TstConsultas::posicaoLembrada_data()
{
    // `gravado` is the text put in the ini and `indice` the mode expected on opening. Text that is
    // no number, a number beyond the list and an empty value all fall back to 0.
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<int>("indice");
    QTest::newRow("cliente por nome") << "cliente" << "FrmConsCli.ComboCons" << "1" << 1;
    QTest::newRow("cliente por cnpj") << "cliente" << "FrmConsCli.ComboCons" << "2" << 2;
    QTest::newRow("cliente ilegivel") << "cliente" << "FrmConsCli.ComboCons" << "x" << 0;
    QTest::newRow("cliente fora da lista") << "cliente" << "FrmConsCli.ComboCons" << "9" << 0;
    QTest::newRow("cliente sem chave") << "cliente" << "FrmConsCli.ComboCons" << "" << 0;
    QTest::newRow("cfop por codigo") << "cfop" << "FrmConsCFOP.ComboCons" << "2" << 2;
    QTest::newRow("municipios por nome") << "municipios" << "FrmConsMunicipios.ComboCons" << "1" << 1;
}

void TstConsultas::posicaoLembrada()
{
    QFETCH(QString, janela);
    QFETCH(QString, chave);
    QFETCH(QString, gravado);
    QFETCH(int, indice);
    // Has to be stored before the dialog is created, since the case looks at the mode it opens
    // with.
    DM->GravaIni(TDM::ArquivoIni, "PosicaoCombobox", gravado, chave);
    const auto dialogo = cria(janela, 0, nullptr);
    // Looked up by type because the dialogs name this combo differently: cbConsulta in the
    // customer one, cbConsultarPor in the others.
    auto* combo = dialogo->findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), indice);
    // Always another valid mode: 0 gives 1, 1 gives 2, and 2 wraps to 0. Storing the same index
    // again would prove nothing.
    const int outro = (indice + 1) % 3;
    combo->setCurrentIndex(outro);
    QTest::keyClick(dialogo.get(), Qt::Key_Escape);
    QVERIFY(!dialogo->isVisible());
    // Checked after Escape, so the choice must be remembered even when the dialog is cancelled.
    QCOMPARE(DM->LeIni(TDM::ArquivoIni, "PosicaoCombobox", chave), QString::number(outro));
    // The country lookup remembers nothing.
    QVERIFY(DM->LeIni(TDM::ArquivoIni, "PosicaoCombobox", "FrmConsPais.ComboCons").isEmpty());
}

void TstConsultas::codigoNaoNumerico_data()
{
    // The second row has nothing but digits, yet 99999999999 does not fit a 32-bit integer (at
    // most 2147483647) and must be refused like the letters.
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("texto");
    QTest::newRow("cliente com letra") << "cliente" << "12A";
    QTest::newRow("cliente grande demais") << "cliente" << "99999999999";
    QTest::newRow("cfop com letra") << "cfop" << "5A";
    QTest::newRow("cfop com comando") << "cfop" << "1'; DELETE FROM CFOP; --";
    QTest::newRow("municipio com letra") << "municipios" << "SAO PAULO";
}

void TstConsultas::codigoNaoNumerico()
{
    QFETCH(QString, janela);
    QFETCH(QString, texto);
    const auto dialogo = cria(janela, 0, nullptr);
    // The customer dialog has its own fields and needs its own steps; the other names used in this
    // case all derive from TFrmConsNovo, which the static_cast below depends on.
    if (auto* cliente = dynamic_cast<TFrmConsCli*>(dialogo.get())) {
        cliente->cbConsulta->setCurrentIndex(TFrmConsCli::PorCodigo);
        cliente->edtCodigo->setText(texto); // pasted past the digit filter
        QTest::mouseClick(cliente->btnOK, Qt::LeftButton);
    } else {
        auto* consulta = static_cast<TFrmConsNovo*>(dialogo.get());
        consulta->cbConsultarPor->setCurrentIndex(TFrmConsNovo::PorCodigo);
        QTest::keyClicks(consulta->edtConsulta, texto);
        QTest::mouseClick(consulta->btnOK, Qt::LeftButton);
    }
    QCOMPARE(m_ui.mensagens.size(), 1);
    QCOMPARE(m_ui.mensagens[0].tipo, QString("INFO"));
    QCOMPARE(m_ui.mensagens[0].texto, QString("Código inválido: informe somente números."));
    QVERIFY(!dialogo->QConsulta->ativo());
    // The 11 CFOPs include the two inserted by initTestCase(). The count must stay the same after
    // the row that types a DELETE, showing that the text was not run as a command.
    QCOMPARE(m_banco->valor("select count(*) from CFOP").toInt(), 11);
}

void TstConsultas::buscaPorModo_data()
{
    // `ordemImporta` says whether the rows must come in the order given in `esperados` or may come
    // in any order.
    QTest::addColumn<QString>("janela");
    QTest::addColumn<int>("modoBusca");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QList<int>>("esperados");
    QTest::addColumn<bool>("ordemImporta");
    const QList<int> todosCfop{1001, 1002, 5351, 5352, 5353, 5357, 5932, 6351, 6352, 6353, 6357};
    QTest::newRow("cfop palavra chave") << "cfop" << 0 << "iniciada" << QList<int>{5932} << true;
    // "A TESTE" (1002) comes before "TESTE B" (1001), so this row checks both the match in the
    // middle of the name and the order by name. The next row, by beginning of name, leaves only
    // 1001.
    QTest::newRow("cfop palavra chave por nome") << "cfop" << 0 << "TESTE" << QList<int>{1002, 1001} << true;
    QTest::newRow("cfop nome comeca") << "cfop" << 1 << "TESTE" << QList<int>{1001} << true;
    QTest::newRow("cfop codigo") << "cfop" << 2 << "5351" << QList<int>{5351} << true;
    QTest::newRow("cfop codigo vazio: todos por codigo") << "cfop" << 2 << "" << todosCfop << true;
    QTest::newRow("cfop aspas") << "cfop" << 0 << "D'AGUA" << QList<int>{} << true;
    // A lone % acts as a wildcard and lists all the CFOPs.
    QTest::newRow("cfop porcento") << "cfop" << 0 << "%" << todosCfop << false;
    QTest::newRow("municipio palavra chave") << "municipios" << 0 << "paulo" << QList<int>{3550308} << true;
    QTest::newRow("municipio nome com acento") << "municipios" << 1 << "SÃO" << QList<int>{2111300, 3550308} << true;
    QTest::newRow("municipio codigo") << "municipios" << 2 << "4106902" << QList<int>{4106902} << true;
    QTest::newRow("pais palavra chave") << "pais" << 0 << "BR" << QList<int>{1058} << true;
    QTest::newRow("pais nome") << "pais" << 1 << "B" << QList<int>{973, 1058} << false;
    // The country code is matched by its beginning, so "5" finds 5860. It is also handled as text:
    // the "1'" of the next row finds nothing and raises no message, while the CFOP and
    // municipality dialogs refuse such a code.
    QTest::newRow("pais codigo comeca") << "pais" << 2 << "5" << QList<int>{5860} << true;
    QTest::newRow("pais codigo com aspas") << "pais" << 2 << "1'" << QList<int>{} << true;
}

void TstConsultas::buscaPorModo()
{
    QFETCH(QString, janela);
    QFETCH(int, modoBusca);
    QFETCH(QString, texto);
    QFETCH(QList<int>, esperados);
    QFETCH(bool, ordemImporta);
    const auto dialogo = cria(janela, 0, nullptr);
    // Holds for the three names used in the data: cfop, municipios and pais. A vehicle or employee
    // row would make this cast invalid.
    auto* consulta = static_cast<TFrmConsNovo*>(dialogo.get());
    consulta->cbConsultarPor->setCurrentIndex(modoBusca);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas;
    // the same is done in other comparisons below.
    QCOMPARE(consulta->lblModo->text(), (QStringList{"Palavra chave", "Nome", "Código"}[modoBusca]));
    QTest::keyClicks(consulta->edtConsulta, texto);
    QTest::mouseClick(consulta->btnOK, Qt::LeftButton);
    QCOMPARE(m_ui.mensagens.size(), 0);
    // When the order is free both sides are sorted, so the comparison still catches missing and
    // repeated codes.
    if (!ordemImporta)
        std::sort(esperados.begin(), esperados.end());
    QCOMPARE(codigos(consulta->QConsulta, !ordemImporta), esperados);
}

void TstConsultas::localizarPorModo_data()
{
    // Each dialog writes for one of the modes tried here (CFOP 0, municipality 3, country 0) and
    // must ignore the other. The country fills two fields, code and name.
    QTest::addColumn<QString>("janela");
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QStringList>("gravados"); // "COLUNA=valor"; none: nothing written, stays open
    QTest::newRow("cfop modo 0") << "cfop" << 0 << "CTE" << "5932" << QStringList{"CFOP=5932"};
    QTest::newRow("cfop modo 1") << "cfop" << 1 << "CTE" << "5932" << QStringList{};
    QTest::newRow("municipio modo 3") << "municipios" << 3 << "CLIENTE" << "3550308"
                                      << QStringList{"CODIGO_IBGE=3550308"};
    QTest::newRow("municipio modo 0") << "municipios" << 0 << "CLIENTE" << "3550308" << QStringList{};
    QTest::newRow("pais modo 0") << "pais" << 0 << "CLIENTE" << "1058" << QStringList{"COD_PAIS=1058", "PAIS=Brasil"};
    QTest::newRow("pais modo 2") << "pais" << 2 << "CLIENTE" << "1058" << QStringList{};
}

void TstConsultas::localizarPorModo()
{
    QFETCH(QString, janela);
    QFETCH(int, modo);
    QFETCH(QString, tabela);
    QFETCH(QString, codigo);
    QFETCH(QStringList, gravados);
    const auto registro = destino(tabela);
    const auto dialogo = cria(janela, modo, registro.get());
    auto* consulta = static_cast<TFrmConsNovo*>(dialogo.get());
    consulta->cbConsultarPor->setCurrentIndex(TFrmConsNovo::PorCodigo);
    QTest::keyClicks(consulta->edtConsulta, codigo);
    QTest::mouseClick(consulta->btnOK, Qt::LeftButton);
    // The full code leaves a single row, so "Localizar" has no other row it could take.
    QCOMPARE(consulta->QConsulta->quantidade(), 1);
    QTest::mouseClick(consulta->btnLocalizar, Qt::LeftButton);

    // Collects every non-null field among the four, so a write to a wrong column shows up too. The
    // loop order fixes the order expected in `gravados`: COD_PAIS before PAIS.
    QStringList escritos;
    for (const char* coluna : {"CFOP", "CODIGO_IBGE", "COD_PAIS", "PAIS"})
        if (registro->temCampo(coluna) && !registro->valor(coluna).isNull())
            escritos << QString(coluna) + u'=' + registro->valor(coluna).toString();
    QCOMPARE(escritos, gravados);
    QCOMPARE(consulta->isVisible(), gravados.isEmpty());
}

void TstConsultas::seletores_data()
{
    // These dialogs filter by the column whose title was clicked last.
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("coluna"); // title clicked; empty: the first column
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QList<int>>("esperados");
    // Vehicle 3 belongs to company 2 and must not appear, not even in the "abc" row below,
    // although its plate is ABC0000.
    QTest::newRow("veiculos da empresa") << "veiculos" << "" << "" << QList<int>{1, 2};
    QTest::newRow("veiculo por codigo") << "veiculos" << "" << "2" << QList<int>{2};
    QTest::newRow("veiculo por placa") << "veiculos" << "PLACA" << "abc" << QList<int>{1};
    QTest::newRow("veiculo com aspas") << "veiculos" << "P_NOME" << "'" << QList<int>{};
    QTest::newRow("funcionarios") << "funcionarios" << "" << "" << QList<int>{1, 2};
    // Matches inside "PAT O'NEIL", so the filter looks at the whole name and takes the apostrophe
    // as plain text.
    QTest::newRow("funcionario com aspas") << "funcionarios" << "NOME_FUN" << "O'N" << QList<int>{2};
    QTest::newRow("funcionario porcento") << "funcionarios" << "CPF_FUN" << "%" << QList<int>{1, 2};
}

void TstConsultas::seletores()
{
    QFETCH(QString, janela);
    QFETCH(QString, coluna);
    QFETCH(QString, texto);
    QFETCH(QList<int>, esperados);
    const auto dialogo = cria(janela, 0, nullptr, [](const QSqlRecord&) {});
    auto* seletor = static_cast<TfrmConsNovos*>(dialogo.get());
    GradeDataset* grade = seletor->grdConsulta;
    // The bold title tells the user which column is being searched, and it must follow
    // Busca_campo.
    const auto negrito = [grade](int i) {
        return grade->model()->headerData(i, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
    };
    QVERIFY(negrito(0));
    QCOMPARE(seletor->Busca_campo, grade->modelo()->colunas().first().campo);
    if (!coluna.isEmpty()) {
        const int indice = grade->modelo()->colunaDoCampo(coluna);
        QHeaderView* titulos = grade->horizontalHeader();
        // Header positions are relative to its viewport: the click lands 4 pixels inside the left
        // edge of the section, at half its height.
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(indice) + 4, titulos->height() / 2));
        QCOMPARE(seletor->Busca_campo, coluna);
        QVERIFY(negrito(indice));
        QVERIFY(!negrito(0));
    }
    // OK is not pressed here: the list must follow the filter as it is typed.
    QTest::keyClicks(seletor->edtFiltrar, texto);
    QCOMPARE(m_ui.mensagens.size(), 0);
    QCOMPARE(codigos(seletor->QConsulta, true), esperados);
}

void TstConsultas::seletorLocalizar_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<int>("escolhido"); // 0: the callback is not called and the dialog stays
    QTest::newRow("veiculo modo 0") << "veiculos" << 0 << "2" << 2;
    QTest::newRow("veiculo outro modo") << "veiculos" << 1 << "2" << 0;
    // The filter leaves no row, so even the mode that accepts a choice has nothing to hand over.
    QTest::newRow("veiculo sem linha") << "veiculos" << 0 << "999" << 0;
    QTest::newRow("motorista modo 0") << "funcionarios" << 0 << "1" << 1;
    QTest::newRow("motorista outro modo") << "funcionarios" << 3 << "1" << 0;
}

void TstConsultas::seletorLocalizar()
{
    QFETCH(QString, janela);
    QFETCH(int, modo);
    QFETCH(QString, filtro);
    QFETCH(int, escolhido);
    // Filled by the callback through a reference, so it is declared before the dialog. Being a
    // list and not a single value, it also reveals a callback called twice.
    QList<int> chamadas;
    const QString campoCodigo = janela == "veiculos" ? "COD" : "COD_FUN";
    const auto dialogo =
        cria(janela, modo, nullptr, [&](const QSqlRecord& r) { chamadas << r.value(campoCodigo).toInt(); });
    auto* seletor = static_cast<TfrmConsNovos*>(dialogo.get());
    QTest::keyClicks(seletor->edtFiltrar, filtro);
    QTest::mouseClick(seletor->btnLocalizar, Qt::LeftButton);
    QCOMPARE(chamadas, escolhido ? QList<int>{escolhido} : QList<int>{});
    QCOMPARE(seletor->isVisible(), escolhido == 0);
}

void TstConsultas::listasDosEditores()
{
    // Unlike the customer dialog, the editors' list includes the inactive customer: 6 rows instead
    // of 5, with "ANA INATIVA" sorted before "ANA SILVA".
    TFrameViews listas;
    QCOMPARE(listas.QClientes->rowCount(), 0); // nothing read before abre()
    listas.abre();
    QCOMPARE(listas.QClientes->rowCount(), 6);
    QCOMPARE(listas.QClientes->index(0, listas.QClientes->colunaDoCampo("NOME_CLI")).data().toString(),
             QString("ANA INATIVA"));
    QCOMPARE(listas.QMunicipios->rowCount(), 27);
    const Dataset* municipios = listas.QMunicipios->dataset();
    QStringList saoPaulo;
    // DESC_MOST joins name, state and code in one text; collecting all matches also proves the
    // municipality is listed once.
    for (int i = 0; i < municipios->quantidade(); ++i)
        if (municipios->linha(i).value("CODIGO_MUNICIPIO").toInt() == 3550308)
            saoPaulo << municipios->linha(i).value("DESC_MOST").toString();
    QCOMPARE(saoPaulo, QStringList{"São Paulo / SP - 3550308"});
    // Vehicle 1 has TIPO_VEICULO 0 and vehicle 2 has 1, which separates the two lists. Vehicle 3
    // also has 0 but belongs to company 2 and is left out.
    QCOMPARE(codigos(listas.QTracao->dataset()), QList<int>{1});
    QCOMPARE(codigos(listas.QReboque->dataset()), QList<int>{2});
    QCOMPARE(listas.QFuncionarios->rowCount(), 2);
    QCOMPARE(listas.QPaises->rowCount(), 7);
    QCOMPARE(listas.QCFOP->rowCount(), 11);
    const int desc = listas.QCFOP->colunaDoCampo("DESC_MOST");
    QCOMPARE(listas.QCFOP->index(0, desc).data().toString(), QString("1001-TESTE B"));

    // Joins the first two columns as "code|text", so that a whole list, order included, fits in
    // one comparison.
    const auto linhas = [](const QStandardItemModel* m) {
        QStringList l;
        for (int i = 0; i < m->rowCount(); ++i)
            l << m->index(i, 0).data().toString() + u'|' + m->index(i, 1).data().toString();
        return l;
    };
    QCOMPARE(linhas(listas.dsQUnidadesMDFe), (QStringList{"1|KG", "2|TONELADA"}));
    QCOMPARE(linhas(listas.QCST), (QStringList{"SN|Simples Nacional", "00|Tributada integralmente", "40|Isenta",
                                                "41|Não tributada", "51|Diferido", "90|Outras"}));

    m_banco->executa("insert into PAISES (COD, DESCRICAO) values (1600, 'China')");
    // The lists are already open, so the new country appears only if atualiza() reads the table
    // again: 7 rows become 8.
    listas.atualiza();
    QCOMPARE(listas.QPaises->rowCount(), 8);
    // Takes the country out again, since the database is shared and other counts assume the
    // original rows.
    m_banco->executa("delete from PAISES where COD = 1600");
}

QTEST_MAIN(TstConsultas)
#include "tst_consultas.moc"
