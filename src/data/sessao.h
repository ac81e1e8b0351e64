#pragma once
// Session state: set by the login (user) and each company selection (company),
// read everywhere.

#include <QString>

inline int iCodUsu = 0;
inline QString UsuarioStr;
inline QString GrupoStr;
inline int iEmp = 0;
inline int iTipoEmp = 0;
inline QString sCNPJEmpresa;
inline QString sRazaoEmp;
inline QString sVersao;
inline QString RNTRC;
inline QString CIOT;
inline QString PathMensal;
