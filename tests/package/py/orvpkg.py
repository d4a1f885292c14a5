#!/usr/bin/env python3
"""Independent reader and writer of orv show packages, used by the tests as an oracle.

It is written from the package format alone and shares no code with the C++ reader or orvpack:

  package   = [stub] entries directory trailer
  directory = raw deflate of a UTF-8 text (byte-order mark, CR LF lines) with one section per entry
              ("_ps" position, "_sz" stored size, "_pm" storage method) and a section
              "$protection$" ("orvversion", "strucpos" = the directory position when written)
  trailer   = data-file layout:    D (int64 LE) ".dne"             (positions from file start)
              program-file layout: D (int64 LE) ".dne" L (int64 LE) (base B = S - 8 - L)
  methods   = 0 stored, 1 raw deflate, 2 bytes XOR key[(offset in entry) % len(key)]

Commands:
  pack OUT [--layout data|program] [--stub FILE] [--positions relative|absolute]
           [--no-strucpos] [--version TEXT] [--key HEX32] --entry METHOD NAME PATH ...
  list PKG                 one line per entry: method, stored size, name
  cat PKG NAME [--key K]   the decoded entry on stdout
  extract PKG DIR [--key K]
  relocate PKG OUT (--prepend N | --cut N)   add or remove stub bytes in front of a package
"""

import argparse
import os
import struct
import sys
import zlib

MAGIC = b".dne"


class Damaged(Exception):
    pass


def raw_deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def raw_inflate(data):
    d = zlib.decompressobj(-15)
    out = d.decompress(data)
    out += d.flush()
    if not d.eof:
        raise Damaged("deflate data ends early")
    return out


def xor_key(data, key):
    k = key.encode("ascii")
    return bytes(b ^ k[i % len(k)] for i, b in enumerate(data))


def dir_name(name):
    return name.replace("[", "<").replace("]", ">")


# --- writing -----------------------------------------------------------------------------------


def pack(out, entries, layout="data", stub=b"", positions="relative", strucpos=True,
         version="", key=None):
    """entries: list of (method, name, bytes). Returns the package bytes."""
    if layout == "data" and stub:
        raise ValueError("a data file has no stub")
    base = len(stub)
    body = bytearray()
    lines = []
    for method, name, data in entries:
        if method == 1:
            stored = raw_deflate(data)
        elif method == 2:
            stored = xor_key(data, key)
        else:
            stored = data
        rel = len(body)
        pos = rel if positions == "relative" else base + rel
        body += stored
        lines.append("[%s]" % dir_name(name))
        lines.append("_ps=%d" % pos)
        lines.append("_sz=%d" % len(stored))
        if method != 0:
            lines.append("_pm=%d" % method)
        lines.append("")
    d_rel = len(body)
    lines.append("[$protection$]")
    lines.append("orvversion=%s" % version)
    if strucpos:
        lines.append("strucpos=%d" % (d_rel if positions == "relative" else base + d_rel))
    text = b"\xef\xbb\xbf" + "".join(l + "\r\n" for l in lines).encode("utf-8")
    directory = raw_deflate(text)
    if layout == "data":
        pkg = bytes(body) + directory + struct.pack("<q", d_rel) + MAGIC
        return pkg
    tail = bytes(body) + directory + struct.pack("<q", d_rel) + MAGIC
    length = len(tail)  # from B up to and including ".dne"
    return bytes(stub) + tail + struct.pack("<q", length)


# --- reading -----------------------------------------------------------------------------------


def parse_int(text, bits):
    t = text.lstrip(" ")
    neg = False
    if t[:1] in "+-" and t:
        neg = t[0] == "-"
        t = t[1:]
    if not t:
        return None
    base = 10
    for prefix in ("0x", "0X", "$", "x", "X"):
        if t.startswith(prefix):
            t, base = t[len(prefix):], 16
            break
    if not t or any(c not in "0123456789abcdefABCDEF"[: 10 if base == 10 else 22] for c in t):
        return None
    v = int(t, base)
    v = -v if neg else v
    if not -(1 << (bits - 1)) <= v < (1 << (bits - 1)):
        return None
    return v


def parse_directory(text):
    """Returns [(section name, {lower key: value})] in text order."""
    if text.startswith("\ufeff"):
        text = text[1:]
    sections = []
    current = None
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        s = line.lstrip(" \t")
        if s.startswith("["):
            inner = s[1:].lstrip(" \t")
            close = inner.find("]")
            if inner and close > 0:
                current = (inner[:close].rstrip(" \t"), {})
                sections.append(current)
            continue
        if "=" in s and current is not None and not s.startswith((";", "=")):
            key, value = s.split("=", 1)
            current[1][key.strip(" \t").lower()] = value.lstrip(" \t").rstrip(" \t")
    return sections


