#!/usr/bin/env python3
"""Fifty phones on the web pages at once, against a running `daon serve`.

    bench/web_load.py build/app/daon [--rows 10000] [--phones 50] [--slow 20] [--idle 20]
                      [--seconds 60] [--think 1.0]

Starts `daon serve` on free ports in a scratch data folder holding ROWS charts, then runs for
SECONDS:
  - PHONES phones, each from an address of its own (127.0.1.N), each on one kept-alive
    connection as the phone app keeps it: the list a page at a time (with the ETag of the page it
    has), a search, a chart, an add, an edit and a delete of what it added, with a think time of
    THINK seconds on average between them; a POST, PUT or DELETE carries an Idempotency-Key and
    is sent again with the same key when its connection fails before the answer;
  - SLOW paired clients that ask for the whole list (without paging) and read it at 16 KiB/s;
  - IDLE clients that connect and send nothing (and connect again when closed).
Prints, for each kind of request, how many, p50/p95/p99/max in ms and the failures; how often a
phone found its connection closed; whether every acknowledged add is in the book (and none
twice); the server's processor time a request; and its memory before, during and after the slow
clients. The times include waiting for a processor: quote the load average printed with them.
"""
import argparse
import json
import os
import random
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse


def cpu_seconds(pid: int) -> float:
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_kib(pid: int) -> int:
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


class Closed(Exception):
    pass


