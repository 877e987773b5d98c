#!/usr/bin/env python3
"""Local FTP server for the updater's tests (pyftpdlib).

Listens on 127.0.0.1 at a free port chosen at start, serves the given folder as the root of one
account (user and password, read-only), reports file dates in UTC as FTP servers do, prints the
port on its first line and runs until its standard input closes. With --nome-estranho every
folder's listing also names that text, a name no file has (it may hold any character). With
--tamanho-falso NOME ANUNCIADO ENVIADO a file of that name is announced (SIZE) at one size and
sent at another: ENVIADO bytes, or without end when it is "sem-fim".
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pasta", required=True)
    p.add_argument("--usuario", required=True)
    p.add_argument("--senha", required=True)
    p.add_argument("--nome-estranho")
    p.add_argument("--tamanho-falso", nargs=3, action="append", default=[])
    a = p.parse_args()
    logging.basicConfig(level=logging.ERROR)
    autorizador = DummyAuthorizer()
    autorizador.add_user(a.usuario, a.senha, a.pasta, perm="elr")
    FTPHandler.authorizer = autorizador
    FTPHandler.use_gmt_times = True
    FTPHandler.permit_foreign_addresses = False
    estranho = a.nome_estranho.encode().decode("unicode_escape") if a.nome_estranho else None
    falsos = {nome: (int(anunciado), None if enviado == "sem-fim" else int(enviado))
              for nome, anunciado, enviado in a.tamanho_falso}

    class Conteudo:
        """What the server sends of a file with a false size."""

        def __init__(self, nome, enviar):
            self.name = nome
            self.falta = enviar
            self.closed = False

        def read(self, n):
            if self.falta is None:
                return b"x" * n
            n = min(n, self.falta)
            self.falta -= n
            return b"x" * n

        def close(self):
            self.closed = True

    class Sistema(AbstractedFS):
        def listdir(self, path):
            nomes = list(super().listdir(path))
            return nomes + [estranho] if estranho is not None else nomes

        def getsize(self, path):
            falso = falsos.get(os.path.basename(path))
            return falso[0] if falso else super().getsize(path)

        def open(self, filename, mode):
            falso = falsos.get(os.path.basename(filename))
            return Conteudo(filename, falso[1]) if falso and "r" in mode else super().open(filename, mode)

    FTPHandler.abstracted_fs = Sistema
    servidor = FTPServer(("127.0.0.1", 0), FTPHandler)
    print(servidor.address[1], flush=True)
    fim = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), fim.set()), daemon=True).start()
    while not fim.is_set():
        servidor.serve_forever(timeout=0.2, blocking=False)
    servidor.close_all()


if __name__ == "__main__":
    main()
