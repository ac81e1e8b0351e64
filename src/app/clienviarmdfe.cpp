// obrantel-cli enviar-mdfe: a manifest stored in the database of
// "trelvandoso.ini" sent by the same workflow as the desktop program's
// "Enviar"; the messages meant for the clerk are printed instead of shown.

#include "app/cli.h"

#include "common/func.h"
#include "data/dataerror.h"
#include "data/dm.h"
#include "data/interfaceusuario.h"
#include "data/sessao.h"
#include "engine/mdfe/mdfeengine.h"
#include "engine/print/damdfeprinter.h"
#include "mdfe/dmfuncoesmdfe.h"

#include <QSqlQuery>

namespace {

// Messages and validation lists go to the streams as they come.
class InterfaceCli : public InterfaceUsuario
{
public:
    InterfaceCli(QTextStream& saida, QTextStream& erros)
        : m_saida(saida)
        , m_erros(erros)
    {
    }

    // Nobody is there to answer, so the result is always true. The type "ERRO" picks the error
    // stream and any other type the normal one; the title is dropped.
    bool mensagem(const QString& texto, const QString&, const QString& tipo, const QString& detalhes) override
    {
        QTextStream& s = tipo == u"ERRO" ? m_erros : m_saida;
        s << texto << "\n";
        if (!detalhes.isEmpty())
            s << detalhes << "\n";
        s.flush();
        return true;
    }
    void status(const QString&) override {}
    void fechaStatus() override {}
    void errosValidacao(const QString& alertas, const QString& erros, const QString& erroCompleto) override
    {
        // The complete text usually holds the others: each part once.
        QString escrito;
        // The complete text goes first so that the shorter lists can be found inside it. With
        // erroCompleto "A, B", erros "A" and alertas "C", the output is "A, B" and then "C".
        for (const QString& t : {erroCompleto, erros, alertas}) {
            if (t.trimmed().isEmpty() || escrito.contains(t.trimmed()))
                continue;
            m_erros << t.trimmed() << "\n";
            escrito += t.trimmed();
        }
        m_erros.flush();
    }

private:
    QTextStream& m_saida;
    QTextStream& m_erros;
};

// True for whole numbers from 1 up. valor is overwritten even on failure ("abc" leaves 0, "-3"
// leaves -3), so a caller must leave when this returns false.
bool inteiroPositivo(const QString& texto, int& valor)
{
    bool ok = false;
    valor = texto.toInt(&ok);
    return ok && valor > 0;
}

} // namespace

int executaEnviarMDFe(const ArgumentosCli& a, QTextStream& saida, QTextStream& erros)
{
    int codigo = 0;
    int empresa = 1;
    if (!inteiroPositivo(a.valor(QStringLiteral("--codigo")), codigo))
        return UsoIncorreto(erros, QStringLiteral("--codigo deve ser o código (número) do MDF-e."));
    // Without the option the company stays 1; an option that is present but not a positive number
    // is refused instead of falling back to 1.
    if (a.tem(QStringLiteral("--empresa")) && !inteiroPositivo(a.valor(QStringLiteral("--empresa")), empresa))
        return UsoIncorreto(erros, QStringLiteral("--empresa deve ser o código (número) da empresa."));

    TDM dm;
    try {
        dm.abreConexoes();
        QSqlQuery q(dm.Conec());
        q.prepare(QStringLiteral("select CNPJ_EMP from EMPRESA where COD_EMP = ?"));
        q.addBindValue(empresa);
        if (!q.exec() || !q.next())
            return Recusado(erros, QStringLiteral("Empresa %1 não cadastrada no banco de %2.").arg(empresa).arg(TDM::ArquivoIni));
        sCNPJEmpresa = q.value(0).toString();
    } catch (const DataError& e) {
        return Recusado(erros, QStringLiteral("Erro ao conectar na base de dados: %1").arg(e.mensagem()));
    }
    // iEmp and sCNPJEmpresa are set outside this function's scope, so they must hold the chosen
    // company before EnviaMDFe runs below.
    iEmp = empresa;
    if (sVersao.isEmpty())
        sVersao = Func::VersaoPrograma();
    if (UsuarioStr.isEmpty())
        UsuarioStr = QStringLiteral("obrantel-cli");

    // Where the simulator or another service table is, when asked.
    auto& conf = dm.MDFe().Configuracoes();
    // Each option replaces one setting before TDMFuncoesMDFe is built; an absent option leaves
    // what dm already holds.
    if (a.tem(QStringLiteral("--servicos")))
        conf.Arquivos().setIniServicos(a.valor(QStringLiteral("--servicos")));
    if (a.tem(QStringLiteral("--ca")))
        conf.WebServices().setArquivoCA(a.valor(QStringLiteral("--ca")));
    if (a.tem(QStringLiteral("--schemas")))
        conf.Arquivos().setPathSchemas(a.valor(QStringLiteral("--schemas")));

    InterfaceCli ui(saida, erros);
    defineInterfaceUsuario(&ui);
    // Clears the registered pointer on every way out, exceptions included. Locals die in reverse
    // order: funcoes first, still with an interface, then this guard, then ui, so the pointer
    // never outlives its object.
    struct Restaura {
        ~Restaura() { defineInterfaceUsuario(nullptr); }
    } restaura;
    TDMFuncoesMDFe funcoes(dm);
    funcoes.imprimir = false;
    const bool autorizado = funcoes.EnviaMDFe(codigo);
    // These fields are printed whenever they are filled, also after a refusal, so the caller still
    // learns the key and cStat; the exit code depends on autorizado alone.
    if (!funcoes.chave.isEmpty())
        saida << "Chave: " << funcoes.chave << "\n";
    if (!funcoes.protocolo.isEmpty())
        saida << "Protocolo: " << funcoes.protocolo << "\n";
    if (funcoes.status != 0)
        saida << "cStat: " << funcoes.status << "\n";
    if (!funcoes.arquivoPDF.isEmpty())
        saida << "DAMDFE: " << funcoes.arquivoPDF << "\n";
    saida.flush();
    return autorizado ? SaidaOk : SaidaRecusada;
}