def read_reply(s: socket.socket):
    """One HTTP/1.1 reply: (status, headers dict (lower-case), body)."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(65536)
        if not chunk:
            raise Closed("closed before the answer")
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        headers[k.strip().lower()] = v.strip()
    length = int(headers.get("content-length", "0"))
    while len(rest) < length:
        chunk = s.recv(max(65536, length - len(rest)))
        if not chunk:
            raise Closed("closed in the body")
        rest += chunk
    return status, headers, rest[:length]


class Phone:
    """One kept-alive connection from its own address, as the phone app keeps it."""

    def __init__(self, port, source, key):
        self.port, self.source, self.key = port, source, key
        self.sock = None
        self.reconnects = 0
        self.statuses = {}
        self.started = time.monotonic()
        self.slow_at = []  # seconds into the run of each answer slower than 500 ms
        self.connected_once = False

    def connect(self):
        if self.sock:
            self.sock.close()
        self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=30,
                                             source_address=(self.source, 0))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.connected_once:
            self.reconnects += 1
        self.connected_once = True

    def request(self, method, path, body=None, headers=None):
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {self.key}\r\n"
        for k, v in (headers or {}).items():
            head += f"{k}: {v}\r\n"
        payload = b""
        if body is not None:
            payload = json.dumps(body, ensure_ascii=False).encode()
            head += f"Content-Type: application/json\r\nContent-Length: {len(payload)}\r\n"
        data = head.encode() + b"\r\n" + payload
        # A kept-alive connection the server closed meanwhile is found on the first send; a GET
        # is simply sent again, a write with its Idempotency-Key.
        for attempt in range(3):
            if self.sock is None:
                self.connect()
            try:
                self.sock.sendall(data)
                status, h, b = read_reply(self.sock)
                if h.get("connection", "").lower() == "close":
                    self.sock.close()
                    self.sock = None
                return status, h, b, attempt
            except (Closed, ConnectionError, socket.timeout, OSError):
                if self.sock:
                    self.sock.close()
                self.sock = None
                if attempt == 2:
                    raise
        raise Closed("unreachable")


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.times = {}
        self.failures = {}
        self.resent = 0
        self.reconnects = 0
        self.statuses = {}
        self.started = time.monotonic()
        self.slow_at = []  # seconds into the run of each answer slower than 500 ms
        self.acknowledged = []  # (seq, name) of every add answered 201
        self.deleted = set()

    def add(self, kind, ms, ok):
        with self.lock:
            self.times.setdefault(kind, []).append(ms)
            if ms > 500:
                self.slow_at.append(time.monotonic() - self.started)
            if not ok:
                self.failures[kind] = self.failures.get(kind, 0) + 1


SEARCHES = ["사람1", "사람42", "1980", "1975-03", "甲子", "일주:丙寅", "#단골", "대운전환:2030", "부산"]


def phone_loop(n, port, key, seqs, stats, stop, think, rng):
    phone = Phone(port, f"127.0.1.{n + 1}", key)
    mine = []
    etags = {}
    kinds = ["list"] * 3 + ["search"] * 2 + ["chart"] * 3 + ["add", "edit", "delete"]
    while not stop.is_set():
        time.sleep(rng.uniform(0.5 * think, 1.5 * think))
        kind = rng.choice(kinds)
        if kind in ("edit", "delete") and not mine:
            kind = "add"
        method, body, headers = "GET", None, {}
        if kind == "list":
            offset = rng.choice([0, 0, 0, 100, 200])
            path = f"/api/records?offset={offset}&limit=100&order=name"
            if path in etags:
                headers["If-None-Match"] = etags[path]
        elif kind == "search":
            q = urllib.parse.quote(rng.choice(SEARCHES))
            path = f"/api/records?find={q}&offset=0&limit=100"
        elif kind == "chart":
            path = f"/api/chart?seq={rng.choice(seqs)}"
        else:
            headers["Idempotency-Key"] = f"{n}-{time.monotonic_ns()}-{rng.random()}"
            name = f"폰{n}손님{rng.randrange(100000)}"
            body = {"name": name, "birth": f"19{rng.randrange(50, 99)}0{rng.randrange(1, 9)}1"
                    f"{rng.randrange(0, 9)}1200", "calendar": 0, "sex": rng.randrange(2),
                    "memo": "부하 시험"}
            if kind == "add":
                method, path = "POST", "/api/records"
            elif kind == "edit":
                seq, body["name"] = rng.choice(mine)
                method, path = "PUT", f"/api/records/{seq}"
            else:
                victim = mine.pop(rng.randrange(len(mine)))
                method, path, body = "DELETE", f"/api/records/{victim[0]}", None
        if kind == "delete":  # gone or not, it is no longer expected in the book
            with stats.lock:
                stats.deleted.add(int(path.rsplit("/", 1)[1]))
        t0 = time.monotonic()
        try:
            status, h, b, attempt = phone.request(method, path, body, headers)
        except Exception:  # noqa: BLE001 - counted as a failure
            stats.add(kind, 1000 * (time.monotonic() - t0), False)
            with stats.lock:
                stats.statuses["no answer"] = stats.statuses.get("no answer", 0) + 1
            continue
        ms = 1000 * (time.monotonic() - t0)
        ok = status in (200, 201, 204, 304) or (kind == "delete" and status == 404)
        stats.add(kind, ms, ok)
        if not ok:
            with stats.lock:
                stats.statuses[status] = stats.statuses.get(status, 0) + 1
        if attempt and method != "GET":
            with stats.lock:
                stats.resent += 1
        if kind == "list" and status == 200 and "etag" in h:
            etags[path] = h["etag"]
        if kind == "add" and status == 201:
            seq = json.loads(b)["seq"]
            mine.append((seq, body["name"]))
            with stats.lock:
                stats.acknowledged.append((seq, body["name"]))
    with stats.lock:
        stats.reconnects += phone.reconnects


def slow_loop(n, port, key, stop, rate=16384):
    while not stop.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=30,
                                         source_address=(f"127.0.2.{n + 1}", 0))
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.sendall(f"GET /api/records HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {key}\r\n"
                      f"\r\n".encode())
            while not stop.is_set():
                chunk = s.recv(1024)
                if not chunk:
                    break
                time.sleep(len(chunk) / rate)
            s.close()
        except OSError:
            time.sleep(0.5)


def idle_loop(n, port, stop):
    s = None
    while not stop.is_set():
        try:
            if s is None:
                s = socket.create_connection(("127.0.0.1", port), timeout=30,
                                             source_address=(f"127.0.3.{n + 1}", 0))
            s.settimeout(0.5)
            try:
                if s.recv(1) == b"":
                    s.close()
                    s = None
            except socket.timeout:
                pass
        except OSError:
            s = None
            time.sleep(0.5)
    if s:
        s.close()


def percentile(sorted_ms, p):
    if not sorted_ms:
        return float("nan")
    return sorted_ms[min(len(sorted_ms) - 1, int(round(p / 100 * (len(sorted_ms) - 1))))]


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("daon")
    ap.add_argument("--rows", type=int, default=10000)
    ap.add_argument("--phones", type=int, default=50)
    ap.add_argument("--slow", type=int, default=20)
    ap.add_argument("--idle", type=int, default=20)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--think", type=float, default=1.0)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()

    data = tempfile.mkdtemp(prefix="daon-load-")
    places = ["서울", "부산", "대구", "광주"]
    rows = "".join(
        f'<row NAME="사람{i}{places[i % 4] if i % 7 == 0 else ""}" '
        f'BIRTH="19{i % 60 + 30:02d}{i % 12 + 1:02d}{i % 28 + 1:02d}{i % 24:02d}00" SEQ="{i}" '
        f'YANGUM="0" SEX="{i % 2}" YAJA="0" JUNGJONG="0" DOSI="{i % 15}" '
        f'REG_DATE="2020-01-01 00:00:00"/>\n'
        for i in range(a.rows))
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<daon-records version="1"><table name="MyungSik">'
           f"<rows>\n{rows}</rows></table></daon-records>\n")
    with open(os.path.join(data, "rows.daon"), "w", encoding="utf-8") as f:
        f.write(doc)
    subprocess.run([a.daon, "records", "import", os.path.join(data, "rows.daon"), "--data-dir",
                    data], check=True, stdout=subprocess.DEVNULL)
    server = subprocess.Popen([a.daon, "serve", "--port", "0", "--http-port", "0", "--listen",
                               "127.0.0.1", "--data-dir", data], stdout=subprocess.PIPE, text=True)
    try:
        lines = [server.stdout.readline() for _ in range(2)]
        web = re.search(r":(\d+)/\?key=(\w+)", "".join(lines))
        port, key = int(web.group(1)), web.group(2)
        warm = Phone(port, "127.0.0.1", key)
        status, _, body, _ = warm.request("GET", "/api/records?prefix=%EC%82%AC%EB%9E%8C")
        listed = json.loads(body)
        listed = listed["records"] if isinstance(listed, dict) else listed
        seqs = [r["seq"] for r in listed][:a.rows]
        # The server brings its search index up to date as it starts; wait for that here, so
        # that the figures are those of a server in use.
        warm.request("GET", "/api/records?find=%E7%94%B2%E5%AD%90&offset=0&limit=1")
        base = rss_kib(server.pid)
        cpu0 = cpu_seconds(server.pid)
        stats = Stats()
        stop = threading.Event()
        threads = [threading.Thread(target=phone_loop, args=(
            i, port, key, seqs, stats, stop, a.think, random.Random(a.seed * 1000 + i)))
            for i in range(a.phones)]
        threads += [threading.Thread(target=slow_loop, args=(i, port, key, stop))
                    for i in range(a.slow)]
        threads += [threading.Thread(target=idle_loop, args=(i, port, stop))
                    for i in range(a.idle)]
        for t in threads:
            t.daemon = True
            t.start()
        peak = base
        t_end = time.monotonic() + a.seconds
        while time.monotonic() < t_end:
            time.sleep(1)
            peak = max(peak, rss_kib(server.pid))
        stop.set()
        for t in threads:
            t.join(timeout=30)
        cpu = cpu_seconds(server.pid) - cpu0
        time.sleep(2)
        after = rss_kib(server.pid)

        total = sum(len(v) for v in stats.times.values())
        print(f"{a.phones} phones (think {a.think:.1f} s), {a.slow} slow and {a.idle} idle clients, "
              f"{a.rows} rows, {a.seconds:.0f} s: {total} requests, {total / a.seconds:.1f}/s; "
              f"load average {os.getloadavg()[0]:.2f}")
        print(f"{'kind':8} {'count':>6} {'p50':>7} {'p95':>7} {'p99':>7} {'max':>7} {'failed':>6}")
        for kind in ["list", "search", "chart", "add", "edit", "delete"]:
            ms = sorted(stats.times.get(kind, []))
            print(f"{kind:8} {len(ms):6d} {percentile(ms, 50):7.1f} {percentile(ms, 95):7.1f} "
                  f"{percentile(ms, 99):7.1f} {max(ms) if ms else float('nan'):7.1f} "
                  f"{stats.failures.get(kind, 0):6d}")
        everything = sorted(x for v in stats.times.values() for x in v)
        print(f"{'all':8} {len(everything):6d} {percentile(everything, 50):7.1f} "
              f"{percentile(everything, 95):7.1f} {percentile(everything, 99):7.1f} "
              f"{max(everything) if everything else float('nan'):7.1f}")
        early = sum(1 for t in stats.slow_at if t < 5)
        print(f"answers slower than 500 ms: {len(stats.slow_at)}, {early} of them in the first 5 s "
              f"(the phones' first connections)")
        print(f"failed answers by status: {stats.statuses or 'none'}")
        print(f"phones that found their kept-alive connection closed: {stats.reconnects} times; "
              f"writes sent again after a dropped connection: {stats.resent}")

        # Every acknowledged add that was not deleted is in the book, once.
        status, _, body, _ = warm.request("GET", "/api/records?prefix=%ED%8F%B0")
        names = json.loads(body)
        names = names["records"] if isinstance(names, dict) else names
        stored = {}
        for r in names:
            stored[r["name"]] = stored.get(r["name"], 0) + 1
        kept = [(s, n) for s, n in stats.acknowledged if s not in stats.deleted]
        missing = sum(1 for s, n in kept if n not in stored)
        twice = sum(1 for c in stored.values() if c > 1)
        print(f"acknowledged adds kept: {len(kept) - missing}/{len(kept)}; names stored twice: {twice}")
        print(f"server processor time: {cpu:.1f} s in all, {1000 * cpu / max(total, 1):.1f} ms a "
              f"request (what the load average does not change)")
        print(f"server memory: {base // 1024} MiB before, {peak // 1024} MiB at most during, "
              f"{after // 1024} MiB after the clients closed")
    finally:
        server.terminate()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
