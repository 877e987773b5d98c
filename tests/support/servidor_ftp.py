#!/usr/bin/env python3
"""Local FTP server for the updater's tests (pyftpdlib).

Listens on 127.0.0.1 at a free port chosen at start, serves the given folder as the root of one
account (user and password, read-only), reports file dates in UTC as FTP servers do, prints the
port on its first line and runs until its standard input closes. With --nome-estranho every
folder's listing also names that text, a name no file has (it may hold any character).
"""
import argparse
import logging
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
    a = p.parse_args()
    logging.basicConfig(level=logging.ERROR)
    autorizador = DummyAuthorizer()
    autorizador.add_user(a.usuario, a.senha, a.pasta, perm="elr")
    FTPHandler.authorizer = autorizador
    FTPHandler.use_gmt_times = True
    FTPHandler.permit_foreign_addresses = False
    if a.nome_estranho:
        estranho = a.nome_estranho.encode().decode("unicode_escape")

        class ComNomeEstranho(AbstractedFS):
            def listdir(self, path):
                return list(super().listdir(path)) + [estranho]

        FTPHandler.abstracted_fs = ComNomeEstranho
    servidor = FTPServer(("127.0.0.1", 0), FTPHandler)
    print(servidor.address[1], flush=True)
    fim = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), fim.set()), daemon=True).start()
    while not fim.is_set():
        servidor.serve_forever(timeout=0.2, blocking=False)
    servidor.close_all()


if __name__ == "__main__":
    main()
