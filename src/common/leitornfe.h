#pragma once
// What the MDF-e editor takes from an NF-e XML file (model 55, plain or with
// its protocol): the access key, the total value, the first volume's gross
// weight, and the issuer's and recipient's state and municipality. Read
// through the strict XML reader: no network, no entities, no DOCTYPE.

#include "common/decimal.h"

#include <QString>

struct NotaFiscalLida {
    QString chave;                 // 44 digits, from infNFe/@Id without "NFe"
    Decimal vNF;                   // total/ICMSTot/vNF
    Decimal pesoB;                 // transp/vol[1]/pesoB
    QString ufEmitente, municipioEmitente;         // emit/enderEmit UF, cMun
    QString ufDestinatario, municipioDestinatario; // dest/enderDest UF, cMun
};

namespace LeitorNFe {

// False, with `erro` saying why (in Portuguese), when the file cannot be
// read, is not an NF-e, is cut off, or lacks the key, the total or a volume
// with its gross weight; `nota` is then left as it was.
bool Ler(const QString& arquivo, NotaFiscalLida& nota, QString& erro);

} // namespace LeitorNFe
