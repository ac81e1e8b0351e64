#pragma once
// The simulator's own test CA and its TLS server certificate, in the state
// folder: ca.pem / ca.key and servidor.pem / servidor.key (keys mode 0600).
// Made on the first start and reused afterwards; a server certificate that is
// missing, close to its end or not issued by the CA is made again.

#include <QString>

class EstadoSimulador;

bool GarantirCertificados(const EstadoSimulador& estado, QString& erro);
