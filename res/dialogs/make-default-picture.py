#!/usr/bin/env python3
"""Draws the built-in display picture, a 96 by 96 PNG of a head and
shoulders on a blue ground, into images/default-picture.png."""
import os
import struct
import zlib

SIZE = 96


def pixel(x, y):
    head = (x - 48) ** 2 + (y - 36) ** 2 <= 18 ** 2
    shoulders = y >= 62 and (x - 48) ** 2 + (y - 100) ** 2 <= 38 ** 2
    if head or shoulders:
        return (236, 240, 246)
    shade = 150 + y // 2
    return (40, 90, min(255, shade))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\0" + bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "images", "default-picture.png"), "wb") as out:
    out.write(png)
