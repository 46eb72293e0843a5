#!/usr/bin/env python3
"""A web server of the tests' own, on loopback only, that misbehaves on demand.

It binds 127.0.0.1 on ephemeral ports: one plain-HTTP listener (plus more
with --listeners N), one HTTPS listener whose self-signed certificate is made
at start (trusted by nobody), and it reports a dead port (bound, then closed:
nothing listens there). The ports go out as one line of JSON, to --port-file
and to stdout:

  {"http": P, "https": P, "dead": P, "listeners": [P, ...], "pid": N}

"listeners" holds every plain-HTTP port, "http" first. It stops by itself
after --lifetime seconds, when the process --parent-pid goes away, when its
stdin reaches end of file (--watch-stdin), or on GET /_stop. (Started from
a Wine program, it gets /dev/null for stdin and stdout and is no child of
that program's Unix process: the Windows side passes its own Unix process
id as --parent-pid and reads the port file.)

The request path chooses what happens, so one server serves many tests at
once. Every response closes its connection. N, K, MS are decimal numbers;
<rest> is a path of any depth that the scenario then serves; a name at the
end is free, so that each test can keep its own counters.

  /file/N/<name>           N bytes; Range "bytes=a-b" gives 206 with
                           Content-Range "bytes a-b/N"; else 200 with
                           Content-Length. ?type=T sets Content-Type.
  /nolen/N/<name>          200 without Content-Length, N bytes, then close;
                           Range ignored.
  /norange/N/<name>        200 with Content-Length N, Range ignored; the body
                           is streamed (N may be huge; sending stops after
                           60 s) and the stats tell whether the client closed
                           before the end ("closed_early", "body_sent").
  /endless/<name>          200 without Content-Length, a body that never ends
                           (60 s at most), recorded as /norange is.
  /redirect/S/<rest>       status S (301, 302, 303, 307, 308, ...) with
                           Location "/<rest>" (the query kept), or the
                           Location given by ?to=URL (absolute, relative,
                           file:, ftp:, anything).
  /redirect-abs/S/<rest>   as /redirect, Location absolute:
                           "<scheme>://127.0.0.1:<this port>/<rest>".
  /chain/N/S/<rest>        N redirects of status S, then /<rest>.
  /loop/<name>             302 to itself, for ever.
  /status/S/<name>         status S with a small body; ?retry-after=V adds
                           "Retry-After: V".
  /retry-after/V/<name>    429 with "Retry-After: V".
  /fail/K/S/<rest>         the first K requests for this path (query
                           included) get status S (with ?retry-after=V,
                           "Retry-After: V"), later ones are served /<rest>.
  /hang/<name>             reads the request and never answers (until the
                           client goes or the server stops).
  /slow-headers/<name>     a 200's headers, one byte a second.
  /reset/<name>            reads the request, then resets the connection
                           (SO_LINGER 0: an RST, no FIN).
  /garbage/<name>          answers a line that is no HTTP status line.
  /need-referer/<rest>     403 without a Referer (or, with ?referer=R,
                           without exactly R); with it, serves /<rest>.
  /delay/MS/<rest>         waits MS milliseconds, then serves /<rest>.
  /page/<name>?type=T&body=B
                           200, Content-Type T, the body B (percent-decoded
                           bytes: a GBK page is %XX escapes).
  /files/<relpath>         the bytes of <relpath> under --root (the folder a
                           test fills), Range honoured as /file does;
                           ?type=T sets Content-Type.

Control paths, on every listener, never counted:

  /_stats/<prefix>  JSON of what was seen under the path <prefix> (segment
                    wise; "/_stats/" is everything):
                    {"count": requests whose path is exactly <prefix>,
                     "under": requests under <prefix>,
                     "max_active": most requests under <prefix> in progress
                                   at once (read, not yet answered or
                                   dropped),
                     "referer", "range", "user_agent": headers of the last
                                   request for exactly <prefix> ("" if none),
                     "closed_early": true when a streamed body of <prefix>
                                   was cut off by the client,
                     "body_sent": bytes of that body sent,
                     "tls_failures": TLS handshakes that failed, in all}
  /_stop            stops the server.

--delay-ms MS delays every answer (the speed figures' servers). --root DIR
is the folder of /files/. Only the standard library is used, plus the
`openssl` command to make the certificate.
"""

