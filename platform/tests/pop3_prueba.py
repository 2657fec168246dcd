#!/usr/bin/python3
"""Local POP3 peer for the mail tests.

Serves the messages kept in a folder as NNN.eml (the files smtp_prueba.py writes, or any
a test puts there), in name order. Listens on 127.0.0.1 on a free port, prints that port
on the first line of its output and keeps running until its standard input is closed.
A message deleted in a session is removed from the folder when that session QUITs, as
POP3 has it. With --stls the server offers STLS with a self-signed certificate for the
name given; with --pop3s it speaks TLS from the start.
"""

import argparse
import os
import socket
import socketserver
import ssl
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smtp_prueba import genera_certificado  # noqa: E402


class Sesion(socketserver.StreamRequestHandler):
    def responde(self, texto):
        self.wfile.write(texto.encode("latin-1") + b"\r\n")
        self.wfile.flush()

    def mensajes(self):
        nombres = sorted(n for n in os.listdir(self.server.carpeta) if n.endswith(".eml"))
        return [os.path.join(self.server.carpeta, n) for n in nombres]

    def contenido(self, ruta):
        with open(ruta, "rb") as f:
            datos = f.read()
        lineas = datos.replace(b"\r\n", b"\n").split(b"\n")
        if lineas and lineas[-1] == b"":
            lineas.pop()
        return [b"." + l if l.startswith(b".") else l for l in lineas]

    def handle(self):
        a = self.server.opciones
        usuario = None
        entrado = False
        lista = []
        borrados = set()
        self.responde("+OK listo")
        while True:
            linea = self.rfile.readline()
            if not linea:
                return
            partes = linea.decode("latin-1").strip().split(" ")
            orden = partes[0].upper()
            args = partes[1:]
            if orden == "CAPA":
                self.wfile.write(b"+OK\r\nUSER\r\nTOP\r\nUIDL\r\n")
                if self.server.contexto_stls and not isinstance(self.connection, ssl.SSLSocket):
                    self.wfile.write(b"STLS\r\n")
                self.wfile.write(b".\r\n")
                self.wfile.flush()
            elif orden == "STLS" and self.server.contexto_stls:
                self.responde("+OK comienza TLS")
                self.connection = self.server.contexto_stls.wrap_socket(self.connection, server_side=True)
                self.rfile = self.connection.makefile("rb")
                self.wfile = self.connection.makefile("wb")
            elif orden == "USER" and args:
                usuario = " ".join(args)
                self.responde("+OK")
            elif orden == "PASS":
                if usuario == a.usuario and " ".join(args) == a.contrasena:
                    entrado = True
                    lista = self.mensajes()
                    self.responde("+OK entrado")
                else:
                    self.responde("-ERR cuenta o contraseña incorrecta")
            elif orden == "QUIT":
                for n in borrados:
                    for ruta in (lista[n - 1], lista[n - 1][:-4] + ".json"):
                        if os.path.exists(ruta):
                            os.remove(ruta)
                self.responde("+OK adios")
                return
            elif not entrado:
                self.responde("-ERR primero entre")
            elif orden == "STAT":
                vivos = [r for i, r in enumerate(lista, 1) if i not in borrados]
                self.responde("+OK %d %d" % (len(vivos), sum(os.path.getsize(r) for r in vivos)))
            elif orden in ("LIST", "UIDL") and not args:
                self.wfile.write(b"+OK\r\n")
                for i, r in enumerate(lista, 1):
                    if i not in borrados:
                        valor = os.path.getsize(r) if orden == "LIST" else os.path.basename(r)
                        self.wfile.write(("%d %s\r\n" % (i, valor)).encode())
                self.wfile.write(b".\r\n")
                self.wfile.flush()
            elif orden in ("RETR", "TOP", "DELE", "LIST") and args:
                try:
                    n = int(args[0])
                    ruta = lista[n - 1]
                    if n < 1 or n in borrados:
                        raise IndexError
                except (ValueError, IndexError):
                    self.responde("-ERR no existe ese mensaje")
                    continue
                if orden == "DELE":
                    borrados.add(n)
                    self.responde("+OK borrado")
                elif orden == "LIST":
                    self.responde("+OK %d %d" % (n, os.path.getsize(ruta)))
                else:
                    lineas = self.contenido(ruta)
                    if orden == "TOP":
                        cuerpo = int(args[1]) if len(args) > 1 else 0
                        fin = lineas.index(b"") if b"" in lineas else len(lineas)
                        lineas = lineas[:fin + 1 + cuerpo]
                    self.wfile.write(b"+OK\r\n" + b"".join(l + b"\r\n" for l in lineas) + b".\r\n")
                    self.wfile.flush()
            elif orden == "NOOP":
                self.responde("+OK")
            elif orden == "RSET":
                borrados.clear()
                self.responde("+OK")
            else:
                self.responde("-ERR orden desconocida")


class Servidor(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--carpeta", required=True)
    p.add_argument("--usuario", required=True)
    p.add_argument("--contrasena", required=True)
    p.add_argument("--stls", metavar="NOMBRE")
    p.add_argument("--pop3s", metavar="NOMBRE")
    a = p.parse_args()

    servidor = Servidor(("127.0.0.1", 0), Sesion)
    servidor.carpeta = a.carpeta
    servidor.opciones = a
    servidor.contexto_stls = genera_certificado(a.carpeta, a.stls, "pop3") if a.stls else None
    if a.pop3s:
        servidor.socket = genera_certificado(a.carpeta, a.pop3s, "pop3").wrap_socket(servidor.socket, server_side=True)
    print(servidor.server_address[1], flush=True)
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    sys.stdin.read()
    servidor.shutdown()


if __name__ == "__main__":
    main()
