#!/usr/bin/env python3
"""Local SMTP server over implicit TLS for the tests (aiosmtpd).

Listens on 127.0.0.1 at a free port, accepts one account (user and password), keeps every
message it receives as NNN.eml (the bytes as sent) and NNN.env (sender, then recipients) in the
given folder, prints the port on its first line and runs until its standard input closes.
"""
import argparse
import os
import socket
import ssl
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Guarda:
    def __init__(self, pasta):
        self.pasta = pasta
        self.n = 0

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        base = os.path.join(self.pasta, "%03d" % self.n)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w", encoding="utf-8") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        return "250 OK"


def autenticador(usuario, senha):
    def autentica(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == usuario
                and auth_data.password.decode() == senha):
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)
    return autentica


def porta_livre():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    porta = s.getsockname()[1]
    s.close()
    return porta


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--usuario", required=True)
    p.add_argument("--senha", required=True)
    p.add_argument("--pasta", required=True)
    a = p.parse_args()
    contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    contexto.load_cert_chain(a.cert, a.key)
    porta = porta_livre()
    # The whole connection is TLS from its first byte (implicit TLS), which aiosmtpd's own
    # STARTTLS check does not see: AUTH is offered on it as is.
    warnings.simplefilter("ignore")
    controle = Controller(Guarda(a.pasta), hostname="127.0.0.1", port=porta, ssl_context=contexto,
                          authenticator=autenticador(a.usuario, a.senha), auth_required=True,
                          auth_require_tls=False)
    controle.start()
    print(porta, flush=True)
    fim = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), fim.set()), daemon=True).start()
    fim.wait()
    controle.stop()


if __name__ == "__main__":
    main()
