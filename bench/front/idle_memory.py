#!/usr/bin/env python3
"""Memory per idle keep-alive connection of orvel-server, plain and over TLS.

Starts the server on a fresh demo store, opens N connections that each make one
call (GET /ip) and then sit idle, and prints the growth of the server's resident
memory per connection; the median of a few rounds, each on a new server.

  idle_memory.py SERVER_BIN [--connections 2000] [--rounds 3]
"""
import argparse
import os
import resource
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import time


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def call(sock):
    sock.sendall(b"GET /ip HTTP/1.1\r\nHost: x\r\n\r\n")
    data = b""
    while b"\r\n\r\n" not in data:
        data += sock.recv(4096)
    head, _, body = data.partition(b"\r\n\r\n")
    length = int([l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")][0].split(b":")[1])
    while len(body) < length:
        body += sock.recv(4096)
    assert head.startswith(b"HTTP/1.1 200"), head


def round_once(binary, workdir, count, tls):
    db = os.path.join(workdir, "idle.db")
    if not os.path.exists(db):
        subprocess.run([binary, "demo", "--database", db, "--items", "100"], check=True, capture_output=True)
    args = [binary, "serve", "--database", db, "--port", "0", "--web-port", "0", "--quiet"]
    ctx = None
    if tls:
        cert, key = os.path.join(workdir, "c.pem"), os.path.join(workdir, "k.pem")
        if not os.path.exists(cert):
            subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                            "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"],
                           check=True, capture_output=True)
        args += ["--tls-cert", cert, "--tls-key", key]
        ctx = ssl.create_default_context()
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
    server = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
    try:
        ports = dict(p.split("=") for p in server.stdout.readline().split()[1:])
        port = int(ports["web"])

        def connect():
            s = socket.create_connection(("127.0.0.1", port))
            return ctx.wrap_socket(s, server_hostname="127.0.0.1") if ctx else s

        for _ in range(50):  # warm-up: pools, TLS session caches, allocator arenas
            s = connect()
            call(s)
            s.close()
        time.sleep(0.5)
        before = rss_kib(server.pid)
        held = []
        for _ in range(count):
            s = connect()
            call(s)
            held.append(s)
        time.sleep(1.0)
        after = rss_kib(server.pid)
        for s in held:
            s.close()
        return (after - before) * 1024 / count
    finally:
        server.terminate()
        server.wait(10)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binary")
    p.add_argument("--connections", type=int, default=2000)
    p.add_argument("--rounds", type=int, default=3)
    a = p.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory() as work:
        for tls in (False, True):
            per = [round_once(a.binary, work, a.connections, tls) for _ in range(a.rounds)]
            print(f"{'TLS' if tls else 'plain'}: {statistics.median(per):,.0f} bytes per idle connection "
                  f"(rounds: {', '.join(f'{x:,.0f}' for x in per)})")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
