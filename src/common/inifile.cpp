#include "common/inifile.h"

#include "common/arquivoduravel.h"

#include <QFile>
// Bytes are read raw and decoded here (UTF-8, else Latin-1).
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <stdexcept>
#include <string>

namespace {

// Files written by installers on Windows are often Latin-1; ours are UTF-8.
QString decode(const char* bytes)
{
    const QByteArray raw(bytes);
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(raw);
    return text;
}

bool load(CSimpleIniA& ini, const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dados = arquivo.readAll();
    return ini.LoadData(dados.constData(), size_t(dados.size())) >= 0;
}

} // namespace

namespace IniFile {

QString read(const QString& caminho, const QString& secao, const QString& chave)
{
    CSimpleIniA ini(false, false, false); // raw bytes, single keys, no multi-line
    if (!load(ini, caminho))
        return {};
    const char* valor = ini.GetValue(secao.toUtf8().constData(), chave.toUtf8().constData(), nullptr);
    return valor ? decode(valor) : QString();
}

void write(const QString& caminho, const QString& secao, const QString& chave, const QString& valor)
{
    CSimpleIniA ini(false, false, false);
    if (QFile::exists(caminho) && !load(ini, caminho))
        throw std::runtime_error("Não foi possível ler o arquivo " + caminho.toStdString()
                                 + "; verifique as permissões do arquivo.");
    ini.SetValue(secao.toUtf8().constData(), chave.toUtf8().constData(), valor.toUtf8().constData());
    std::string dados;
    ini.Save(dados);
    QString erro;
    if (!ArquivoDuravel::Gravar(caminho, QByteArray(dados.data(), qsizetype(dados.size())), erro))
        throw std::runtime_error(erro.toStdString());
}

} // namespace IniFile

IniTexto::IniTexto(const QByteArray& texto)
{
    CSimpleIniA ini(false, false, false);
    if (ini.LoadData(texto.constData(), size_t(texto.size())) < 0)
        return;
    CSimpleIniA::TNamesDepend secoes;
    ini.GetAllSections(secoes);
    for (const auto& secao : secoes) {
        CSimpleIniA::TNamesDepend chaves;
        ini.GetAllKeys(secao.pItem, chaves);
        chaves.sort(CSimpleIniA::Entry::LoadOrder());
        auto& lista = m_secoes[decode(secao.pItem).toLower()];
        for (const auto& chave : chaves)
            lista.append({decode(chave.pItem), decode(ini.GetValue(secao.pItem, chave.pItem, ""))});
    }
}

bool IniTexto::temSecao(const QString& secao) const
{
    return m_secoes.contains(secao.toLower());
}

QString IniTexto::valor(const QString& secao, const QString& chave) const
{
    for (const auto& [nome, valor] : m_secoes.value(secao.toLower()))
        if (nome.compare(chave, Qt::CaseInsensitive) == 0)
            return valor.trimmed();
    return {};
}

QStringList IniTexto::chaves(const QString& secao) const
{
    QStringList nomes;
    for (const auto& par : m_secoes.value(secao.toLower()))
        nomes << par.first;
    return nomes;
}
