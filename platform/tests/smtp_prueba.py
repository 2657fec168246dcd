#!/usr/bin/python3
"""Local SMTP peer for the mail tests.

Listens on 127.0.0.1 on a free port, prints that port on the first line of its output
and keeps running until its standard input is closed. Every message it accepts is kept
in the folder as NNN.eml (the bytes as received) and NNN.json (envelope, decoded
headers, text body and attachments, the binary parts in base64), so that a test can
compare what arrived without parsing MIME itself.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import socket
import ssl
import subprocess
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def genera_certificado(carpeta, nombre, base="servidor"):
    """A self-signed certificate for `nombre`, which the test hands to the client as its CA."""
    cert = os.path.join(carpeta, base + ".pem")
    llave = os.path.join(carpeta, base + ".key")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=" + nombre, "-addext", "subjectAltName=DNS:" + nombre,
         "-keyout", llave, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    contexto.load_cert_chain(cert, llave)
    return contexto


def describe(crudo):
    mensaje = email.message_from_bytes(crudo, policy=email.policy.default)
    cuerpo = None
    adjuntos = []
    for parte in mensaje.walk():
        if parte.is_multipart():
            continue
        datos = parte.get_payload(decode=True) or b""
        if parte.get_filename() is None and parte.get_content_type() == "text/plain" and cuerpo is None:
            cuerpo = {
                "content_type": parte.get("Content-Type", ""),
                "charset": parte.get_content_charset(),
                "cte": parte.get("Content-Transfer-Encoding", ""),
                "b64": base64.b64encode(datos).decode("ascii"),
            }
        else:
            adjuntos.append({
                "filename": parte.get_filename(),
                "content_type": parte.get_content_type(),
                "disposition": parte.get_content_disposition(),
                "cte": parte.get("Content-Transfer-Encoding", ""),
                "b64": base64.b64encode(datos).decode("ascii"),
            })
    return {
        "from": str(mensaje.get("From", "")),
        "to": str(mensaje.get("To", "")),
        "cc": str(mensaje.get("Cc", "")),
        "subject": str(mensaje.get("Subject", "")),
        "date": str(mensaje.get("Date", "")),
        "message_id": str(mensaje.get("Message-ID", "")),
        "mime_version": str(mensaje.get("MIME-Version", "")),
        "body": cuerpo,
        "attachments": adjuntos,
    }


class Buzon:
    def __init__(self, carpeta):
        self.carpeta = carpeta
        self.cuenta = 0

    async def handle_DATA(self, server, session, envelope):
        self.cuenta += 1
        base = os.path.join(self.carpeta, "%03d" % self.cuenta)
        crudo = envelope.original_content
        with open(base + ".eml", "wb") as f:
            f.write(crudo)
        datos = describe(crudo)
        datos.update({
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "authenticated": bool(session.authenticated),
            "login": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None,
        })
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            json.dump(datos, f, ensure_ascii=False)
        os.replace(base + ".tmp", base + ".json")
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--carpeta", required=True)
    p.add_argument("--usuario")
    p.add_argument("--contrasena")
    p.add_argument("--starttls", metavar="NOMBRE", help="offer STARTTLS with a certificate for NOMBRE")
    p.add_argument("--smtps", metavar="NOMBRE", help="implicit TLS with a certificate for NOMBRE")
    a = p.parse_args()

    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)

    def autentica(server, session, envelope, mecanismo, datos):
        ok = (isinstance(datos, LoginPassword) and a.usuario is not None
              and datos.login.decode() == a.usuario and datos.password.decode() == a.contrasena)
        return AuthResult(success=ok, handled=False, auth_data=datos if ok else None)

    buzon = Buzon(a.carpeta)
    contexto_starttls = genera_certificado(a.carpeta, a.starttls) if a.starttls else None
    contexto_smtps = genera_certificado(a.carpeta, a.smtps) if a.smtps else None

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def fabrica():
        opciones = dict(hostname="prueba.local", tls_context=contexto_starttls, auth_require_tls=False,
                        loop=loop)
        if a.usuario is not None:
            opciones.update(authenticator=autentica, auth_required=True)
        return SMTP(buzon, **opciones)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    servidor = loop.run_until_complete(loop.create_server(fabrica, sock=sock, ssl=contexto_smtps))
    print(sock.getsockname()[1], flush=True)

    # The test owns this process: when it closes our input (or dies), we stop.
    def espera_fin():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=espera_fin, daemon=True).start()
    loop.run_forever()
    servidor.close()


if __name__ == "__main__":
    main()
