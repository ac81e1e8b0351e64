#pragma once
// The start-up sequence of Obrantel, from the single-instance guard to the
// message loop.

class QApplication;

// Runs the program; returns the process exit code.
int executaObrantel(QApplication& app);
