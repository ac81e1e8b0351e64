#pragma once
// Fault injection: "falhas.txt" in the state folder holds one line per coming
// request, consumed in order, so tests can drive a client through failures.

#include <QString>

#include <optional>

struct Falha {
    enum class Tipo { Nenhuma, Atraso, Derrubar, Http500, CStat, Processando, AutorizarEDerrubar };
    Tipo tipo = Tipo::Nenhuma;
    int atrasoMs = 0; // Atraso: answer normally after this long
    QString cStat;    // CStat: answer normally, but with this code...
    QString xMotivo;  // ...and this text
    int vezes = 0;    // Processando: the lot answers 105 to this many receipt queries
};

// "atraso MS", "derrubar", "http500", "cstat N TEXTO", "processando N",
// "autorizar-e-derrubar" (serve the request, then drop the connection
// without answering) or "ok"; null with `erro` set for anything else.
std::optional<Falha> LerFalha(const QString& linha, QString& erro);

// Takes out the first non-blank line of `arquivo` and returns it; null when
// there is none.
std::optional<QString> ConsumirLinha(const QString& arquivo, QString& erro);
// Adds a line at the end of `arquivo`.
bool AcrescentarLinha(const QString& arquivo, const QString& linha, QString& erro);
