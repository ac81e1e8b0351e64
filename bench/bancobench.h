#pragma once
// A new database of the project's structure (no demo data) in a temporary
// folder, opened by a data module, for the benchmarks that fill it. Any
// failure ends the run.

#include "data/conexaobanco.h"
#include "data/criacaobanco.h"
#include "data/dm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

struct BancoBench
{
    QTemporaryDir pasta;
    std::unique_ptr<TDM> dm;

    BancoBench()
    {
        ConexaoBanco c;
        c.caminhoBanco = pasta.filePath("bench.fdb");
        CriacaoBanco::criaBanco(c, false);
        dm = std::make_unique<TDM>(pasta.path());
        dm->abreConexoes(c);
    }

    void executa(const QString& sql) const
    {
        QSqlQuery q(dm->Conec());
        if (!q.exec(sql))
            qFatal("%s", qPrintable(q.lastError().text()));
    }
};
