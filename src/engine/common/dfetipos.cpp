/*
 * Converts between the engines' enumerations and the codes used outside them, and between library
 * presets and their three separate choices. The functions keep no state: they compute the code or
 * scan one of two constant tables.
 */
#include "engine/common/dfetipos.h"

#include <array>

namespace {

struct EstadoIBGE {
    const char* sigla;
    int codigo;
};

constexpr std::array<EstadoIBGE, 27> Estados{{
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
    {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
    {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
    {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53},
}};

struct Preset {
    TSSLLib preset;
    DFe::TripleBibliotecas triple;
};

// Order matters: the reverse calculation takes the first exact match.
constexpr std::array<Preset, 5> Presets{{
    {libNone, {cryNone, httpNone, xsNone}},
    {libOpenSSL, {cryOpenSSL, httpOpenSSL, xsLibXml2}},
    {libCapicom, {cryCapicom, httpWinINet, xsMsXmlCapicom}},
    {libCapicomSoap, {cryCapicom, httpIndy, xsMsXmlCapicom}},
    {libWinCrypt, {cryWinCrypt, httpWinHttp, xsLibXml2}},
}};

} // namespace

namespace DFe {

QString TipoEmissaoParaCodigo(TTipoEmissao tipo)
{
    // Relies on the order of the enumeration: teNormal is 0 and gives "1", teSVCAN is 5 and gives
    // "6". Inserting a member in the middle would shift the codes after it.
    return QString::number(int(tipo) + 1);
}

int AmbienteParaCodigo(TTipoAmbiente ambiente)
{
    return ambiente == taProducao ? 1 : 2;
}

int UFParaCodigo(const QString& uf)
{
    // The comparison is case-sensitive: "SP" gives 35, while "sp" gives 0.
    for (const EstadoIBGE& e : Estados)
        if (uf == QLatin1String(e.sigla))
            return e.codigo;
    return 0;
}

QString CodigoParaUF(int codigo)
{
    for (const EstadoIBGE& e : Estados)
        if (e.codigo == codigo)
            return QString::fromLatin1(e.sigla);
    return {};
}

bool BibliotecasDoPreset(TSSLLib preset, TripleBibliotecas& triple)
{
    for (const Preset& p : Presets)
        if (p.preset == preset) {
            triple = p.triple;
            return true;
        }
    // Reached for libCustom, which has no row; the caller's triple is left untouched.
    return false;
}

TSSLLib PresetDasBibliotecas(const TripleBibliotecas& triple)
{
    // All three parts must match. OpenSSL with httpWinHttp and xsLibXml2, for example, fits no row
    // and yields libCustom.
    for (const Preset& p : Presets)
        if (p.triple.crypt == triple.crypt && p.triple.http == triple.http && p.triple.xmlSign == triple.xmlSign)
            return p.preset;
    return libCustom;
}

} // namespace DFe
