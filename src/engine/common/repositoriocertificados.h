#pragma once
// The certificate store: a folder of PFX files, each opened with the
// company's certificate password. A certificate is found by its serial
// number, as in a system store.

#include "engine/common/certificado.h"

#include <QList>
#include <QString>

#include <functional>

namespace RepositorioCertificados {

// The store folder: the environment variable OBRANTEL_PASTA_CERTIFICADOS
// when set, else "certificados" in the user's application data folder.
QString PastaPadrao();

// Data of every certificate of the folder that opens with `senha`; files
// that do not open (other password, damaged) are left out.
QList<TDadosCertificado> ListaCertificados(const QString& pasta, const QString& senha);

// The PFX bytes of the certificate whose serial number (upper-case hex, no
// spaces, compared ignoring case and spaces) is `numeroSerie`. Raises
// "Certificado Série: \"...\", não encontrado!" when none.
QByteArray PfxPorNumeroSerie(const QString& pasta, const QString& numeroSerie, const QString& senha);

// Copies the PFX file `arquivoPfx` into the store folder `pasta` (created
// owner-only when missing) as "<serial number>.pfx", readable by its owner
// only. The file is opened with `senha` first and handed to `verificar`
// (which throws EngineError to refuse it) before anything is written, so a
// refused file leaves the store as it was. A file of that name with other
// bytes is never replaced. Returns the certificate's data; raises
// EngineError with a Portuguese text.
TDadosCertificado ImportarPFX(const QString& pasta, const QString& arquivoPfx, const QString& senha,
                              const std::function<void(const TDadosCertificado&)>& verificar = {});

} // namespace RepositorioCertificados