class Package:
    def __init__(self, path, key=None):
        self.key = key
        with open(path, "rb") as f:
            self.data = f.read()
        data = self.data
        size = len(data)
        if size >= 12 and data[size - 4:] == MAGIC:
            self.layout, end, base = "data", size, 0
        elif size >= 20 and data[size - 12:size - 8] == MAGIC:
            end = size - 8
            (length,) = struct.unpack("<q", data[size - 8:])
            base = end - length
            self.layout = "program"
        else:
            raise Damaged("not a package")
        if end < 12:
            raise Damaged("trailer cut")
        (d_rel,) = struct.unpack("<q", data[end - 12:end - 4])
        p = base + d_rel
        if base < 0 or d_rel < 0 or p > end - 12:
            raise Damaged("positions outside the file")
        self.base, self.dirpos = base, p
        self.sections = parse_directory(raw_inflate(data[p:end - 12]).decode("utf-8"))
        prot = self.section("$protection$") or {}
        self.version = prot.get("orvversion", "")
        sp = prot.get("strucpos")
        self.delta = 0
        if sp is not None and sp != str(p):
            r = parse_int(sp, 64)
            if r is None or r > p:
                raise Damaged("Slide-show File Damaged")
            self.delta = p - r

    def section(self, name):
        found = None
        for n, keys in self.sections:
            if n.lower() == name.lower():
                found = keys
        return found

    def entries(self):
        return [n for n, _ in self.sections if n.lower() != "$protection$"]

    def stored(self, name):
        keys = self.section(dir_name(name))
        if keys is None:
            return None
        ps = parse_int(keys.get("_ps", ""), 32)
        sz = parse_int(keys.get("_sz", ""), 32)
        pm = parse_int(keys.get("_pm", "0"), 32)
        if ps is None or sz is None or ps < 0 or sz < 0:
            return None
        pos = ps + self.delta
        if pos + sz > len(self.data):
            raise Damaged("entry beyond the end")
        return (0 if pm is None else pm), self.data[pos:pos + sz]

    def read(self, name):
        found = self.stored(name)
        if found is None:
            return None
        method, raw = found
        if method == 1:
            return raw_inflate(raw)
        if method == 2:
            if not self.key:
                raise Damaged("no key")
            return xor_key(raw, self.key)
        return raw


def extract_path(name):
    """Relative path of an extracted entry: "\\" and "/" separate, a drive part "C:" becomes
    "C", empty, "." and ".." parts are dropped."""
    parts = []
    for comp in name.replace("\\", "/").split("/"):
        comp = comp.replace("\0", "")
        if len(comp) == 2 and comp[1] == ":" and comp[0].isascii() and comp[0].isalpha():
            comp = comp[0]
        if comp in ("", ".", ".."):
            continue
        parts.append(comp)
    return "/".join(parts)


# --- command line ------------------------------------------------------------------------------


def main(argv):
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("pack")
    p.add_argument("out")
    p.add_argument("--layout", default="data", choices=["data", "program"])
    p.add_argument("--stub")
    p.add_argument("--positions", default="relative", choices=["relative", "absolute"])
    p.add_argument("--no-strucpos", action="store_true")
    p.add_argument("--version", default="")
    p.add_argument("--key")
    p.add_argument("--entry", nargs=3, action="append", default=[],
                   metavar=("METHOD", "NAME", "PATH"))
    for c in ("list", "cat", "extract"):
        q = sub.add_parser(c)
        q.add_argument("pkg")
        if c == "cat":
            q.add_argument("name")
        if c == "extract":
            q.add_argument("dir")
        q.add_argument("--key")
    r = sub.add_parser("relocate")
    r.add_argument("pkg")
    r.add_argument("out")
    g = r.add_mutually_exclusive_group(required=True)
    g.add_argument("--prepend", type=int)
    g.add_argument("--cut", type=int)
    a = ap.parse_args(argv)

    if a.cmd == "pack":
        entries = []
        for method, name, path in a.entry:
            with open(path, "rb") as f:
                entries.append((int(method), name, f.read()))
        stub = b""
        if a.stub:
            with open(a.stub, "rb") as f:
                stub = f.read()
        data = pack(a.out, entries, a.layout, stub, a.positions, not a.no_strucpos, a.version,
                    a.key)
        with open(a.out, "wb") as f:
            f.write(data)
        return 0
    if a.cmd == "relocate":
        with open(a.pkg, "rb") as f:
            data = f.read()
        data = b"\x90" * a.prepend + data if a.prepend is not None else data[a.cut:]
        with open(a.out, "wb") as f:
            f.write(data)
        return 0
    try:
        pkg = Package(a.pkg, a.key)
        if a.cmd == "list":
            for name in pkg.entries():
                keys = pkg.section(name)
                method = {1: "deflate", 2: "cipher"}.get(parse_int(keys.get("_pm", "0"), 32),
                                                         "stored")
                sys.stdout.write("%s %s %s\n" % (method, keys.get("_sz", ""), name))
        elif a.cmd == "cat":
            data = pkg.read(a.name)
            if data is None:
                sys.stderr.write("not found\n")
                return 1
            sys.stdout.buffer.write(data)
        elif a.cmd == "extract":
            for name in pkg.entries():
                rel = extract_path(name)
                target = os.path.join(a.dir, rel)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "xb") as f:
                    f.write(pkg.read(name))
    except Damaged as e:
        sys.stderr.write("%s\n" % e)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
