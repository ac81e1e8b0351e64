/*
 * Sends the free message functions to the installed interface, or to a recording default when none
 * is; the pointer is not owned, so an interface must be uninstalled before it is destroyed.
 */
#include "data/interfaceusuario.h"

namespace {

InterfaceGravada& padrao()
{
    // Built on first use, so it is ready even during static initialisation.
    static InterfaceGravada gravada;
    return gravada;
}

InterfaceUsuario* atual = nullptr;

} // namespace

InterfaceUsuario& UI()
{
    return atual ? *atual : padrao();
}

void defineInterfaceUsuario(InterfaceUsuario* ui)
{
    atual = ui;
}

bool KDialog(const QString& texto, const QString& titulo, const QString& tipo, const QString& detalhes)
{
    return UI().mensagem(texto, titulo, tipo, detalhes);
}

void ShowErrosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto)
{
    UI().errosValidacao(alertas, erros, erroCompleto);
}

bool InterfaceGravada::mensagem(const QString& texto, const QString& titulo, const QString& tipo,
                                const QString& detalhes)
{
    mensagens.append({texto, titulo, tipo, detalhes});
    if (aoMostrar)
        aoMostrar(mensagens.last());
    // Read after the hook, which may therefore still queue this message's answer.
    if (!respostas.isEmpty())
        return respostas.takeFirst();
    return respostaPadrao;
}
