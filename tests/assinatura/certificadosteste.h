#pragma once
// Test certificates made with the openssl command in a temporary folder:
// a test CA and PFX files signed by it. Nothing with a key is committed.

#include <QString>
#include <QStringList>

struct CertificadosTeste {
    QString pasta;
    QString senha;            // password of every PFX below
    QString arquivoSenha;     // file holding that password
    QString caPem;            // the test CA (trusted by the xmlsec1 checks)
    QString a1;               // CN "EMPRESA TESTE:11222333000181", serial 1A2B3C
    QString a1Pem;            // its certificate alone
    QString vencido;          // same company, validity ended in 2021
    QString outraRaiz;        // CN "OUTRA EMPRESA:11444777000161"
    QString extensao;         // CN without CNPJ; CNPJ in the ICP-Brasil otherName
    QString legado;           // A1 exported with RC2-40 / 3DES
    QString corrompido;       // A1 with bytes cut off
    QString erro;             // why generation failed, empty when it worked
};

// Generates everything in `pasta` (which must exist). On failure `erro` says why.
CertificadosTeste GerarCertificadosTeste(const QString& pasta);

// Runs a program with arguments, stdin closed; the exit code, -1 when it did
// not start. stdout and stderr are returned merged in `saida`.
int Executar(const QString& programa, const QStringList& argumentos, QString* saida = nullptr,
             const QStringList& ambienteExtra = {});