import argparse
import json
import os
import select
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

STREAM_SECONDS = 60  # the longest a streamed body or a slow answer goes on
READ_SECONDS = 30  # the longest a request may take to arrive
MAX_REQUEST = 65536


class Stats:
    """What the server saw, keyed by request path (without the query)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.count = {}  # path -> requests
        self.last = {}  # path -> (referer, range, user agent)
        self.active = {}  # prefix -> requests in progress
        self.max_active = {}  # prefix -> most in progress at once
        self.under = {}  # prefix -> requests
        self.stream = {}  # path -> (closed_early, body_sent)
        self.path_hits = {}  # path with query -> requests (for /fail/)
        self.tls_failures = 0

    @staticmethod
    def prefixes(path):
        parts = [p for p in path.split("/") if p]
        return ["/" + "/".join(parts[:i]) for i in range(len(parts) + 1)]

    def begin(self, path, full_path, headers):
        with self.lock:
            self.count[path] = self.count.get(path, 0) + 1
            self.path_hits[full_path] = self.path_hits.get(full_path, 0) + 1
            self.last[path] = (
                headers.get("referer", ""),
                headers.get("range", ""),
                headers.get("user-agent", ""),
            )
            for prefix in self.prefixes(path):
                self.under[prefix] = self.under.get(prefix, 0) + 1
                now = self.active.get(prefix, 0) + 1
                self.active[prefix] = now
                self.max_active[prefix] = max(self.max_active.get(prefix, 0), now)
            return self.path_hits[full_path]

    def end(self, path):
        with self.lock:
            for prefix in self.prefixes(path):
                self.active[prefix] -= 1

    def streamed(self, path, closed_early, sent):
        with self.lock:
            self.stream[path] = (closed_early, sent)

    def tls_failed(self):
        with self.lock:
            self.tls_failures += 1

    def report(self, prefix):
        key = self.prefixes(prefix)[-1]
        with self.lock:
            referer, range_, agent = self.last.get(key, ("", "", ""))
            closed_early, sent = self.stream.get(key, (False, 0))
            return {
                "count": self.count.get(key, 0),
                "under": self.under.get(key, 0),
                "max_active": self.max_active.get(key, 0),
                "referer": referer,
                "range": range_,
                "user_agent": agent,
                "closed_early": closed_early,
                "body_sent": sent,
                "tls_failures": self.tls_failures,
            }


class Server:
    def __init__(self, args):
        self.args = args
        self.stats = Stats()
        self.stopping = threading.Event()
        self.started = time.monotonic()

    def time_left(self):
        return self.args.lifetime - (time.monotonic() - self.started)

    def sleep(self, seconds):
        """Sleeps, but not past the server's stop."""
        self.stopping.wait(max(0.0, seconds))
        return not self.stopping.is_set()

    # ---- a connection

    def handle(self, conn, port, secure, tls_context):
        path = None
        try:
            conn.settimeout(READ_SECONDS)
            if secure:
                try:
                    conn = tls_context.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError):
                    self.stats.tls_failed()
                    return
            request = self.read_request(conn)
            if request is None:
                return
            method, target, headers = request
            parsed = urllib.parse.urlsplit(target)
            path = urllib.parse.unquote(parsed.path) or "/"
            query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
            if path.startswith("/_stats"):
                body = json.dumps(self.stats.report(path[len("/_stats"):] or "/"))
                self.send(conn, 200, {"Content-Type": "application/json"}, body.encode())
                return
            if path == "/_stop":
                self.send(conn, 200, {}, b"stopping\n")
                self.stopping.set()
                return
            full_path = parsed.path + ("?" + parsed.query if parsed.query else "")
            hits = self.stats.begin(path, full_path, headers)
            try:
                if self.args.delay_ms and not self.sleep(self.args.delay_ms / 1000.0):
                    return
                context = {
                    "conn": conn,
                    "port": port,
                    "secure": secure,
                    "query": query,
                    "raw_query": parsed.query,
                    "headers": headers,
                    "path": path,
                    "hits": hits,
                }
                self.serve(path, context)
            finally:
                self.stats.end(path)
        except (OSError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def read_request(self, conn):
        data = b""
        deadline = time.monotonic() + READ_SECONDS
        while b"\r\n\r\n" not in data:
            if len(data) > MAX_REQUEST or time.monotonic() > deadline:
                return None
            chunk = conn.recv(4096)
            if not chunk:
                return None
            data += chunk
        head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
        lines = head.split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) != 3:
            return None
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return parts[0], parts[1], headers

    def send(self, conn, status, headers, body, length=True):
        lines = ["HTTP/1.1 %d %s" % (status, REASONS.get(status, "Status"))]
        if length:
            lines.append("Content-Length: %d" % len(body))
        lines.append("Connection: close")
        for name, value in headers.items():
            lines.append("%s: %s" % (name, value))
        conn.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body)

    # ---- the scenarios

    def serve(self, path, c):
        parts = [p for p in path.split("/") if p]
        if not parts:
            return self.send(c["conn"], 404, {}, b"no scenario\n")
        scenario, args = parts[0], parts[1:]
        handler = SCENARIOS.get(scenario)
        if handler is None:
            return self.send(c["conn"], 404, {}, b"unknown scenario\n")
        try:
            handler(self, args, c)
        except (IndexError, ValueError):
            self.send(c["conn"], 400, {}, b"bad scenario arguments\n")

    def serve_rest(self, rest, c):
        c = dict(c)
        self.serve("/" + "/".join(rest), c)

    def query(self, c, name, default=None):
        values = c["query"].get(name)
        return values[0] if values else default

    def type_headers(self, c):
        kind = self.query(c, "type")
        return {"Content-Type": kind} if kind else {}

    def serve_bytes(self, c, body):
        """200 with the bytes, or 206 with the asked range of them."""
        headers = self.type_headers(c)
        asked = c["headers"].get("range", "")
        if asked.startswith("bytes=") and "," not in asked:
            first, _, last = asked[len("bytes="):].partition("-")
            try:
                first = int(first)
                last = min(int(last) if last else len(body) - 1, len(body) - 1)
            except ValueError:
                first, last = -1, -1
            if 0 <= first <= last:
                headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, len(body))
                return self.send(c["conn"], 206, headers, body[first:last + 1])
            if first >= len(body) and len(body) > 0:
                headers["Content-Range"] = "bytes */%d" % len(body)
                return self.send(c["conn"], 416, headers, b"")
        self.send(c["conn"], 200, headers, body)

    def stream(self, c, total):
        """Sends a body of `total` bytes (None: endless), at most STREAM_SECONDS."""
        conn = c["conn"]
        block = b"x" * 65536
        sent = 0
        closed_early = False
        end = time.monotonic() + STREAM_SECONDS
        conn.settimeout(1.0)
        while (total is None or sent < total) and not self.stopping.is_set():
            if time.monotonic() > end:
                break
            piece = block if total is None else block[: min(len(block), total - sent)]
            try:
                conn.sendall(piece)
            except socket.timeout:
                continue  # the client reads slowly or not at all: keep waiting
            except OSError:
                closed_early = True
                break
            sent += len(piece)
            self.stats.streamed(c["path"], False, sent)
        self.stats.streamed(c["path"], closed_early, sent)

    def redirect(self, c, status, rest, absolute=False):
        target = self.query(c, "to")
        if target is None:
            target = "/" + "/".join(rest)
            if c["raw_query"]:
                target += "?" + c["raw_query"]
            if absolute:
                scheme = "https" if c["secure"] else "http"
                target = "%s://127.0.0.1:%d%s" % (scheme, c["port"], target)
        self.send(c["conn"], status, {"Location": target}, b"moved\n")


