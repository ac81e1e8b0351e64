#pragma once
// The answer of a service-status query, the same for every document model.

#include "engine/common/dfewebservice.h"
#include "engine/common/respostadfe.h"

#include <QDateTime>
#include <QString>

struct DadosStatusServico : CabecalhoResposta {
    int TMed = 0;
    QDateTime dhRetorno;
    QString xObs;

    void LimparStatus() { *this = DadosStatusServico(); }
    // Reads the answer element `raiz`; raises std::runtime_error for a text
    // that is not XML (an empty one leaves the fields empty).
    void LerStatus(const QString& xml, const QString& raiz);
    // The log summary of the query.
    QString ResumoStatus() const;
    // Put before the message of an unexpected failure of the query.
    static QString ErroStatus()
    {
        return QStringLiteral("WebService Consulta Status serviço:\n- Inativo ou Inoperante tente novamente.");
    }
};

// The answer of the status service of every model.
struct RespostaStatusServico : RespostaServico, DadosStatusServico {
};
