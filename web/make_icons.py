#!/usr/bin/env python3
"""Draws the app icons (icons/*.png): two dot pairs joined by paths on the
game's navy, with the standard library only. Run from this folder."""
import math
import struct
import zlib

NAVY = (0x12, 0x16, 0x2B)
FRAME = (0x1C, 0x22, 0x42)
YELLOW = (0xF9, 0xCA, 0x24)
RED = (0xE8, 0x4A, 0x5F)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def rounded(px, py, r, inset=0.0):
    # signed distance to a rounded square spanning [inset, 1 - inset]
    c = 0.5
    h = 0.5 - inset
    qx, qy = abs(px - c) - (h - r), abs(py - c) - (h - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def shade(x, y, maskable):
    # scene in unit coordinates, y down
    col = NAVY if maskable else None
    if not maskable and rounded(x, y, 0.2) > 0:
        return None
    col = NAVY
    s = 0.78 if maskable else 1.0  # maskable icons keep the picture in the safe zone
    u, v = 0.5 + (x - 0.5) / s, 0.5 + (y - 0.5) / s
    if rounded(u, v, 0.1, 0.16) <= 0:
        col = FRAME
    paths = [
        (YELLOW, [(0.3, 0.3), (0.7, 0.3), (0.7, 0.7)]),
        (RED, [(0.3, 0.48), (0.3, 0.7), (0.52, 0.7)]),
    ]
    for c, pts in paths:
        d = min(seg_dist(u, v, *pts[i], *pts[i + 1]) for i in range(len(pts) - 1))
        if d < 0.045:
            col = c
        for (dx, dy) in (pts[0], pts[-1]):
            if math.hypot(u - dx, v - dy) < 0.085:
                col = c
    return col


def icon(size, maskable, path):
    ss = 3
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    c = shade((x + (sx + 0.5) / ss) / size, (y + (sy + 0.5) / ss) / size, maskable)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 255
            n = ss * ss
            a = acc[3] // n
            if a:
                row += bytes([acc[0] * 255 // acc[3], acc[1] * 255 // acc[3], acc[2] * 255 // acc[3], a])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


icon(192, False, "icons/icon-192.png")
icon(512, False, "icons/icon-512.png")
icon(512, True, "icons/icon-maskable-512.png")
