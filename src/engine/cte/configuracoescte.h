#pragma once
// Settings of the CT-e engine: the CT-e general group (model and layout
// version), the CT-e file group with its document, voiding and event folders.

#include "engine/common/configuracoes.h"
#include "engine/cte/ctexmlwriter.h"
#include "engine/cte/pcnconversao.h"

class TGeralConfCTe : public TGeralConf
{
public:
    using TGeralConf::TGeralConf;

    TModeloCTe ModeloDF() const { return m_modeloDF; }
    void setModeloDF(TModeloCTe valor) { m_modeloDF = valor; }
    // 57 for moCTe and moCTeSimp, 64 for moGTVe, 67 for moCTeOS.
    int ModeloDFCodigo() const { return CTeConversao::ModeloParaCodigo(m_modeloDF); }
    TVersaoCTe VersaoDF() const { return m_versaoDF; }
    void setVersaoDF(TVersaoCTe valor) { m_versaoDF = valor; }
    // UTC offset of the layout's date-times: the computer's (default), the
    // issuer state's, or FusoHorario as given ("-03:00").
    TModoFusoHorario ModoFusoHorario() const { return m_modoFusoHorario; }
    void setModoFusoHorario(TModoFusoHorario valor) { m_modoFusoHorario = valor; }
    const QString& FusoHorario() const { return m_fusoHorario; }
    void setFusoHorario(const QString& valor) { m_fusoHorario = valor.trimmed(); }

private:
    TModeloCTe m_modeloDF = moCTe;
    TVersaoCTe m_versaoDF = ve400;
    TModoFusoHorario m_modoFusoHorario = fhSistema;
    QString m_fusoHorario = QStringLiteral("-03:00");
};

class TArquivosConfCTe : public TArquivosConf
{
public:
    using TArquivosConf::TArquivosConf;

    bool EmissaoPathCTe() const { return m_emissaoPathCTe; }
    void setEmissaoPathCTe(bool valor) { m_emissaoPathCTe = valor; }
    bool SalvarApenasCTeProcessados() const { return m_salvarApenasCTeProcessados; }
    void setSalvarApenasCTeProcessados(bool valor) { m_salvarApenasCTeProcessados = valor; }
    bool NormatizarMunicipios() const { return m_normatizarMunicipios; }
    void setNormatizarMunicipios(bool valor) { m_normatizarMunicipios = valor; }
    // Bases of the document and voiding folders; empty: PathSalvar.
    const QString& PathCTe() const { return m_pathCTe; }
    void setPathCTe(const QString& valor) { m_pathCTe = valor.trimmed(); }
    const QString& PathInu() const { return m_pathInu; }
    void setPathInu(const QString& valor) { m_pathInu = valor.trimmed(); }
    const QString& PathArquivoMunicipios() const { return m_pathArquivoMunicipios; }
    void setPathArquivoMunicipios(const QString& valor) { m_pathArquivoMunicipios = valor.trimmed(); }

    // Folder of documents of a model code (57 "CTe", 64 "GTVe", 67 "CTeOS",
    // any other the engine's model), created when missing.
    QString GetPathCTe(const QString& cnpj = {}, const QString& ie = {}, int modelo = 0, const QDate& data = {});
    // Folder of number voidings, created when missing.
    QString GetPathInu(const QString& cnpj = {}, const QString& ie = {}, const QDate& data = {});

private:
    bool m_emissaoPathCTe = false;
    bool m_salvarApenasCTeProcessados = false;
    bool m_normatizarMunicipios = false;
    QString m_pathCTe;
    QString m_pathInu;
    QString m_pathArquivoMunicipios;
};

class TConfiguracoesCTe : public TConfiguracoes
{
public:
    using TConfiguracoes::TConfiguracoes;

    TGeralConfCTe& Geral() { return static_cast<TGeralConfCTe&>(TConfiguracoes::Geral()); }
    const TGeralConfCTe& Geral() const { return static_cast<const TGeralConfCTe&>(TConfiguracoes::Geral()); }
    TArquivosConfCTe& Arquivos() { return static_cast<TArquivosConfCTe&>(TConfiguracoes::Arquivos()); }
    const TArquivosConfCTe& Arquivos() const
    {
        return static_cast<const TArquivosConfCTe&>(TConfiguracoes::Arquivos());
    }

    QString SecaoIni() const override { return QStringLiteral("CTe"); }
    QString RecursoServicos() const override { return QStringLiteral("CTeServicos"); }
    QString PacoteSchemas() const override;

protected:
    std::unique_ptr<TGeralConf> CreateGeralConf() override;
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};
