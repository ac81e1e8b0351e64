#pragma once
// A fresh embedded database made from db/ for one test, in a temporary folder
// that also plays the executable's folder (with its "trelvandoso.ini").

#include "data/conexaobanco.h"
#include "data/dm.h"

#include <QTemporaryDir>

#include <memory>

class BancoTeste
{
public:
    explicit BancoTeste(bool demo = false);

    QString pasta() const { return m_pasta.path(); }
    QString caminho() const;
    ConexaoBanco conexao() const;
    TDM& dm() { return *m_dm; }

    // Runs statements on Conec; throws DataError on failure.
    void executa(const QString& sql);
    void aplicaScript(const QString& caminhoArquivo);
    QVariant valor(const QString& sql);

private:
    QTemporaryDir m_pasta;
    std::unique_ptr<TDM> m_dm;
};

// The Firebird server that scripts/test starts: host (with "/port" when not
// 3050) in OBRANTEL_TEST_FB_SERVER, a folder it may write in OBRANTEL_TEST_FB_DIR.
// Empty servidor when the variables are not set.
ConexaoBanco conexaoServidorTeste(const QString& nomeArquivo);

QString lerArquivo(const QString& caminho);
