#!/usr/bin/env python3
"""Makes the contact import's pictures.

The list page's legend icons (16 x 16, 32-bit with mask) are drawn here as
small marks of one colour each; the info page's two pictures (the access
steps of the other programs) are rendered by ImageMagick's convert. Run it
from any folder; it writes into images/ beside itself.
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")
# The labels' font: Wine's Tahoma (Debian's fonts-wine).
LABEL_FONT = "/usr/share/wine/fonts/tahoma.ttf"

# name: (colour, shape)
ICONS = {
    "user-new": ((58, 168, 69), "disc"),
    "user-known": ((90, 120, 200), "disc"),
    "messenger-invite": ((240, 160, 32), "ring"),
    "skype-user": ((0, 160, 230), "disc"),
    "skype-out": ((0, 160, 230), "square"),
    "mail-invite": ((208, 58, 47), "ring"),
    "phone": ((90, 96, 104), "square"),
    "mobile": ((120, 70, 170), "bar"),
}


def inside(shape, x, y):
    dx, dy = x - 7.5, y - 7.5
    r2 = dx * dx + dy * dy
    if shape == "disc":
        return r2 <= 49
    if shape == "ring":
        return 16 <= r2 <= 49
    if shape == "square":
        return 2 <= x <= 13 and 2 <= y <= 13
    return 5 <= x <= 10 and 1 <= y <= 14


def icon(colour, shape):
    size = 16
    pixels = bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        for x in range(size):
            r, g, b = colour
            pixels += bytes((b, g, r, 255)) if inside(shape, x, y) else bytes(4)
    mask = bytearray()
    for y in reversed(range(size)):
        bits = 0
        for x in range(size):
            if not inside(shape, x, y):
                bits |= 0x8000 >> x
        mask += struct.pack(">H", bits) + bytes(2)  # rows padded to 32 bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    return directory + image


def picture(target, colour, label):
    subprocess.run(["convert", "-size", "200x120", "xc:white", "-fill", colour, "-draw", "roundrectangle 10,10 190,110 12,12",
                    "-fill", "white", "-font", LABEL_FONT, "-pointsize", "16", "-gravity", "center", "-annotate", "+0+0", label,
                    os.path.join(OUT, target)], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (colour, shape) in ICONS.items():
        with open(os.path.join(OUT, name + ".ico"), "wb") as out:
            out.write(icon(colour, shape))
    picture("access-messenger.png", "#00a0e6", "Allow access")
    picture("access-mail.png", "#d03a2f", "Allow access")


if __name__ == "__main__":
    main()