def s_file(server, args, c):
    size = int(args[0])
    if size > 64 << 20:
        raise ValueError("too large to hold")
    server.serve_bytes(c, (b"0123456789abcdef" * (size // 16 + 1))[:size])


def s_nolen(server, args, c):
    size = int(args[0])
    server.send(c["conn"], 200, server.type_headers(c), b"n" * size, length=False)


def s_norange(server, args, c):
    total = int(args[0])
    head = "HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % total
    c["conn"].sendall(head.encode())
    server.stream(c, total)


def s_endless(server, args, c):
    c["conn"].sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
    server.stream(c, None)


def s_redirect(server, args, c):
    server.redirect(c, int(args[0]), args[1:])


def s_redirect_abs(server, args, c):
    server.redirect(c, int(args[0]), args[1:], absolute=True)


def s_chain(server, args, c):
    left, status, rest = int(args[0]), int(args[1]), args[2:]
    if left <= 0:
        return server.serve_rest(rest, c)
    server.redirect(c, status, ["chain", str(left - 1), str(status)] + rest)


def s_loop(server, args, c):
    server.send(c["conn"], 302, {"Location": c["path"]}, b"again\n")


def s_status(server, args, c):
    status = int(args[0])
    headers = {}
    retry = server.query(c, "retry-after")
    if retry is not None:
        headers["Retry-After"] = retry
    server.send(c["conn"], status, headers, b"status %d\n" % status)


def s_retry_after(server, args, c):
    server.send(c["conn"], 429, {"Retry-After": args[0]}, b"too many\n")


def s_fail(server, args, c):
    times, status, rest = int(args[0]), int(args[1]), args[2:]
    if c["hits"] <= times:
        return s_status(server, [str(status)], c)
    server.serve_rest(rest, c)


def s_hang(server, args, c):
    conn = c["conn"]
    conn.settimeout(1.0)
    while not server.stopping.is_set():
        try:
            if not conn.recv(4096):
                return  # the client went away
        except socket.timeout:
            continue


def s_slow_headers(server, args, c):
    head = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
    for i in range(len(head)):
        c["conn"].sendall(head[i:i + 1])
        if not server.sleep(1.0):
            return


def s_reset(server, args, c):
    c["conn"].setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def s_garbage(server, args, c):
    c["conn"].sendall(b"THIS IS NO STATUS LINE\r\nNor: a header\r\n\r\n")


def s_need_referer(server, args, c):
    given = c["headers"].get("referer", "")
    wanted = server.query(c, "referer")
    if not given or (wanted is not None and given != wanted):
        return server.send(c["conn"], 403, {}, b"no hot-linking\n")
    server.serve_rest(args, c)


def s_delay(server, args, c):
    if server.sleep(int(args[0]) / 1000.0):
        server.serve_rest(args[1:], c)


def s_page(server, args, c):
    body = urllib.parse.unquote_to_bytes(server.query(c, "body", ""))
    server.send(c["conn"], 200, server.type_headers(c), body)


def s_files(server, args, c):
    root = server.args.root
    if not root:
        return server.send(c["conn"], 404, {}, b"no --root\n")
    root = os.path.realpath(root)
    wanted = os.path.realpath(os.path.join(root, *args))
    if not wanted.startswith(root + os.sep) or not os.path.isfile(wanted):
        return server.send(c["conn"], 404, {}, b"no such file\n")
    with open(wanted, "rb") as f:
        server.serve_bytes(c, f.read())


SCENARIOS = {
    "file": s_file,
    "nolen": s_nolen,
    "norange": s_norange,
    "endless": s_endless,
    "redirect": s_redirect,
    "redirect-abs": s_redirect_abs,
    "chain": s_chain,
    "loop": s_loop,
    "status": s_status,
    "retry-after": s_retry_after,
    "fail": s_fail,
    "hang": s_hang,
    "slow-headers": s_slow_headers,
    "reset": s_reset,
    "garbage": s_garbage,
    "need-referer": s_need_referer,
    "delay": s_delay,
    "page": s_page,
    "files": s_files,
}

REASONS = {
    200: "OK", 206: "Partial Content", 301: "Moved Permanently", 302: "Found",
    303: "See Other", 307: "Temporary Redirect", 308: "Permanent Redirect",
    400: "Bad Request", 401: "Unauthorized", 403: "Forbidden", 404: "Not Found",
    408: "Request Timeout", 410: "Gone", 416: "Range Not Satisfiable",
    429: "Too Many Requests", 500: "Internal Server Error", 502: "Bad Gateway",
    503: "Service Unavailable", 504: "Gateway Timeout",
}


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 and localhost, made now."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
         "-keyout", key, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return cert, key


def listen():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(128)
    return sock


def dead_port():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]
    sock.close()
    return port


def watch_stdin(server):
    """Stops the server when its stdin ends: the test that started it is gone."""
    try:
        while not server.stopping.is_set():
            ready, _, _ = select.select([sys.stdin], [], [], 0.5)
            if ready and not os.read(sys.stdin.fileno(), 4096):
                break
    except (OSError, ValueError):
        pass
    server.stopping.set()


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port-file", help="where to write the ports' JSON line")
    parser.add_argument("--lifetime", type=float, default=600.0)
    parser.add_argument("--listeners", type=int, default=1, help="plain-HTTP listeners")
    parser.add_argument("--delay-ms", type=int, default=0, help="delay of every answer")
    parser.add_argument("--root", help="the folder of /files/")
    parser.add_argument("--watch-stdin", action="store_true",
                        help="stop when stdin reaches end of file")
    parser.add_argument("--parent-pid", type=int, default=0,
                        help="stop when this Unix process is gone")
    args = parser.parse_args()
    # Whatever the starter left open (a lock held by the test run, say) is
    # not kept alive by this server.
    os.closerange(3, 1024)
    server = Server(args)

    folder = tempfile.mkdtemp(prefix="loopback-server-")
    try:
        cert, key = make_certificate(folder)
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.load_cert_chain(cert, key)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    plain = [listen() for _ in range(max(1, args.listeners))]
    secure = listen()
    listeners = {s: False for s in plain}
    listeners[secure] = True
    ports = {
        "http": plain[0].getsockname()[1],
        "https": secure.getsockname()[1],
        "dead": dead_port(),
        "listeners": [s.getsockname()[1] for s in plain],
        "pid": os.getpid(),
    }
    line = json.dumps(ports) + "\n"
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as f:
            f.write(line)
        os.replace(temporary, args.port_file)  # readers never see half a line
    sys.stdout.write(line)
    sys.stdout.flush()

    if args.watch_stdin:
        threading.Thread(target=watch_stdin, args=(server,), daemon=True).start()
    parent = os.getppid()
    while not server.stopping.is_set():
        if server.time_left() <= 0 or os.getppid() != parent:
            break
        if args.parent_pid and not alive(args.parent_pid):
            break
        ready, _, _ = select.select(list(listeners), [], [], 0.5)
        for sock in ready:
            try:
                conn, _ = sock.accept()
            except OSError:
                continue
            port = sock.getsockname()[1]
            threading.Thread(target=server.handle,
                             args=(conn, port, listeners[sock], tls_context),
                             daemon=True).start()
    server.stopping.set()
    for sock in listeners:
        sock.close()
    time.sleep(0.2)  # lets the handlers see the stop; daemon threads end with us
    return 0


if __name__ == "__main__":
    sys.exit(main())
