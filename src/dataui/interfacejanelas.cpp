#include "dataui/interfacejanelas.h"

#include "dataui/frmdialog.h"
#include "dataui/frmerrosvalidacao.h"
#include "dataui/frmstatus.h"

#include <QApplication>

bool InterfaceJanelas::mensagem(const QString& texto, const QString& titulo, const QString& tipo,
                                const QString& detalhes)
{
    // A status window on top would hide the question.
    if (frmStatus)
        frmStatus->hide();
    return TfrmDialog::executa(texto, titulo, tipo, detalhes);
}

void InterfaceJanelas::status(const QString& texto)
{
    if (!frmStatus)
        frmStatus = new TfrmStatus(m_principal);
    frmStatus->defineTexto(texto);
    frmStatus->show();
    frmStatus->raise();
    // Long operations run on this thread: let the window paint.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void InterfaceJanelas::fechaStatus()
{
    if (frmStatus)
        frmStatus->close();
}

void InterfaceJanelas::errosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto)
{
    // A status window on top would hide the list.
    if (frmStatus)
        frmStatus->hide();
    TfrmErrosValidacao::ShowErros(alertas, erros, erroCompleto, m_principal);
}
