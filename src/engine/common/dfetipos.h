#pragma once
// Enumerations shared by the document engines and their settings, with the
// state table (abbreviation <-> IBGE code) the settings and the access key use.
// Members keep their published order: the company parameters store positions.

#include <QString>

enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom };
enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

enum TTipoEmissao {
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    teOffLine
};
enum TTipoAmbiente { taProducao, taHomologacao };

enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

namespace DFe {

// Layout code of an emission type ("1" for teNormal ... "9" for teOffLine).
QString TipoEmissaoParaCodigo(TTipoEmissao tipo);
// 1 for production, 2 for the test environment.
int AmbienteParaCodigo(TTipoAmbiente ambiente);

// IBGE code of one of the 27 state abbreviations (upper case), 0 otherwise.
int UFParaCodigo(const QString& uf);
// Abbreviation of an IBGE state code, "" when there is none.
QString CodigoParaUF(int codigo);

// The library triple each preset stands for; libCustom has none (returns false).
struct TripleBibliotecas {
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xmlSign;
};
bool BibliotecasDoPreset(TSSLLib preset, TripleBibliotecas& triple);
// First preset whose triple matches exactly, else libCustom.
TSSLLib PresetDasBibliotecas(const TripleBibliotecas& triple);

} // namespace DFe
