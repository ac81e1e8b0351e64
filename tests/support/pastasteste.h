#pragma once
// Folders the tests read. Only pastasteste.cpp is told where the build tree
// is, so no other test source depends on the clone's path and the compiler
// cache serves their objects to any clone.

#include <QString>

namespace PastasTeste {

// The programs and the tests (build/bin).
QString Bin();
// The published schemas as the build copies them beside the programs.
QString Schemas();
// tests/fixtures in the source tree.
QString Fixtures();

} // namespace PastasTeste
