#pragma once
// The company register's "Buscar": a company's data from the public CNPJ
// look-up, and its municipality from the postal-code look-up. No window: the
// register runs it off its thread and shows the result.

#include <QString>

class TDM;

struct DadosEmpresaWeb {
    bool encontrada = false;
    QString razao, endereco, numero, cep /* digits only */, fantasia, bairro, codigoMunicipio;
};

// `cnpj` as typed. Throws DataError("CNPJ inválido!") unless exactly 14
// characters remain after removing "-", ".", ",", "/" and surrounding blanks,
// and DataError with the reason when a service cannot be reached. Touches no
// database connection: safe in a worker thread.
DadosEmpresaWeb BuscaEmpresaPorCNPJ(const TDM& dm, const QString& cnpj);
