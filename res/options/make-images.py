#!/usr/bin/env python3
"""Draws the bandwidth test's pictures: its rating marks (20 x 20: a filled
mark, an empty one, and the grey one shown while there is no rating) and the
host dialog's banner picture (96 x 96: a speed gauge). ImageMagick's convert
renders them; run it from any folder, it writes into images/ beside
itself."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

STAR = "polygon 10,1 12.6,7 19,7.4 14,11.6 15.6,18.4 10,14.6 4.4,18.4 6,11.6 1,7.4 7.4,7"


def convert(size, draw, target):
    subprocess.run(["convert", "-size", f"{size}x{size}", "xc:none"] + draw + [os.path.join(OUT, target)],
                   check=True)


def mark(fill, edge, target):
    convert(20, ["-fill", fill, "-stroke", edge, "-strokewidth", "1", "-draw", STAR], target)


def gauge(target):
    draw = ["-fill", "#1f5fa8", "-stroke", "none", "-draw", "circle 48,52 48,8",
            "-fill", "none", "-stroke", "#ffffff", "-strokewidth", "6",
            "-draw", "arc 16,20 80,84 180,360"]
    # The needle stands well to the right.
    draw += ["-stroke", "#e8731c", "-strokewidth", "4", "-draw", "line 48,52 70,30",
             "-fill", "#ffffff", "-stroke", "none", "-draw", "circle 48,52 48,46"]
    convert(96, draw, target)


os.makedirs(OUT, exist_ok=True)
mark("#f5b50a", "#b07c00", "bandwidth-mark-full.png")
mark("#ffffff", "#a0aab4", "bandwidth-mark-empty.png")
mark("#dde1e6", "#c0c6cc", "bandwidth-mark-none.png")
gauge("bandwidth-banner.png")
