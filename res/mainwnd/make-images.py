#!/usr/bin/env python3
"""Makes the main window's icons and the tray icon's pictures.

The program icon (a blue disc with a white ring, 16 and 32 pixels), the six
status icons of the status bar (a coloured dot each), the tray icon's base
picture and its strip of status images and the call overlay (16 x 16 each,
magenta where transparent) are drawn here pixel by pixel; the files are
written into images/ beside this script. Run it from any folder.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")
MAGENTA = (255, 0, 255)

GREY, GREEN, YELLOW, ORANGE, RED, BLUE = (150, 150, 150), (40, 170, 70), (240, 200, 40), (240, 140, 30), (210, 50, 40), (30, 100, 200)


def disc(size, cx, cy, radius, colour, ring=None, background=None):
    """Pixels rows top to bottom: (r, g, b, a); a ring of width 1.5 inside."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if d <= radius:
                c = ring if ring and d >= radius * 0.55 and d <= radius * 0.75 else colour
                row.append(c + (255,))
            else:
                row.append((background or (0, 0, 0)) + ((255,) if background else (0,)))
        rows.append(row)
    return rows


def ico_image(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b"".join(
        bytes(
            sum((0x80 >> (x % 8)) for x in range(byte * 8, byte * 8 + 8) if x < size and row[x][3] == 0)
            for byte in range(mask_row))
        for row in reversed(rows))
    return header + pixels + mask


def write_ico(name, images):
    data = [ico_image(rows) for rows in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for rows, blob in zip(images, data):
        size = len(rows)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(out + b"".join(data))


def write_bmp(name, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(header + info + pixels)


def opaque(rows, background=MAGENTA):
    return [[p[:3] if p[3] else background for p in row] for row in rows]


def main():
    os.makedirs(OUT, exist_ok=True)
    write_ico("main.ico", [disc(16, 8, 8, 7.5, BLUE, (255, 255, 255)), disc(32, 16, 16, 15.5, BLUE, (255, 255, 255))])
    statuses = {"online": GREEN, "offline": GREY, "away": YELLOW, "na": ORANGE, "busy": RED}
    for name, colour in statuses.items():
        write_ico("status-%s.ico" % name, [disc(16, 8, 8, 6, colour)])
    write_ico("status-appearoffline.ico", [disc(16, 8, 8, 6, GREY, (255, 255, 255))])
    # The tray base: the program's disc; the status images a dot in the
    # lower right corner, by index: 1 Offline, 2 Online, 4 Away, 5 NA,
    # 6 Busy, 9 AppearOffline, 10 the call overlay (a green bar on top).
    write_bmp("tray-base.bmp", opaque(disc(16, 8, 8, 7.5, BLUE, (255, 255, 255))))
    dots = {1: GREY, 2: GREEN, 4: YELLOW, 5: ORANGE, 6: RED, 9: GREY}
    strip = [[MAGENTA] * (16 * 11) for _ in range(16)]
    for index in range(11):
        if index in dots:
            image = opaque(disc(16, 11.5, 11.5, 4.5, dots[index], (255, 255, 255) if index == 9 else None))
        elif index == 10:
            image = [[GREEN if y < 4 and 2 <= x < 14 else MAGENTA for x in range(16)] for y in range(16)]
        else:
            continue
        for y in range(16):
            strip[y][index * 16:index * 16 + 16] = image[y]
    write_bmp("tray-images.bmp", strip)


if __name__ == "__main__":
    main()
