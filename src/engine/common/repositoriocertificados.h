#pragma once
// The certificate store: a folder of PFX files, each opened with the
// company's certificate password. A certificate is found by its serial
// number, as in a system store.

#include "engine/common/certificado.h"

#include <QList>
#include <QString>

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

} // namespace RepositorioCertificados
