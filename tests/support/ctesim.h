#pragma once
// A sefaz-sim started for a CT-e test, with its own certificates, and the
// engine set up to talk to it in a given layout.

#include "tests/support/ambientesim.h"
#include "tests/engine/ctefixtures.h"
#include "tests/support/pastasteste.h"

#include "engine/cte/cteengine.h"

struct CTeSim : AmbienteSim {

    // State SP, the simulator's service table, the layout's schemas, the A1
    // certificate; documents filed under the temporary folder.
    void Preparar(TCTeEngine& motor, TVersaoCTe versao) const
    {
        auto& conf = motor.Configuracoes();
        conf.Geral().setSSLLib(libWinCrypt);
        conf.Geral().setVersaoDF(versao);
        conf.Geral().setSalvar(false);
        conf.Arquivos().setIniServicos(sim.Arquivo(QStringLiteral("CTeServicos.ini")));
        conf.Arquivos().setPathSchemas(PastasTeste::Schemas()
                                       + (versao == ve400 ? QStringLiteral("/SchemasCTe400")
                                                          : QStringLiteral("/SchemasCTe")));
        conf.Arquivos().setPathSalvar(dir.filePath(QStringLiteral("docs")));
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.WebServices().setArquivoCA(sim.caServidor());
        conf.WebServices().setIntervaloTentativas(0);
        conf.Certificados().setArquivoPFX(c.a1);
        conf.Certificados().setSenha(c.senha);
    }

    // The engine set up for the CT-e OS, with the full fixture listed (it is
    // issued in PR).
    static Conhecimento& AdicionarCTeOS(TCTeEngine& motor, TVersaoCTe versao)
    {
        motor.Configuracoes().Geral().setModeloDF(moCTeOS);
        motor.Configuracoes().WebServices().setUF(QStringLiteral("PR"));
        Conhecimento& item = motor.Conhecimentos().Add();
        item.CTe() = CTeFixtures::CTeOSCompleto(versao);
        return item;
    }
};
