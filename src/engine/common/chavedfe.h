#pragma once
// The 44-digit access key of the transport documents: composition, check digit
// (modulus 11) and the numeric code drawn for it.

#include <QDate>
#include <QString>

#include <functional>

namespace ChaveAcesso {

// Check digit of a digit string: weights 2..9 repeating from the rightmost
// digit leftwards, sum modulo 11, 11 - remainder or 0 for remainders 0 and 1.
// -1 when the text holds anything but digits (or nothing).
int DigitoModulo11(const QString& digitos);

// State (2) + YYMM of `emissao` (4) + issuer CNPJ/CPF digits padded to 14 +
// model (2) + series (3) + number (9) + emission type (1) + numeric code (8)
// + check digit: 44 digits. Values wider than their part are cut to its width
// from the right so the key always has 44 digits.
QString Montar(int cUF, const QDate& emissao, const QString& cnpjCpf, int modelo, int serie, int numero,
               int tipoEmissao, int codigoNumerico);

// 44 digits whose last one is the check digit of the other 43.
bool Valida(const QString& chave);

// A numeric code differs from the document number and is none of the
// repeated-digit or ascending-sequence codes the authority refuses.
bool CodigoNumericoAceitavel(int codigo, int numeroDocumento);

// Draws codes from `sorteio` (uniform in [0, 99999999) when empty) until one is
// acceptable for `numeroDocumento`.
int SortearCodigoNumerico(int numeroDocumento, const std::function<int()>& sorteio = {});

// The user's text for a document whose Id names another key than its
// identification gives (a document read from another system).
QString TextoChaveDivergente(const QString& id, const QString& chaveDoConteudo);

} // namespace ChaveAcesso
