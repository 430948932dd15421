#!/usr/bin/env python3
"""The phone link and the web pages under a flood from one address, against a running `daon serve`.

    bench/link_flood.py build/app/daon [--rows 100000] [--no-key]

Starts `daon serve` on free ports in a scratch data folder holding ROWS charts, then prints:
  - fetch flood: the server's memory while 64 clients ask for the table and never read, and how
    long a real client's fetch takes meanwhile;
  - idle flood: whether a real client is served while 1,100 connections from the same address
    send nothing or half a frame (and reconnect when closed), and how long it takes;
  - web idle flood: the same for an HTTP request with the key while 200 idle sockets are held.
--no-key speaks the link without the pairing handshake (for versions before it).
"""
import argparse
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time


def frame(payload: bytes) -> bytes:
    return struct.pack(">i", len(payload)) + payload


def read_frame(s: socket.socket) -> bytes:
    def exactly(n):
        out = b""
        while len(out) < n:
            chunk = s.recv(n - len(out))
            if not chunk:
                raise ConnectionError("closed")
            out += chunk
        return out

    (n,) = struct.unpack(">i", exactly(4))
    return exactly(n)


def rss_kib(pid: int) -> int:
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def fetch(port: int, key, timeout=60.0) -> int:
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        if key is not None:
            s.sendall(frame(b"KEY " + key))
            if read_frame(s) != b"OK":
                raise ConnectionError("key refused")
        s.sendall(frame(b""))
        return len(read_frame(s))


def timed_fetch(port, key, timeout=60.0):
    t0 = time.monotonic()
    try:
        n = fetch(port, key, timeout)
        return f"served ({n} bytes) in {1000 * (time.monotonic() - t0):.0f} ms"
    except Exception as e:  # noqa: BLE001 - the figure is what happened
        return f"NOT served after {1000 * (time.monotonic() - t0):.0f} ms ({e})"


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("daon")
    ap.add_argument("--rows", type=int, default=100000)
    ap.add_argument("--no-key", action="store_true")
    a = ap.parse_args()
    import resource

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))

    data = tempfile.mkdtemp(prefix="daon-flood-")
    rows = "".join(
        f'<row NAME="사람{i}" BIRTH="19{i % 90 + 10:02d}0101{i % 24:02d}00" SEQ="{i}" YANGUM="0" '
        f'SEX="{i % 2}" YAJA="0" JUNGJONG="0" DOSI="{i % 15}" REG_DATE="2020-01-01 00:00:00"/>\n'
        for i in range(a.rows))
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<daon-records version="1"><table name="MyungSik">'
           f"<rows>\n{rows}</rows></table></daon-records>\n")
    with open(os.path.join(data, "rows.daon"), "w", encoding="utf-8") as f:
        f.write(doc)
    subprocess.run([a.daon, "records", "import", os.path.join(data, "rows.daon"), "--data-dir", data],
                   check=True, stdout=subprocess.DEVNULL)
    server = subprocess.Popen([a.daon, "serve", "--port", "0", "--http-port", "0", "--listen",
                               "127.0.0.1", "--data-dir", data], stdout=subprocess.PIPE, text=True)
    link_port = int(re.search(r"port (\d+)", server.stdout.readline()).group(1))
    web = re.search(r":(\d+)/\?key=(\w+)", server.stdout.readline())
    web_port, web_key = int(web.group(1)), web.group(2)
    key = None if a.no_key else web_key.encode()
    try:
        print(f"table: {a.rows} rows; first fetch: {timed_fetch(link_port, key)}")
        base = rss_kib(server.pid)

        # 64 clients ask and never read.
        hogs = []
        for _ in range(64):
            s = socket.create_connection(("127.0.0.1", link_port))
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            if key is not None:
                s.sendall(frame(b"KEY " + key))
                read_frame(s)
            s.sendall(frame(b""))
            hogs.append(s)
        time.sleep(3)
        during = rss_kib(server.pid)
        print(f"fetch flood (64 clients ask and never read): server memory {base // 1024} MiB "
              f"before, {during // 1024} MiB during; a real client meanwhile: "
              f"{timed_fetch(link_port, key)}")
        for s in hogs:
            s.close()
        time.sleep(1)

        # 1,100 idle connections from this address, reconnecting when closed.
        stop = threading.Event()
        opened = [0]

        def flood(port, half):
            held = []
            while not stop.is_set():
                try:
                    s = socket.create_connection(("127.0.0.1", port), timeout=5)
                    if half:
                        s.sendall(struct.pack(">i", 1000) + b"x" * 10)
                    held.append(s)
                    opened[0] += 1
                except OSError:
                    time.sleep(0.01)
                if len(held) >= 550:
                    held.pop(0).close()
            for s in held:
                s.close()

        threads = [threading.Thread(target=flood, args=(link_port, h)) for h in (False, True)]
        for t in threads:
            t.start()
        while opened[0] < 1100:
            time.sleep(0.05)
        result = timed_fetch(link_port, key, timeout=30)
        stop.set()
        for t in threads:
            t.join()
        print(f"idle flood ({opened[0]} connections from 127.0.0.1): a real client {result}")

        # The web pages: idle sockets and refused requests from the same address.
        held = [socket.create_connection(("127.0.0.1", web_port)) for _ in range(200)]
        t0 = time.monotonic()
        with socket.create_connection(("127.0.0.1", web_port), timeout=30) as s:
            s.sendall(f"GET /api/records?prefix=zz HTTP/1.1\r\nHost: x\r\n"
                      f"Authorization: Bearer {web_key}\r\nConnection: close\r\n\r\n".encode())
            status = s.recv(64).split(b"\r\n")[0].decode(errors="replace")
        print(f"web idle flood (200 idle sockets): a real request got '{status}' in "
              f"{1000 * (time.monotonic() - t0):.0f} ms")
        for s in held:
            s.close()
    finally:
        server.terminate()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
