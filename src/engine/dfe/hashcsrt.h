#pragma once
// The technical responsible's proof of the CSRT token (infRespTec/hashCSRT).

#include <QString>

// Base64 of SHA-1 over the CSRT followed by the 44-digit key (28 characters).
QString CalcularHashCSRT(const QString& csrt, const QString& chave);
