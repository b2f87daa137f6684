#!/usr/bin/env python3
"""Size map of a wasm module: bytes per section, per function and per part.

    wasm_sizes.py MODULE.wasm [--top N] [--parts]

The module needs function names: link with --profiling-funcs, or with
--emit-symbol-map and give the .symbols file with --symbols. A function's
part is the first namespace or class of its demangled name (brellows::levels,
engine::gl, std::..., nlohmann::...), or its source library when the name
says nothing (libc, dlmalloc). Sizes are of the code section's bodies, raw;
gzip figures are of the bodies of a part concatenated, which is close to what
the part adds to the gzipped module.
"""
import argparse
import collections
import gzip
import re
import shutil
import subprocess
import sys


def leb(data, at):
    out, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        out |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return out, at


SECTION_NAMES = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory", 6: "global",
                 7: "export", 8: "start", 9: "elem", 10: "code", 11: "data", 12: "datacount", 13: "tag"}


def read_module(data):
    if data[:4] != b"\0asm":
        raise SystemExit("not a wasm module")
    at = 8
    sections, imported, bodies, names = [], 0, [], {}
    while at < len(data):
        sid = data[at]
        size, body = leb(data, at + 1)
        end = body + size
        label = SECTION_NAMES.get(sid, str(sid))
        if sid == 0:
            n, p = leb(data, body)
            label = "custom " + data[p:p + n].decode("utf-8", "replace")
            if data[p:p + n] == b"name":
                names = read_names(data, p + n, end)
        elif sid == 2:
            count, p = leb(data, body)
            for _ in range(count):
                for _ in range(2):
                    n, p = leb(data, p)
                    p += n
                kind = data[p]
                p += 1
                if kind == 0:
                    _, p = leb(data, p)
                    imported += 1
                elif kind == 1:
                    p += 1
                    flags, p = leb(data, p)
                    _, p = leb(data, p)
                    if flags & 1:
                        _, p = leb(data, p)
                elif kind == 2:
                    flags, p = leb(data, p)
                    _, p = leb(data, p)
                    if flags & 1:
                        _, p = leb(data, p)
                elif kind == 3:
                    p += 2
                elif kind == 4:
                    p += 1
                    _, p = leb(data, p)
        elif sid == 10:
            count, p = leb(data, body)
            for _ in range(count):
                n, q = leb(data, p)
                bodies.append(data[p:q + n])
                p = q + n
        sections.append((label, end - at))
        at = end
    return sections, imported, bodies, names


def read_names(data, at, end):
    names = {}
    while at < end:
        kind = data[at]
        size, p = leb(data, at + 1)
        if kind == 1:
            count, q = leb(data, p)
            for _ in range(count):
                index, q = leb(data, q)
                n, q = leb(data, q)
                names[index] = data[q:q + n].decode("utf-8", "replace")
                q += n
        at = p + size
    return names


def read_symbols(path):
    names = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            index, _, name = line.rstrip("\n").partition(":")
            if index.isdigit():
                # The map writes some characters as \XX (hex): \28 is '('.
                names[int(index)] = re.sub(r"\\([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), name)
    return names


def demangle(names):
    tool = shutil.which("llvm-cxxfilt") or shutil.which("c++filt")
    if not tool:
        return names
    keys = list(names)
    out = subprocess.run([tool], input="\n".join(names[k] for k in keys), capture_output=True, text=True).stdout
    lines = out.split("\n")
    return {k: lines[i] if i < len(lines) else names[k] for i, k in enumerate(keys)}


def part_of(name):
    if name.startswith("$") or not name:
        return "(unnamed)"
    base = re.sub(r"<.*", "", re.sub(r"\(.*", "", name))
    for prefix in ("non-virtual thunk to ", "virtual thunk to ", "vtable for ", "typeinfo for "):
        if base.startswith(prefix):
            base = base[len(prefix):]
    if base.startswith("std::"):
        rest = base[5:]
        if rest.startswith("__2::"):
            rest = rest[5:]
        head = rest.split("::")[0]
        if re.search(r"(istream|ostream|ios|streambuf|locale|ctype|codecvt|num_get|num_put|facet|collate|"
                     r"moneypunct|money_get|money_put|time_get|time_put|messages|numpunct|stringbuf)", head):
            return "std: iostreams/locale"
        if "function" in head:
            return "std: function"
        return "std: other"
    if base.startswith("nlohmann::"):
        return "nlohmann::json"
    parts = base.split("::")
    if len(parts) == 1:
        if re.match(r"^(dl|em|_?emscripten|__|sbrk|malloc|free|calloc|realloc|memalign|posix_memalign)", base):
            return "runtime (libc, malloc, emscripten)"
        if re.match(r"^(str|mem|is|to|ato|wc|mb|fmt|snprintf|vsnprintf|sscanf|printf|fwrite|fputs|fflush|"
                     r"frexp|pow|exp|log|sin|cos|tan|sqrt|floor|ceil|round|fmod|qsort|getenv|time|clock)", base):
            return "runtime (libc, malloc, emscripten)"
        if base.startswith(("stbi", "stbtt", "stb_")):
            return "stb"
        if base.startswith(("glfw", "_glfw")):
            return "glfw"
        return "(global) " + base
    if parts[0] in ("brellows", "engine", "session") and len(parts) > 2:
        return "::".join(parts[:2])
    return parts[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("module")
    ap.add_argument("--symbols", help="the .symbols file of --emit-symbol-map")
    ap.add_argument("--top", type=int, default=30, help="largest functions to list")
    args = ap.parse_args()
    data = open(args.module, "rb").read()
    sections, imported, bodies, names = read_module(data)
    if args.symbols:
        names = read_symbols(args.symbols)
    names = demangle(names)
    print(f"{args.module}: {len(data)} bytes raw, {len(gzip.compress(data, 9))} gzip")
    print("sections:")
    for label, size in sorted(sections, key=lambda s: -s[1]):
        print(f"  {size:9d}  {label}")
    parts = collections.defaultdict(list)
    funcs = []
    for k, body in enumerate(bodies):
        name = names.get(imported + k, "")
        parts[part_of(name)].append(body)
        funcs.append((len(body), name or f"#{imported + k}"))
    print(f"parts ({len(bodies)} functions; raw / gzip of their bodies):")
    rows = [(sum(map(len, v)), len(gzip.compress(b"".join(v), 9)), len(v), k) for k, v in parts.items()]
    for raw, gz, n, k in sorted(rows, reverse=True):
        print(f"  {raw:9d} {gz:8d}  {n:5d}  {k}")
    print(f"largest {args.top} functions:")
    for size, name in sorted(funcs, reverse=True)[:args.top]:
        print(f"  {size:9d}  {name[:150]}")


if __name__ == "__main__":
    sys.exit(main())
