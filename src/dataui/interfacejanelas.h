#pragma once
// The user-interface port as the desktop program provides it: KDialog's window
// and the status window.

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

private:
    QWidget* m_principal = nullptr;
};
