#pragma once
// Ending the simulator from outside: SIGINT and SIGTERM quit the event loop
// cleanly, and on Linux so does the death of the process that started it (a
// test that crashes must not leave a server behind).

class QCoreApplication;

void EncerrarPorSinalOuFimDoPai(QCoreApplication& app);
