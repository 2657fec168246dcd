#!/usr/bin/env python3
"""An HTTPS server for tests: serves a folder over HTTPS on 127.0.0.1.

servidor_https.py RAIZ CERTIFICADO CLAVE [USUARIO:CONTRASEÑA]
Prints the port it listens on, then serves until killed. With an account, every request must
carry it (HTTP basic authentication) or gets 401. A file with a mark file "<name>.corte" beside
it is announced whole and cut off half-way, as a dropped connection leaves it.
"""
import base64
import functools
import http.server
import os
import ssl
import sys

raiz, certificado, clave = sys.argv[1:4]
cuenta = sys.argv[4] if len(sys.argv) > 4 else ""
esperada = "Basic " + base64.b64encode(cuenta.encode()).decode()


class Manejador(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def autorizado(self):
        if not cuenta or self.headers.get("Authorization") == esperada:
            return True
        self.send_response(401)
        self.send_header("WWW-Authenticate", 'Basic realm="Tavrin"')
        self.send_header("Content-Length", "0")
        self.end_headers()
        return False

    def do_GET(self):
        if not self.autorizado():
            return
        ruta = self.translate_path(self.path)
        if os.path.isfile(ruta) and os.path.exists(ruta + ".corte"):
            self.corta(ruta)
            return
        super().do_GET()

    def corta(self, ruta):
        with open(ruta, "rb") as f:
            datos = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        self.wfile.write(datos[: len(datos) // 2])
        self.wfile.flush()
        self.close_connection = True

    def do_HEAD(self):
        if self.autorizado():
            super().do_HEAD()


servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Manejador, directory=raiz))
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(certificado, clave)
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
print(servidor.server_address[1], flush=True)
servidor.serve_forever()
