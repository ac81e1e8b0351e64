// Test helper: takes the next MDF-e number, CT-e number and CT-e code of
// company 1 a given number of times from a database on the test server and
// prints each ("mdfe 12", "cte 40", "codigo 7"), one a line. Two of these at
// once show whether two workstations can ever be given the same value.
//   pegarnumeros <database file on the test server> <times>

#include "tests/support/bancoteste.h"
#include "data/dataerror.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream saida(stdout);
    QTextStream erros(stderr);
    if (args.size() != 3) {
        erros << "uso: pegarnumeros BANCO VEZES\n";
        return 2;
    }
    try {
        QTemporaryDir pasta;
        TDM dm(pasta.path());
        dm.abreConexoes(conexaoServidorTeste(args[1]));
        const int vezes = args[2].toInt();
        for (int i = 0; i < vezes; ++i) {
            saida << "mdfe " << dm.PegaProximoNumero(TDM::Numeracao::MDFe, 1).numero << '\n';
            saida << "cte " << dm.PegaProximoNumero(TDM::Numeracao::CTe, 1).numero << '\n';
            saida << "codigo " << dm.BuscaUltimoCodigo("CTE", "COD", "COD_EMP", 1) << '\n';
        }
    } catch (const DataError& e) {
        erros << e.mensagem() << '\n';
        return 1;
    }
    return 0;
}
