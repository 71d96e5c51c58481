#!/usr/bin/python3
"""Makes the country picker's flag picture: 27 by 27 cells of 16 by 11
pixels; the cell of the two-letter code x, y is in column x - 'a', row
y - 'a'. Each cell is a small banner of three stripes whose colours follow
from the two letters, with the letters drawn on it, so every country has a
mark of its own. Writes images/flags.png beside itself."""
import colorsys
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
CELL_W, CELL_H, CELLS = 16, 11, 27


def colour(seed):
    hue = (seed * 0.618033988749895) % 1.0
    r, g, b = colorsys.hsv_to_rgb(hue, 0.55, 0.9)
    return int(r * 255), int(g * 255), int(b * 255), 255


def main():
    image = Image.new("RGBA", (CELL_W * CELLS, CELL_H * CELLS), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    font = ImageFont.load_default()
    for column in range(26):
        for row in range(26):
            x0, y0 = column * CELL_W, row * CELL_H
            seed = column * 26 + row
            stripes = [colour(seed), colour(seed + 7), colour(seed + 13)]
            for i, fill in enumerate(stripes):
                draw.rectangle([x0, y0 + i * 4 - (1 if i == 2 else 0), x0 + CELL_W - 1, y0 + min(CELL_H - 1, i * 4 + 3)],
                               fill=fill)
            draw.rectangle([x0, y0, x0 + CELL_W - 1, y0 + CELL_H - 1], outline=(80, 80, 80, 255))
            letters = chr(ord("a") + column) + chr(ord("a") + row)
            draw.text((x0 + 2, y0), letters.upper(), fill=(20, 20, 20, 255), font=font)
    os.makedirs(os.path.join(HERE, "images"), exist_ok=True)
    image.save(os.path.join(HERE, "images", "flags.png"))


if __name__ == "__main__":
    main()
