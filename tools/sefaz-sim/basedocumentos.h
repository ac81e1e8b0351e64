#pragma once
// What the simulated authority keeps of one family's documents, in a JSON
// file of the state folder: documents by access key and a sequence for
// protocol numbers. Read at each request and rewritten atomically, so a
// restarted simulator answers as before.

#include <QJsonObject>
#include <QString>

class EstadoSimulador;

class BaseDocumentos
{
public:
    // Raises FalhaSimulador when the file cannot be written.
    void Gravar() const;

    // Document by access key (fields "chave", "cnpj", "mod", "serie", the
    // number field, "situacao", "nProt", ...); empty when unknown.
    QJsonObject Documento(const QString& chave) const;
    void GuardarDocumento(const QJsonObject& documento);
    // A document of that issuer, model, series and number, whatever its key.
    QJsonObject DocumentoPorNumero(const QString& cnpj, int mod, int serie, int numero) const;

    // 15 digits: kind 1, state, year, sequence.
    QString NovoProtocolo(const QString& cUF);

protected:
    // `campoNumero` names the document number in each document ("nCT", "nMDF").
    BaseDocumentos(const EstadoSimulador& estado, const QString& arquivo, const QString& campoNumero);

    static bool MesmaSerie(const QJsonObject& o, const QString& cnpj, int mod, int serie);
    qint64 Proximo();

    const EstadoSimulador& m_estado;
    const QString m_arquivo;
    const QString m_campoNumero;
    QJsonObject m_raiz;
};
