#pragma once
// The demo company made ready to issue manifests against sefaz-sim: its
// parameters (files under `pastaBase`, the test A1 from the store folder,
// homologation), a filled address and one own traction vehicle (code 1).

#include "data/sessao.h"
#include "tests/assinatura/certificadosteste.h"
#include "tests/support/bancoteste.h"

inline void PreparaEmpresaParaMDFe(BancoTeste& banco, const QString& pastaBase, const CertificadosTeste& c)
{
    qputenv("OBRANTEL_PASTA_CERTIFICADOS", c.pasta.toUtf8());
    iEmp = 1;
    sCNPJEmpresa = QStringLiteral("11.222.333/0001-81");
    sVersao = QStringLiteral("1.0.0");
    banco.executa(QStringLiteral("update PARAMETROS_CTE set PASTA_BASE = '%1', CERTIFICADO_SERIE = '1A2B3C', "
                                 "SENHA = '%2', MDFE_HAMBIENTE = 1, MDFE_SERIE = 1, MDFE_NUMERO = 40, "
                                 "RNTRC = '12345678', TP_EMISSAO = '0' where COD_EMP = 1")
                      .arg(pastaBase, c.senha));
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
