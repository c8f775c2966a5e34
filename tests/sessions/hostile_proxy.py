"""A TLS proxy on 127.0.0.1 in front of the loopback library service that misbehaves on request, for sessions.
It has its own certificate authority (for SSL_CERT_FILE) and answers in one of these modes:
  "pass"        every request goes to the service and back, as it is;
  "wrong-name"  the handshake shows a certificate, of the same authority, for another name;
  "garbage"     every request is answered "200 OK" with bytes that are no SOAP answer;
  "too-deep"    every request is answered "200 OK" with an XML answer nested 100,000 elements deep;
  "short"       every request is answered "200 OK" announcing 4,000 bytes, sending 100 and closing;
  "filter"      every request goes to the service, but in an answer to "GetFilterXml" for a family of the mode's
                filter files the file is replaced by that family's (the families asked for are kept)."""

import base64
import gzip
import os
import re
import socket
import ssl
import subprocess
import threading


def _openssl(*arguments, cwd):
    subprocess.run(["openssl", *arguments], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _make_certificates(folder):
    """A certificate authority and two server certificates it signs: for localhost and for another name."""
    os.makedirs(folder, exist_ok=True)
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
             "-subj", "/CN=Hostile Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    for name, alt in (("localhost", "DNS:localhost,IP:127.0.0.1"), ("other", "DNS:other.example")):
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                 "-subj", "/CN=" + alt.split(",")[0][4:], cwd=folder)
        with open(os.path.join(folder, name + ".ext"), "w", encoding="ascii") as extensions:
            extensions.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" % alt)
        _openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext", cwd=folder)
    return os.path.join(folder, "ca.pem")


def _read_request(connection):
    """The bytes of one HTTP request (headers and a body of the announced length); None once the peer closed."""
    data = b""
    while b"\r\n\r\n" not in data:
        piece = connection.recv(65536)
        if not piece:
            return None
        data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == b"content-length":
            length = int(value.strip() or 0)
    while len(body) < length:
        piece = connection.recv(65536)
        if not piece:
            return None
        body += piece
        data += piece
    return data


def _answer(kind):
    if kind == "garbage":
        body = bytes((i * 37 + 11) % 256 for i in range(3000))
    elif kind == "too-deep":
        body = (b'<?xml version="1.0" encoding="UTF-8"?>' + b"<a>" * 100000 + b"x" + b"</a>" * 100000)
    else:
        body = (b'<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>')
    length = 4000 if kind == "short" else len(body)
    return (b"HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n\r\n" % length) + body


def _read_response(connection):
    """One HTTP response (head and body, its chunks joined and unpacked) as (head lines, body); None once the peer
    closed before it ended."""
    data = b""
    while b"\r\n\r\n" not in data:
        piece = connection.recv(65536)
        if not piece:
            return None
        data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    fields = {line.partition(b":")[0].strip().lower(): line.partition(b":")[2].strip() for line in lines[1:]}

    def more(count):
        nonlocal body
        while len(body) < count:
            piece = connection.recv(65536)
            if not piece:
                return False
            body += piece
        return True

    if fields.get(b"transfer-encoding", b"").lower() == b"chunked":
        joined = b""
        while True:
            while b"\r\n" not in body:
                if not more(len(body) + 1):
                    return None
            size_line, _, body = body.partition(b"\r\n")
            size = int(size_line.split(b";")[0], 16)
            if not more(size + 2):
                return None
            joined, body = joined + body[:size], body[size + 2:]
            if size == 0:
                break
        body = joined
    elif not more(int(fields.get(b"content-length", b"0") or 0)):
        return None
    if fields.get(b"content-encoding", b"").lower() in (b"gzip", b"x-gzip"):
        body = gzip.decompress(body)
    kept = [line for line in lines[1:] if line.partition(b":")[0].strip().lower()
            not in (b"transfer-encoding", b"content-length", b"content-encoding")]
    return [lines[0]] + kept, body


class HostileProxy:
    def __init__(self, folder, service_url, service_ca):
        self.ca = _make_certificates(folder)
        self.mode = "pass"
        self.requests = 0
        self.filter_files = {}
        self.filter_families = []
        self._lock = threading.Lock()
        host_port = service_url.split("//", 1)[1].rstrip("/")
        self._service = (host_port.rsplit(":", 1)[0], int(host_port.rsplit(":", 1)[1]))
        self._upstream = ssl.create_default_context(cafile=service_ca)
        self._contexts = {}
        for name in ("localhost", "other"):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
            self._contexts[name] = context
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.url = "https://localhost:%d" % self._listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def set_mode(self, mode, filter_files=None):
        """The mode from now on; for "filter", the file served for each family (a dictionary)."""
        with self._lock:
            self.mode = mode
            self.requests = 0
            self.filter_files = dict(filter_files or {})
            self.filter_families = []

    def families_asked(self):
        """The families whose filter file was asked for since the mode was set, in order."""
        with self._lock:
            return list(self.filter_families)

    def requests_seen(self):
        with self._lock:
            return self.requests

    def _accept(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, raw):
        with self._lock:
            handshake = self.mode
        context = self._contexts["other" if handshake == "wrong-name" else "localhost"]
        try:
            with context.wrap_socket(raw, server_side=True) as connection:
                # The mode holds per request: the program keeps its connections open from one request to the next.
                while True:
                    request = _read_request(connection)
                    if request is None:
                        return
                    with self._lock:
                        mode = self.mode
                        self.requests += 1
                    if mode in ("pass", "wrong-name"):
                        self._relay(connection, request)
                        return
                    if mode == "filter":
                        if not self._exchange(connection, request):
                            return
                        continue
                    connection.sendall(_answer(mode))
                    if mode == "short":
                        return
        except (OSError, ssl.SSLError):
            pass
        finally:
            raw.close()

    def _exchange(self, connection, request):
        """Serves one request through the service, an answer to "GetFilterXml" with the family's file of the mode in
        place of the service's; false once the service closed before it answered."""
        upstream = self._upstream.wrap_socket(socket.create_connection(self._service), server_hostname=self._service[0])
        try:
            upstream.sendall(request)
            answer = _read_response(upstream)
        finally:
            upstream.close()
        if answer is None:
            return False
        lines, body = answer
        if b"GetFilterXml" in request:
            found = re.search(rb"family>\s*(\d+)\s*<", request)
            family = int(found.group(1)) if found else None
            with self._lock:
                self.filter_families.append(family)
                replacement = self.filter_files.get(family)
            if replacement is not None:
                body = re.sub(rb"(<(?:[\w-]+:)?filterXml[^>]*>)[^<]*(</)",
                              lambda match: match.group(1) + base64.b64encode(replacement) + match.group(2), body)
        lines.append(b"Content-Length: %d" % len(body))
        connection.sendall(b"\r\n".join(lines) + b"\r\n\r\n" + body)
        return True

    def _relay(self, connection, request):
        upstream = self._upstream.wrap_socket(socket.create_connection(self._service), server_hostname=self._service[0])
        upstream.sendall(request)

        def pump(source, target):
            try:
                while True:
                    piece = source.recv(65536)
                    if not piece:
                        break
                    target.sendall(piece)
            except (OSError, ssl.SSLError):
                pass
            finally:
                for end in (source, target):
                    try:
                        end.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass

        back = threading.Thread(target=pump, args=(upstream, connection), daemon=True)
        back.start()
        pump(connection, upstream)
        back.join(30)
        upstream.close()
