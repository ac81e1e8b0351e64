"""SMTP server for the e-mail tests: loopback only, STARTTLS required (or TLS
from the first byte with --implicito), AUTH LOGIN/PLAIN with one user. Each
message is saved as N.eml plus N.json (subject, from, to, bodies, attachments).
Writes the port to --arquivo-porta once listening."""

import argparse
import base64
import email
import email.policy
import json
import logging
import os
import socket
import ssl
import sys
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Guarda:
    def __init__(self, pasta):
        self.pasta = pasta
        self.n = 0

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        base = os.path.join(self.pasta, str(self.n))
        msg = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        resumo = {"de": envelope.mail_from, "para": envelope.rcpt_tos, "assunto": str(msg["Subject"]),
                  "cabecalhoDe": str(msg["From"]), "corpos": [], "anexos": []}
        for parte in msg.walk():
            if parte.is_multipart():
                continue
            if parte.get_filename():
                resumo["anexos"].append({"nome": parte.get_filename(), "tipo": parte.get_content_type(),
                                         "conteudo": base64.b64encode(parte.get_payload(decode=True)).decode()})
            else:
                resumo["corpos"].append({"tipo": parte.get_content_type(), "texto": parte.get_content()})
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            json.dump(resumo, f)
        os.replace(base + ".tmp", base + ".json")
        return "250 OK"


class Autenticador:
    def __init__(self, usuario, senha):
        self.usuario = usuario.encode()
        self.senha = senha.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == self.usuario and auth_data.password == self.senha
        return AuthResult(success=ok, handled=False)


class Controlador(Controller):
    def __init__(self, handler, contexto, implicito, autenticador, **kw):
        self.contexto = contexto
        self.implicito = implicito
        self.autenticador = autenticador
        super().__init__(handler, ssl_context=contexto if implicito else None, **kw)

    def factory(self):
        return SMTP(self.handler, tls_context=None if self.implicito else self.contexto,
                    require_starttls=not self.implicito, authenticator=self.autenticador,
                    auth_require_tls=True)


def main():
    # Refused handshakes and logins are what some tests expect: keep them quiet.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")
    a = argparse.ArgumentParser()
    a.add_argument("--pasta", required=True)
    a.add_argument("--certificado", required=True)
    a.add_argument("--chave", required=True)
    a.add_argument("--usuario", required=True)
    a.add_argument("--senha", required=True)
    a.add_argument("--implicito", action="store_true")
    a.add_argument("--arquivo-porta", required=True)
    o = a.parse_args()
    contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    contexto.load_cert_chain(o.certificado, o.chave)
    porta = porta_livre()
    c = Controlador(Guarda(o.pasta), contexto, o.implicito, Autenticador(o.usuario, o.senha),
                    hostname="127.0.0.1", port=porta)
    c.start()
    with open(o.arquivo_porta + ".tmp", "w") as f:
        f.write(str(porta))
    os.replace(o.arquivo_porta + ".tmp", o.arquivo_porta)
    try:
        # Ends with the test: stdin closes when the test process goes away.
        while sys.stdin.read(1):
            pass
    finally:
        c.stop()


if __name__ == "__main__":
    main()
