#pragma once
// The user-interface port as the desktop program provides it: KDialog's window,
// the status window and the validation-errors window.

#include "data/interfaceusuario.h"

class QWidget;

class InterfaceJanelas : public InterfaceUsuario
{
public:
    explicit InterfaceJanelas(QWidget* janelaPrincipal = nullptr) : m_principal(janelaPrincipal) {}
    void defineJanelaPrincipal(QWidget* janela) { m_principal = janela; }

    bool mensagem(const QString& texto, const QString& titulo, const QString& tipo, const QString& detalhes) override;
    void status(const QString& texto) override;
    void fechaStatus() override;
    void errosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto) override;

private:
    QWidget* m_principal = nullptr;
};
