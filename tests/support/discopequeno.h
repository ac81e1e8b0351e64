#pragma once
// A disk that fills up: a tmpfs of a few hundred KB mounted on a fresh
// folder for one test, unmounted and removed with the object.
//
// Mounting needs root. Elsewhere, call Preparar() first in initTestCase: it
// runs the test binary again inside "unshare -rm" (its own user and mount
// namespaces, where mounting is allowed); the programs the test starts
// inherit them.

#include <QString>
#include <QStringList>

class DiscoPequeno
{
public:
    // Re-runs this test inside a private namespace when it may not mount
    // here; returns (false, with `motivo`) only when neither works.
    static bool Preparar(QString& motivo);

    explicit DiscoPequeno(int kb);
    ~DiscoPequeno();
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    bool Montado() const { return m_montado; }
    QString Motivo() const { return m_motivo; }
    QString Pasta() const { return m_pasta; }
    QString Arquivo(const QString& nome) const;

    // Fills the disk with a dummy file until at most `livres` bytes are free.
    bool Encher(qint64 livres);
    // Frees the space Encher took.
    void Esvaziar();
    qint64 Livres() const;
    // The names in the folder (hidden ones too), the filler left out.
    QStringList Nomes() const;

private:
    QString m_pasta;
    QString m_motivo;
    bool m_montado = false;
};
