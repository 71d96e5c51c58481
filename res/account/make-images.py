#!/usr/bin/env python3
"""Draws the verification wizard's arrow (a dim and a bright one, 24 x 24,
which blink by turns beside the field the user types into) and the two
frames of its call-back animation (48 x 48: the call-back picture with one
and two waves going out). ImageMagick's convert renders them; run it from
any folder, it writes into images/ beside itself."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

BLUE, WHITE = "#1f5fa8", "#ffffff"
ARROW = "polygon 2,9 13,9 13,3 22,12 13,21 13,15 2,15"


def convert(size, draw, target):
    subprocess.run(["convert", "-size", f"{size}x{size}", "xc:none"] + draw + [os.path.join(OUT, target)],
                   check=True)


def arrow(fill, edge, target):
    convert(24, ["-fill", fill, "-stroke", edge, "-strokewidth", "1", "-draw", ARROW], target)


def call_back(waves, target):
    draw = ["-fill", BLUE, "-stroke", "none", "-draw", "roundrectangle 2,2 45,45 8,8",
            "-fill", WHITE, "-font", "DejaVu-Sans-Bold", "-pointsize", "26", "-gravity", "center",
            "-annotate", "-9+0", "C", "-gravity", "northwest", "-fill", "none", "-stroke", WHITE,
            "-strokewidth", "2.5"]
    for n in range(waves):
        radius = 10 + 6 * n
        draw += ["-draw", f"arc {22 - radius},{24 - radius} {22 + radius},{24 + radius} -40,40"]
    convert(48, draw, target)


arrow("#c8d2dc", "#a0aab4", "verify-arrow-dim.png")
arrow("#e8731c", "#a04a0c", "verify-arrow-bright.png")
call_back(1, "verify-call-back-1.png")
call_back(2, "verify-call-back-2.png")
