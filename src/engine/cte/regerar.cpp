/*
 * Loads the CT-e documents of one file, generates each again and writes the joined text to a file
 * or to standard output. Arguments are parsed first, and a usage error stops the run before an
 * engine exists. The output is collected in memory and written after the last document succeeds,
 * so a refusal midway leaves no partial result.
 */
#include "engine/cte/regerar.h"

#include "engine/cte/cteengine.h"

#include <cstdio>

namespace {

constexpr int SaidaOk = 0;
constexpr int SaidaRecusada = 1;
constexpr int SaidaUsoIncorreto = 2;

int usoIncorreto(QTextStream& erros, const QString& motivo)
{
    erros << motivo << "\n" << usoRegerar() << "\n";
    erros.flush();
    return SaidaUsoIncorreto;
}

} // namespace

QString usoRegerar()
{
    return QStringLiteral("Uso: obrantel-cli regerar ENTRADA.xml [-o SAIDA.xml]");
}

int regeraCTe(const QString& entrada, const QString& saida, QTextStream& erros, QTextStream& saidaPadrao)
{
    // The argument parser accepts a command line without an input file, so that case is caught
    // here and ends with status 2.
    if (entrada.trimmed().isEmpty())
        return usoIncorreto(erros, QStringLiteral("Informe o arquivo XML de entrada."));

    TCTeEngine motor;
    // Rewrite what was read: no accent or space clean-up of the texts.
    motor.Configuracoes().Geral().setRetirarAcentos(false);
    motor.Configuracoes().Geral().setRetirarEspacos(false);
    try {
        TConhecimentos& lista = motor.Conhecimentos();
        lista.LoadFromFile(entrada, false);
        QString texto;
        for (int i = 0; i < lista.Count(); ++i) {
            Conhecimento& item = lista.Items(i);
            const bool assinado = item.CTe().signature.Preenchida();
            const QString xml = item.GerarXML();
            // Compares the state before generation with the text after it: a document that arrived
            // signed must still contain a signature element. Returning here skips the write below,
            // even for documents already generated.
            if (assinado && !xml.contains(QLatin1String("<Signature"))) {
                erros << QStringLiteral("CT-e %1: a assinatura não foi mantida; nada foi gravado.\n")
                             .arg(item.CTe().ide.nCT);
                erros.flush();
                return SaidaRecusada;
            }
            // Alerts are reported but do not refuse the document; the status can still be 0.
            if (!item.Alertas().isEmpty())
                erros << QStringLiteral("Avisos do CT-e %1:\n%2\n").arg(item.CTe().ide.nCT).arg(item.Alertas());
            // An XML text may hold one declaration, at its start, so only the first document keeps
            // it; each later one is added after a line break.
            texto += i == 0 ? xml : u'\n' + TDFeEngine::SemDeclaracao(xml);
        }
        if (saida.trimmed().isEmpty()) {
            saidaPadrao << texto << "\n";
            saidaPadrao.flush();
        } else {
            motor.Gravar(saida, texto);
        }
    } catch (const EngineError& e) {
        // Only EngineError is turned into status 1; an exception of another type passes on to the
        // caller.
        erros << e.mensagem() << "\n";
        erros.flush();
        return SaidaRecusada;
    }
    erros.flush();
    return SaidaOk;
}

int regeraCTe(const QString& entrada, const QString& saida, QTextStream& erros)
{
    QTextStream saidaPadrao(stdout);
    return regeraCTe(entrada, saida, erros, saidaPadrao);
}

QString lerArgumentosRegerar(const QStringList& argumentos, QString& entrada, QString& saida)
{
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos.at(i);
        if (a == QLatin1String("-o")) {
            // Refuses -o as the last argument and a second -o once an output is set. Both output
            // strings must be empty on entry for these checks to work.
            if (i + 1 >= argumentos.size() || !saida.isEmpty())
                return QStringLiteral("Informe um único arquivo de saída depois de -o.");
            // The increment consumes the file name, so for "a.xml -o b.xml" the loop does not take
            // b.xml for a second input.
            saida = argumentos.at(++i);
        } else if (a.startsWith(u'-')) {
            return QStringLiteral("Opção desconhecida: %1").arg(a);
        } else if (entrada.isEmpty()) {
            entrada = a;
        } else {
            return QStringLiteral("Informe um único arquivo de entrada.");
        }
    }
    return {};
}

int executaRegerar(const QStringList& argumentos, QTextStream& saidaPadrao, QTextStream& erros)
{
    QString entrada;
    QString saida;
    const QString problema = lerArgumentosRegerar(argumentos, entrada, saida);
    if (!problema.isEmpty())
        return usoIncorreto(erros, problema);
    return regeraCTe(entrada, saida, erros, saidaPadrao);
}
