#pragma once
// The start-up sequence of Obrantel, from the single-instance guard to the
// message loop.

class QApplication;
class TDM;

// Runs the program; returns the process exit code.
int executaObrantel(QApplication& app);

// Points the company-register entries of Janelas() at the real window.
void ligaCadastroEmpresa(TDM& dm);
