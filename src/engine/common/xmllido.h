#pragma once
// What a reader found in a document, element by element: the text of every
// leaf as read and the groups that were there, so that writing a document back
// gives what was read (empty elements, zeros, number forms, texts). A model
// filled by the program itself has none, and the writer formats its values.
//
// An element is named by its path from the document element, each step with
// its position among the siblings of the same name:
// "/CTe[1]/infCte[1]/ide[1]/cUF[1]". A processing wrapper (cteProc, mdfeProc)
// is no step: a document read plain and written with its protocol, or the
// other way round, still finds what was read.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct _xmlNode;

class XmlLido
{
public:
    // Every element below and including `raiz`.
    static XmlLido DeElemento(const _xmlNode* raiz);

    bool Vazio() const { return m_folhas.isEmpty() && m_grupos.isEmpty(); }
    // The text of a leaf as read; null when the leaf was not there.
    const QString* Texto(const QString& caminho) const;
    // True when the element (leaf or group) was there.
    bool Presente(const QString& caminho) const;

    // True when the text read and the value about to be written are the same
    // value in another form: 12 and 12.00, -00:00 and +00:00, Exterior and
    // EXTERIOR, an accent or a run of spaces.
    static bool Equivalente(const QString& lido, const QString& escrito);

    // The element's markup as read (a group the model does not carry).
    static QString Marcacao(const _xmlNode* elemento);
    // The attributes of `elemento` as markup (` nome="valor"` each), but
    // those named in `exceto` and namespace declarations.
    static QString AtributosExceto(const _xmlNode* elemento, const QStringList& exceto);
    // The markup of the elements that follow `elemento` in its parent.
    static QString MarcacaoApos(const _xmlNode* elemento);

    // cteProc, cteOSProc, mdfeProc, procCTe, ...
    static bool Envelope(QStringView nome);

    static QString Passo(const QString& caminhoPai, QStringView nome, int posicao);

    // The elements whose text differs, or that only one of the two has,
    // sorted by path, without the positions of single elements
    // ("infCte/imp/vTotTrib", "infCte/infDoc/infNFe[2]/chave").
    QStringList Diferencas(const XmlLido& outro) const;

    bool operator==(const XmlLido&) const = default;

private:
    QHash<QString, QString> m_folhas;
    QSet<QString> m_grupos;
};
