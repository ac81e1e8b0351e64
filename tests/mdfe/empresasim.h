/*
 * Seeds a test database, by plain SQL, with what a manifest needs before it can be sent: the
 * company's data first, then a manifest with its child rows. PreparaEmpresaParaMDFe also sets
 * process-wide state (an environment variable and the session globals), so it affects whatever
 * runs later in the same executable. InsereManifestoTeste comes after it, because its rows refer
 * to company 1 and vehicle 1, and it can be called again with another code for a further manifest.
 */
#pragma once
// The demo company made ready to issue manifests against sefaz-sim: its
// parameters (files under `pastaBase`, the test A1 from the store folder,
// homologation), a filled address and one own traction vehicle (code 1).

#include "data/sessao.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/support/bancoteste.h"

// The company and its parameters are updated, not inserted: rows with COD_EMP = 1 must already
// exist, because an update that matches no row raises no SQL error. The vehicle is inserted, so
// call this once per database.
inline void PreparaEmpresaParaMDFe(BancoTeste& banco, const QString& pastaBase, const CertificadosTeste& c)
{
    qputenv("OBRANTEL_PASTA_CERTIFICADOS", c.pasta.toUtf8());
    iEmp = 1;
    sCNPJEmpresa = QStringLiteral("11.222.333/0001-81");
    sVersao = QStringLiteral("1.0.0");
    // The two-argument arg() fills %1 and %2 in a single pass, so a percent sequence inside the
    // folder path is not taken for a marker.
    banco.executa(QStringLiteral("update PARAMETROS_CTE set PASTA_BASE = '%1', CERTIFICADO_SERIE = '1A2B3C', "
                                 "SENHA = '%2', MDFE_HAMBIENTE = 1, MDFE_SERIE = 1, MDFE_NUMERO = 40, "
                                 "RNTRC = '12345678', TP_EMISSAO = '0' where COD_EMP = 1")
                      .arg(pastaBase, c.senha));
    // The same CNPJ as sCNPJEmpresa, here as bare digits: 11.222.333/0001-81 becomes
    // 11222333000181. Change both together.
    banco.executa(QStringLiteral("update EMPRESA set CNPJ_EMP = '11222333000181', RAZAO_EMP = 'EMPRESA TESTE LTDA', "
                                 "FANTASIA_EMP = 'TESTE', INSC_EMP = '123.456.789.012', END_EMP = 'RUA DAS CARGAS', "
                                 "NUMERO_EMP = '100', BAI_EMP = 'CENTRO', CEP_EMP = '01001-000', "
                                 "TEL_EMP = '(11)3333-4444', EST_EMP = 'SP', CODIGO_MUNICIPIO = '3550308' "
                                 "where COD_EMP = 1"));
    banco.executa(QStringLiteral("insert into VEICULOS (COD, COD_EMP, RENAVAM, PLACA, TARA_KG, CAPACIDADE_KG, "
                                 "CAPACIDADE_M3, PROPRIEDADE_VEIC, TIPO_VEICULO, TIPO_RODADO, TIPO_CARROCERIA, "
                                 "UF_LICENCIADO) values (1, 1, '12345678901', 'ABC1D23', 8000, 20000, 60, 'P', "
                                 "0, 1, 2, 'SP')"));
}

// The two NF-e keys the manifest of InsereManifestoTeste carries.
inline const QString kNFe1 = QStringLiteral("35250111222333000181550010000001231000000012");
// The last digit of a key is its modulo-11 check digit, so changing another digit means
// recomputing it. Here the weighted sum of the first 43 digits is 322, 322 mod 11 is 3, and 11 - 3
// gives the final 8.
inline const QString kNFe2 = QStringLiteral("35250111222333000181550010000001241000000028");

