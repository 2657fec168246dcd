#!/usr/bin/python3
"""Local stand-in of the stamping provider's SOAP service for the e-invoicing tests.

Listens with HTTPS on 127.0.0.1 on a free port, with a self-signed certificate made at
start (servidor.pem in the folder, which the test hands to the client as its CA), prints
the port on the first line of its output and runs until its standard input is closed.

What it answers is read from modo.json in the folder at every request, so a test sets the
case before each call:
  {"modo": "timbra", "uuid": "..."}      -1|<the XML received with a TFD 1.1 added>
      with "cambia": {"Total": "1.00"}   ... after changing those attributes of the Comprobante
      with "sellocfd": "..."             ... whose SelloCFD is that text, not the voucher's seal
      with "reemplaza": [[patron, texto]] ... after replacing the first match of each pattern
      with "timbres": 2                  ... with that many stamps in the complement
  {"modo": "sintimbre"}                  -1|<the XML received, unchanged>
  {"modo": "resultado", "texto": "..."}  the result text as given (codes, no "|", empty)
  {"modo": "html"}                       HTTP 200 with an HTML page
  {"modo": "falla", "texto": "..."}      HTTP 500 with a SOAP fault whose faultstring is the text
  {"modo": "cuelga", "segundos": n}      nothing for n seconds, then a stamp
Every request is kept as NNN.json: path, headers that matter and the parsed fields.
"""

import argparse
import html
import json
import os
import re
import ssl
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/"
SERVICIO_NS = "http://tempuri.org/"
TFD_NS = "http://www.sat.gob.mx/TimbreFiscalDigital"
TFD_ESQUEMA = "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"


def genera_certificado(carpeta):
    cert = os.path.join(carpeta, "servidor.pem")
    llave = os.path.join(carpeta, "servidor.key")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
         "-keyout", llave, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexto.load_cert_chain(cert, llave)
    return contexto


def cambia(xml, atributos):
    """The voucher with those attributes of its Comprobante element given other values."""
    inicio = xml.index("<cfdi:Comprobante")
    fin = xml.index(">", inicio)
    raiz = xml[inicio:fin]
    for atributo, valor in atributos.items():
        raiz = re.sub(r'(\s%s=")[^"]*(")' % re.escape(atributo), lambda m: m.group(1) + valor + m.group(2), raiz,
                      count=1)
    return xml[:inicio] + raiz + xml[fin:]


def reemplaza(xml, cambios):
    """The voucher with the first match of each regular expression replaced (\\g<1> names a group)."""
    for patron, texto in cambios:
        xml = re.sub(patron, texto, xml, count=1)
    return xml


def timbra(xml, uuid, sello_cfd=None, timbres=1):
    """The received voucher with a digital tax stamp 1.1 in its complement, its bytes otherwise kept."""
    sello = re.search(r'\sSello="([^"]*)"', xml)
    timbre = (
        '<tfd:TimbreFiscalDigital xmlns:tfd="%s" xsi:schemaLocation="%s %s" Version="1.1" UUID="%s" '
        'FechaTimbrado="2024-03-05T18:04:10" RfcProvCertif="SPR190613I52" SelloCFD="%s" '
        'NoCertificadoSAT="30001000000500003456" SelloSAT="U2VsbG9EZWxTQVRkZVBydWViYQ=="/>'
        % (TFD_NS, TFD_NS, TFD_ESQUEMA, uuid, sello_cfd if sello_cfd is not None else (sello.group(1) if sello else "")))
    timbre *= timbres
    if "</cfdi:Complemento>" in xml:
        return xml.replace("</cfdi:Complemento>", timbre + "</cfdi:Complemento>", 1)
    return xml.replace("</cfdi:Comprobante>", "<cfdi:Complemento>" + timbre + "</cfdi:Complemento></cfdi:Comprobante>", 1)


def sobre(cuerpo):
    return ('<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="%s"><s:Body>%s</s:Body></s:Envelope>'
            % (SOAP_NS, cuerpo)).encode("utf-8")


class Manejador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, formato, *args):
        pass

    def do_GET(self):
        self.responde(405, "text/plain", b"solo POST")

    def do_POST(self):
        largo = int(self.headers.get("Content-Length", "0"))
        crudo = self.rfile.read(largo)
        registro = {
            "ruta": self.path,
            "soapaction": self.headers.get("SOAPAction"),
            "content_type": self.headers.get("Content-Type"),
            "cuerpo": crudo.decode("utf-8", "replace"),
        }
        campos = {}
        try:
            raiz = ET.fromstring(crudo)
            registro["raiz"] = raiz.tag
            operacion = raiz.find("{%s}Body/{%s}Timbre33_OR" % (SOAP_NS, SERVICIO_NS))
            if operacion is not None:
                registro["hijos"] = [h.tag for h in operacion]
                for hijo in operacion:
                    campos[hijo.tag.split("}")[-1]] = hijo.text or ""
        except ET.ParseError as e:
            registro["error"] = str(e)
        registro["campos"] = campos
        self.server.guarda(registro)

        modo = self.server.modo()
        caso = modo.get("modo", "timbra")
        xml = campos.get("XML", "")
        if caso == "cuelga":
            time.sleep(float(modo.get("segundos", 30)))
            caso = "timbra"
        if caso == "html":
            self.responde(200, "text/html; charset=utf-8",
                          b"<html><head><title>Mantenimiento</title></head><body><p>Servicio en mantenimiento</p></body></html>")
            return
        if caso == "falla":
            falla = ('<s:Fault><faultcode>s:Server</faultcode><faultstring xml:lang="es-MX">%s</faultstring></s:Fault>'
                     % html.escape(modo.get("texto", "")))
            self.responde(500, "text/xml; charset=utf-8", sobre(falla))
            return
        if caso == "timbra":
            resultado = "-1|" + timbra(reemplaza(cambia(xml, modo.get("cambia", {})), modo.get("reemplaza", [])),
                                       modo.get("uuid", "6A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), modo.get("sellocfd"),
                                       int(modo.get("timbres", 1)))
        elif caso == "sintimbre":
            resultado = "-1|" + xml
        else:
            resultado = modo.get("texto", "")
        respuesta = ('<Timbre33_ORResponse xmlns="%s"><Timbre33_ORResult>%s</Timbre33_ORResult></Timbre33_ORResponse>'
                     % (SERVICIO_NS, html.escape(resultado, quote=False)))
        self.responde(200, "text/xml; charset=utf-8", sobre(respuesta))

    def responde(self, estado, tipo, cuerpo):
        try:
            self.send_response(estado)
            self.send_header("Content-Type", tipo)
            self.send_header("Content-Length", str(len(cuerpo)))
            self.end_headers()
            self.wfile.write(cuerpo)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Servidor(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, carpeta, contexto):
        super().__init__(("127.0.0.1", 0), Manejador)
        self.carpeta = carpeta
        self.socket = contexto.wrap_socket(self.socket, server_side=True)
        self.cerrojo = threading.Lock()
        self.cuenta = 0

    def handle_error(self, request, client_address):
        pass

    def modo(self):
        try:
            with open(os.path.join(self.carpeta, "modo.json"), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def guarda(self, registro):
        with self.cerrojo:
            self.cuenta += 1
            ruta = os.path.join(self.carpeta, "%03d.json" % self.cuenta)
            with open(ruta + ".tmp", "w", encoding="utf-8") as f:
                json.dump(registro, f, ensure_ascii=False)
            os.replace(ruta + ".tmp", ruta)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--carpeta", required=True)
    args = parser.parse_args()
    servidor = Servidor(args.carpeta, genera_certificado(args.carpeta))
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    print(servidor.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
