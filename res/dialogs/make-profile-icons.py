#!/usr/bin/env python3
"""Draws the edit-profile dialog's four small icons as 16 by 16 PNGs with an
alpha channel: the e-mail note's envelope, the VoIP-in info mark, the
verified-number check and the caller-ID note's telephone."""
import os
import struct
import zlib

SIZE = 16
CLEAR = (0, 0, 0, 0)


def envelope(x, y):
    if 3 <= y <= 12 and 1 <= x <= 14:
        edge = y in (3, 12) or x in (1, 14)
        fold = y <= 9 and abs(y - (9 - abs(x - 7.5) * 0.85)) < 0.7
        return (90, 90, 100, 255) if edge or fold else (250, 250, 240, 255)
    return CLEAR


def info(x, y):
    if (x - 7.5) ** 2 + (y - 7.5) ** 2 > 7.6 ** 2:
        return CLEAR
    white = (x in (7, 8) and (y in (3, 4) or 6 <= y <= 12))
    return (255, 255, 255, 255) if white else (40, 100, 200, 255)


def check(x, y):
    on_short = 2 <= x <= 6 and abs(y - (x + 5)) <= 1
    on_long = 6 <= x <= 14 and abs(y - (11 - (x - 6) * 1.1)) <= 1.2
    return (30, 150, 50, 255) if on_short or on_long else CLEAR


def phone(x, y):
    handset = 2 <= y <= 4 and 2 <= x <= 13
    base = 8 <= y <= 13 and 3 <= x <= 12
    neck = 4 < y < 8 and (x in (4, 5, 10, 11))
    keys = base and 9 <= y <= 12 and 5 <= x <= 10 and (x + y) % 2 == 0
    if keys:
        return (230, 230, 230, 255)
    return (60, 60, 70, 255) if handset or base or neck else CLEAR


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(name, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "images", name), "wb") as out:
        out.write(png)


write("email-icon.png", envelope)
write("info-icon.png", info)
write("verified-mark.png", check)
write("callerid-icon.png", phone)
