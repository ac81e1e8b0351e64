#pragma once
// How the data modules and workflows speak to the user without knowing about
// windows. The desktop program installs an implementation built on KDialog and
// the status window; tests and obrantel-cli install one that records or prints.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class InterfaceUsuario
{
public:
    virtual ~InterfaceUsuario() = default;

    // The program's message and question dialog. `tipo` is "INFO", "INFO2",
    // "ERRO" or "PERGUNTA"; true only when the user chose the first button
    // ("&Sim" or "OK").
    virtual bool mensagem(const QString& texto, const QString& titulo, const QString& tipo,
                          const QString& detalhes) = 0;
    // One line of progress while a long operation runs; `fechaStatus` ends it.
    virtual void status(const QString& texto) = 0;
    virtual void fechaStatus() = 0;
    // The validation-errors list: the engine's alert lines, the document's
    // validation error and the complete error text.
    virtual void errosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto) = 0;
};

// The implementation in use; a recording one until the program installs its own.
InterfaceUsuario& UI();
// Installs `ui` (not owned); nullptr returns to the default.
void defineInterfaceUsuario(InterfaceUsuario* ui);

// The message dialog as the data modules and windows call it: text, title, kind
// ("INFO", "ERRO", …) and optional details shown under "Leia mais".
bool KDialog(const QString& texto, const QString& titulo, const QString& tipo, const QString& detalhes = {});
// The validation-errors list as the data modules call it.
void ShowErrosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto);

// Records every message, status line and validation-errors list; answers
// questions from a queue (default: the first button). Used by tests and by
// obrantel-cli.
class InterfaceGravada : public InterfaceUsuario
{
public:
    struct Mensagem
    {
        QString texto, titulo, tipo, detalhes;
    };
    struct ErrosValidacao
    {
        QString alertas, erros, erroCompleto;
    };

    bool mensagem(const QString& texto, const QString& titulo, const QString& tipo, const QString& detalhes) override;
    void status(const QString& texto) override { linhasStatus << texto; statusAberto = true; }
    void fechaStatus() override { statusAberto = false; }
    void errosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto) override
    {
        listasErros.append({alertas, erros, erroCompleto});
    }

    QList<Mensagem> mensagens;
    QList<ErrosValidacao> listasErros;
    QList<bool> respostas; // answers to give, first first; then `respostaPadrao`
    bool respostaPadrao = true;
    QStringList linhasStatus;
    bool statusAberto = false;
    // Optional hook run for each message before it is answered (tests use it
    // to act while a "modal" question is open).
    std::function<void(const Mensagem&)> aoMostrar;
};