// A manifest with its details as the editor writes them (unsent, vehicle 1).
inline void InsereManifestoTeste(BancoTeste& b, int codigo, const QString& ean = QStringLiteral("SEM GTIN"),
                                 const QString& ncm = QStringLiteral("84713012"))
{
    // arg(codigo) fills %1 first; the two-argument call then fills the lowest markers left, %2 and
    // %3. The issue time comes from the database clock less two minutes, so it already lies in the
    // past when the manifest is sent.
    b.executa(QStringLiteral(
                  "insert into MDFE_NEW (CODIGO, COD_EMP, MODULO, MODELO, TP_EMI, DH_EMI, UF_INI, UF_FIM, "
                  "CARGA_VALOR, CARGA_UNID, CARGA_QUANT, TP_CARGA, DESCRICAO_PROD, EAN, NCM, CEP_CARREGAMENTO, "
                  "CEP_DESCARREGAMENTO, INFO_ADD, COD_VEIC, STATUS_GERAL) values (%1, 1, 1, 58, 1, "
                  "dateadd(-2 minute to current_timestamp), 'SP', 'RJ', 1500.10, 2, 12.5, '05', "
                  "'MERCADORIAS DIVERSAS', '%2', '%3', '01001000', '20010000', 'CARGA FRAGIL', 1, 0)")
                  .arg(codigo)
                  .arg(ean, ncm));
    b.executa(QStringLiteral("insert into MDFE_NEW_PERCURSO (COD_MDFE, ORDEM, UF) values (%1, 1, 'MG')").arg(codigo));
    // A lower-case type counts, an unknown one is skipped, a loading
    // place of another state is left out.
    const QString doc = QStringLiteral("insert into MDFE_NEW_MANUAL_DOCS (COD_CTE, ORDEM, TIPO, CHAVE, MUNICIPIO, "
                                       "INI_IBGE, VALOR_NF, PESO_NF) values (%1, %2, '%3', '%4', 3304557, %5, 100, 10)");
    b.executa(doc.arg(codigo).arg(1).arg(QStringLiteral("nfe"), kNFe1).arg(3550308));
    b.executa(doc.arg(codigo).arg(2).arg(QStringLiteral("XYZ"), kNFe2).arg(3550308));
    // IBGE codes begin with the state's number: 3106200 is in 31 (MG), while the manifest starts
    // in SP (35). The type is a known one, so kNFe2, skipped under XYZ in the row above, has a row
    // that counts.
    b.executa(doc.arg(codigo).arg(3).arg(QStringLiteral("NFE"), kNFe2).arg(3106200));
    // Leaves ten keys per manifest in each detail table: manifest 3 uses 30 and 31 for its tolls,
    // manifest 4 uses 40 and 41.
    const int k = codigo * 10;
    b.executa(QStringLiteral("insert into MDFE_CONDUTORES (CODIGO, COD_MDFE, NOME_COND, CPF_COND) "
                             "values (%1, %2, 'JOAO DA SILVA', '11144477735')").arg(k).arg(codigo));
    b.executa(QStringLiteral("insert into MDFE_SEGURO (CODIGO, COD_MDFE, RESPONSAVEL, CNPJ_RESPONSAVEL, SEGURADORA, "
                             "CNPJ_SEGURADORA, NUM_APOLICE, NUM_AVERBACAO) values (%1, %2, '1', '11222333000181', "
                             "'SEGURADORA X', '98765432000198', 'AP123', 'AV456')").arg(k).arg(codigo));
    b.executa(QStringLiteral("insert into MDFE_VALE_PEDAGIO (CODIGO, COD_MDFE, CNPJ_FORNE, CNPJ_RESPONSAVEL, "
                             "NUM_COMPROVANTE, VALOR, TPVALEPED, CATEGCOMBVEIC) values (%1, %2, '45678912000155', "
                             "'11222333000181', '123', 35.50, '01', '02')").arg(k).arg(codigo));
    b.executa(QStringLiteral("insert into MDFE_VALE_PEDAGIO (CODIGO, COD_MDFE, CNPJ_FORNE, CNPJ_RESPONSAVEL, "
                             "NUM_COMPROVANTE, VALOR, TPVALEPED, CATEGCOMBVEIC) values (%1, %2, '45678912000155', "
                             "'11222333000181', '124', 12.00, '01', '04')").arg(k + 1).arg(codigo));
    // Cash with the payment institution filled: neither instalments nor bank, agency or PIX.
    b.executa(QStringLiteral("insert into MDFE_NEW_INF_PAG (INFPG_COD, COD_MDFE, INFPG_XNOME, INFPG_CNPJ, "
                             "INFPG_VCONTRATO, INFPG_INDPAG, INFPG_CODBANCO, INFPG_CODAGENCIA, INFPG_CNPJIPEF, "
                             "INFPG_PIX) values (%1, %2, 'CONTRATANTE SA', '12345678000195', 1500.00, '0', '001', "
                             "'1234', '45678912000155', 'pix@contratante')").arg(k).arg(codigo));
    // Hangs from the payment (INFPG_COD = k), not from the manifest's code. The 1500.00 equals the
    // contract value and the instalment; keep the three equal.
    b.executa(QStringLiteral("insert into MDFE_NEW_COMP_PG_FRETE (CPGF_COD, INFPG_COD, CPGF_TPCOMP, CPGF_VCOMP, "
                             "CPGF_XCOMP) values (1, %1, '04', 1500.00, 'FRETE')").arg(k));
    // Both %1 markers take k, as the row's own key and as the link to the payment. The row exists
    // although the payment is cash, so that there is an instalment to leave out.
    b.executa(QStringLiteral("insert into MDFE_NEW_INF_PG_PRAZO (IPGP_COD, IPGP_INFPG_COD, IPGP_NPARCELA, IPGP_DVENC, "
                             "IPGP_VPARCELA) values (%1, %1, 1, current_date + 30, 1500.00)").arg(k));
    b.executa(QStringLiteral("insert into MDFE_LACRES (CODIGO, COD_MDFE, NUM_LACRE) values (%1, %2, 'L-1')")
                  .arg(k).arg(codigo));
}
