#pragma once
// The embedded Firebird engine's own configuration for the programs. The
// system's configuration runs the engine in its exclusive mode, where the
// first process holding a database file keeps every other one out; the
// "firebird" folder beside the programs (made by the build) runs it as
// SuperClassic, so the desktop program, the updater and obrantel-cli open one
// file at once and coordinate through Firebird's lock files.

#include <QString>

// Points FIREBIRD at `pastaProgramas` + "/firebird" and FIREBIRD_LOCK at a
// folder of the current user. Must run before the client library is first
// used. A FIREBIRD (or FIREBIRD_LOCK) the user set is kept, and nothing
// changes when the folder is missing.
void configuraFirebirdEmbutido(const QString& pastaProgramas);
