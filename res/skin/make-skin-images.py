#!/usr/bin/env python3
"""Draws the pictures of the program's built-in skin into images/ beside
this script (Pillow and the DejaVu fonts from Debian).

Everything is drawn four times larger and scaled down, so edges are smooth.
Button pictures are keyed: their surroundings are magenta (255, 0, 255),
which the skin makes transparent, and their smooth edges are blended with
the colour of the strip they sit on, so no magenta fringe shows. Pictures
the window paints itself keep a real alpha channel. The splash is a Windows
bitmap whose outside is magenta, from which the splash window cuts its
shape.

Run it from any folder: python3 res/skin/make-skin-images.py
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")
SS = 4  # supersampling factor
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
HEADER_TOP = (15, 23, 42)      # slate 900
HEADER_BOTTOM = (30, 41, 59)   # slate 800
PAGE = (248, 250, 252)         # slate 50
BORDER = (226, 232, 240)       # slate 200
MUTED = (100, 116, 139)        # slate 500
ICON = (100, 116, 139)
INK = (15, 23, 42)
BLUE = (37, 99, 235)           # blue 600
BLUE_DARK = (29, 78, 216)      # blue 700
BLUE_LIGHT = (219, 234, 254)   # blue 100
GREEN = (22, 163, 74)
GREEN_DARK = (21, 128, 61)
RED = (220, 38, 38)
RED_DARK = (185, 28, 28)
KEY = (241, 245, 249)          # slate 100
KEY_PRESSED = (226, 232, 240)


# ---------------------------------------------------------------------------
# Canvases

def canvas(w, h, fill=(0, 0, 0, 0)):
    return Image.new("RGBA", (w * SS, h * SS), fill)


def shrink(img):
    return img.resize((img.width // SS, img.height // SS), Image.LANCZOS)


def save_png(img, name):
    img.save(os.path.join(OUT, name), optimize=True)


def keyed(img, backdrop):
    """The picture over its strip's colour, its surroundings magenta."""
    small = shrink(img)
    flat = Image.new("RGB", small.size, backdrop)
    flat.paste(small, mask=small.split()[3])
    alpha = small.split()[3].point(lambda a: 255 if a == 0 else 0)
    flat.paste(Image.new("RGB", small.size, MAGENTA), mask=alpha)
    return flat


def save_keyed(img, backdrop, name):
    keyed(img, backdrop).save(os.path.join(OUT, name))


def s(v):
    return int(round(v * SS))


def box(x0, y0, x1, y1):
    return [s(x0), s(y0), s(x1), s(y1)]


def gradient(w, h, top, bottom):
    img = Image.new("RGBA", (w * SS, h * SS))
    d = ImageDraw.Draw(img)
    for y in range(h * SS):
        t = y / max(1, h * SS - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        d.line([(0, y), (w * SS, y)], fill=c + (255,))
    return img


def translucent(img, draw):
    """Draws with see-through colours onto the picture (Pillow replaces the
    pixels of an RGBA picture instead of blending, so it goes via a layer)."""
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    draw(ImageDraw.Draw(layer))
    img.alpha_composite(layer)


def font(size, bold=False):
    return ImageFont.truetype(FONT_BOLD if bold else FONT, s(size))


# ---------------------------------------------------------------------------
# Icons, drawn into a square at (x, y) of size n, in one colour

def handset(img, cx, cy, n, color, angle=0):
    """A telephone handset centred at (cx, cy), n wide: a curved grip from
    the earpiece (top left) to the mouthpiece (bottom right), whose two ends
    swell towards the inside. angle turns it (degrees, counter-clockwise)."""
    size = s(n) * 2
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    u = size / 2  # the handset fills the middle half of the layer
    o = size / 4
    cx0, cy0 = o + u * 0.98, o + u * 0.98  # centre of the grip's curve
    rm = u * 0.66  # radius of the grip's middle line
    band = u * 0.24
    d.arc([cx0 - rm - band / 2, cy0 - rm - band / 2, cx0 + rm + band / 2, cy0 + rm + band / 2], 182, 268,
          fill=color, width=int(band))
    for a in (182, 268):
        t = math.radians(a)
        ex, ey = cx0 + rm * math.cos(t), cy0 + rm * math.sin(t)
        # The piece: a rounded block along the radius, reaching inwards.
        ix, iy = -math.cos(t), -math.sin(t)   # towards the centre
        tx, ty = -math.sin(t), math.cos(t)    # along the grip
        half_t = u * 0.15
        near, far = -u * 0.13, u * 0.2
        pts = [(ex + ix * near + tx * half_t, ey + iy * near + ty * half_t),
               (ex + ix * far + tx * half_t, ey + iy * far + ty * half_t),
               (ex + ix * far - tx * half_t, ey + iy * far - ty * half_t),
               (ex + ix * near - tx * half_t, ey + iy * near - ty * half_t)]
        d.polygon(pts, fill=color)
        for (px, py) in pts[1:3]:
            pass
        mx, my = ex + ix * far, ey + iy * far
        d.ellipse([mx - half_t, my - half_t, mx + half_t, my + half_t], fill=color)
    layer = layer.rotate(angle, resample=Image.BICUBIC, center=(size / 2, size / 2))
    img.alpha_composite(layer, (int(s(cx) - size / 2), int(s(cy) - size / 2)))


def icon(img, kind, x, y, n, color):
    d = ImageDraw.Draw(img)
    w = max(2, s(n * 0.09))
    cx, cy = x + n / 2, y + n / 2
    if kind == "home":
        d.polygon([(s(cx), s(y + n * 0.12)), (s(x + n * 0.9), s(y + n * 0.48)), (s(x + n * 0.1), s(y + n * 0.48))],
                  fill=color)
        d.rectangle(box(x + n * 0.22, y + n * 0.45, x + n * 0.78, y + n * 0.88), fill=color)
        d.rectangle(box(x + n * 0.42, y + n * 0.6, x + n * 0.58, y + n * 0.88), fill=(0, 0, 0, 0))
    elif kind == "person":
        d.ellipse(box(cx - n * 0.17, y + n * 0.1, cx + n * 0.17, y + n * 0.44), fill=color)
        d.pieslice(box(x + n * 0.16, y + n * 0.5, x + n * 0.84, y + n * 1.18), 180, 360, fill=color)
    elif kind == "person-add":
        icon(img, "person", x - n * 0.12, y, n, color)
        d.rectangle(box(x + n * 0.74, y + n * 0.22, x + n * 0.82, y + n * 0.58), fill=color)
        d.rectangle(box(x + n * 0.6, y + n * 0.36, x + n * 0.96, y + n * 0.44), fill=color)
    elif kind == "dialpad":
        r = n * 0.075
        for row in range(3):
            for col in range(3):
                px, py = x + n * (0.26 + col * 0.24), y + n * (0.16 + row * 0.22)
                d.ellipse(box(px - r, py - r, px + r, py + r), fill=color)
        px, py = cx, y + n * 0.82
        d.ellipse(box(px - r, py - r, px + r, py + r), fill=color)
    elif kind == "handset":
        handset(img, cx, cy, n * 0.95, color)
    elif kind == "direct":
        handset(img, x + n * 0.38, y + n * 0.58, n * 0.72, color)
        d.line([(s(x + n * 0.52), s(y + n * 0.2)), (s(x + n * 0.92), s(y + n * 0.2))], fill=color, width=w)
        d.polygon([(s(x + n * 0.97), s(y + n * 0.2)), (s(x + n * 0.8), s(y + n * 0.08)), (s(x + n * 0.8), s(y + n * 0.32))],
                  fill=color)
    elif kind == "calls":
        handset(img, x + n * 0.42, y + n * 0.56, n * 0.78, color)
        for i, r in enumerate((0.22, 0.38)):
            d.arc(box(x + n * 0.62 - n * r, y + n * 0.38 - n * r, x + n * 0.62 + n * r, y + n * 0.38 + n * r), 280, 350,
                  fill=color, width=w)
    elif kind == "sms":
        d.rounded_rectangle(box(x + n * 0.1, y + n * 0.16, x + n * 0.9, y + n * 0.72), radius=s(n * 0.14), fill=color)
        d.polygon([(s(x + n * 0.28), s(y + n * 0.7)), (s(x + n * 0.26), s(y + n * 0.9)), (s(x + n * 0.5), s(y + n * 0.7))],
                  fill=color)
        for i in range(3):
            px = x + n * (0.32 + i * 0.18)
            d.ellipse(box(px - n * 0.055, y + n * 0.39, px + n * 0.055, y + n * 0.5), fill=(0, 0, 0, 0))
    elif kind == "chat":
        d.rounded_rectangle(box(x + n * 0.06, y + n * 0.12, x + n * 0.66, y + n * 0.56), radius=s(n * 0.12), fill=color)
        d.polygon([(s(x + n * 0.2), s(y + n * 0.54)), (s(x + n * 0.16), s(y + n * 0.7)), (s(x + n * 0.36), s(y + n * 0.54))],
                  fill=color)
        d.rounded_rectangle(box(x + n * 0.4, y + n * 0.4, x + n * 0.94, y + n * 0.8), radius=s(n * 0.11),
                            outline=color, width=w)
        d.polygon([(s(x + n * 0.78), s(y + n * 0.78)), (s(x + n * 0.86), s(y + n * 0.92)), (s(x + n * 0.66), s(y + n * 0.78))],
                  fill=color)
    elif kind == "clock":
        d.ellipse(box(x + n * 0.1, y + n * 0.1, x + n * 0.9, y + n * 0.9), outline=color, width=w)
        d.line([(s(cx), s(cy)), (s(cx), s(y + n * 0.26))], fill=color, width=w)
        d.line([(s(cx), s(cy)), (s(x + n * 0.68), s(y + n * 0.6))], fill=color, width=w)
    elif kind == "search":
        d.ellipse(box(x + n * 0.1, y + n * 0.1, x + n * 0.66, y + n * 0.66), outline=color, width=w)
        d.line([(s(x + n * 0.58), s(y + n * 0.58)), (s(x + n * 0.9), s(y + n * 0.9))], fill=color, width=int(w * 1.4))
    elif kind == "speaker":
        d.polygon([(s(x + n * 0.1), s(y + n * 0.38)), (s(x + n * 0.3), s(y + n * 0.38)), (s(x + n * 0.52), s(y + n * 0.16)),
                   (s(x + n * 0.52), s(y + n * 0.84)), (s(x + n * 0.3), s(y + n * 0.62)), (s(x + n * 0.1), s(y + n * 0.62))],
                  fill=color)
        for r in (0.18, 0.32):
            d.arc(box(x + n * 0.52 - n * r, cy - n * r, x + n * 0.52 + n * r, cy + n * r), 300, 60, fill=color, width=w)
    elif kind == "mic":
        d.rounded_rectangle(box(cx - n * 0.15, y + n * 0.08, cx + n * 0.15, y + n * 0.6), radius=s(n * 0.15), fill=color)
        d.arc(box(cx - n * 0.28, y + n * 0.22, cx + n * 0.28, y + n * 0.74), 0, 180, fill=color, width=w)
        d.line([(s(cx), s(y + n * 0.74)), (s(cx), s(y + n * 0.9))], fill=color, width=w)
        d.line([(s(cx - n * 0.18), s(y + n * 0.9)), (s(cx + n * 0.18), s(y + n * 0.9))], fill=color, width=w)
    elif kind == "gear":
        r_out, r_in = n * 0.42, n * 0.3
        pts = []
        for i in range(32):
            a = i * math.pi / 16
            r = r_out if (i // 2) % 2 == 0 else r_in
            pts.append((s(cx + r * math.cos(a)), s(cy + r * math.sin(a))))
        d.polygon(pts, fill=color)
        d.ellipse(box(cx - n * 0.12, cy - n * 0.12, cx + n * 0.12, cy + n * 0.12), fill=(0, 0, 0, 0))
    elif kind == "update":
        d.arc(box(x + n * 0.14, y + n * 0.14, x + n * 0.86, y + n * 0.86), 320, 240, fill=color, width=w)
        a = math.radians(240)
        px, py = cx + n * 0.36 * math.cos(a), cy + n * 0.36 * math.sin(a)
        d.polygon([(s(px + n * 0.16), s(py + n * 0.02)), (s(px - n * 0.06), s(py - n * 0.14)), (s(px - n * 0.02), s(py + n * 0.16))],
                  fill=color)
        d.line([(s(cx), s(y + n * 0.32)), (s(cx), s(y + n * 0.6))], fill=color, width=w)
        d.polygon([(s(cx - n * 0.12), s(y + n * 0.52)), (s(cx + n * 0.12), s(y + n * 0.52)), (s(cx), s(y + n * 0.68))], fill=color)
    elif kind == "avatar":
        d.ellipse(box(x + n * 0.06, y + n * 0.06, x + n * 0.94, y + n * 0.94), outline=color, width=w)
        d.ellipse(box(cx - n * 0.13, y + n * 0.24, cx + n * 0.13, y + n * 0.5), fill=color)
        d.chord(box(x + n * 0.24, y + n * 0.56, x + n * 0.76, y + n * 1.0), 180, 360, fill=color)
    elif kind == "resize":
        for (ax, ay, bx, by) in ((0.58, 0.42, 0.88, 0.12), (0.42, 0.58, 0.12, 0.88)):
            d.line([(s(x + n * ax), s(y + n * ay)), (s(x + n * bx), s(y + n * by))], fill=color, width=w)
        d.polygon([(s(x + n * 0.92), s(y + n * 0.08)), (s(x + n * 0.62), s(y + n * 0.1)), (s(x + n * 0.9), s(y + n * 0.38))], fill=color)
        d.polygon([(s(x + n * 0.08), s(y + n * 0.92)), (s(x + n * 0.38), s(y + n * 0.9)), (s(x + n * 0.1), s(y + n * 0.62))], fill=color)
    elif kind == "minimize":
        d.line([(s(x + n * 0.25), s(y + n * 0.62)), (s(x + n * 0.75), s(y + n * 0.62))], fill=color, width=w)
    elif kind == "maximize":
        d.rectangle(box(x + n * 0.27, y + n * 0.27, x + n * 0.73, y + n * 0.73), outline=color, width=w)
    elif kind == "close":
        d.line([(s(x + n * 0.28), s(y + n * 0.28)), (s(x + n * 0.72), s(y + n * 0.72))], fill=color, width=w)
        d.line([(s(x + n * 0.72), s(y + n * 0.28)), (s(x + n * 0.28), s(y + n * 0.72))], fill=color, width=w)
    elif kind == "question":
        f = font(n * 0.72, bold=True)
        d.text((s(cx), s(cy)), "?", font=f, fill=color, anchor="mm")
    else:
        raise ValueError(kind)


# ---------------------------------------------------------------------------
# The main window

def header():
    img = gradient(400, 64, HEADER_TOP, HEADER_BOTTOM)
    save_png(shrink(img), "1-header.png")


def logo():
    img = canvas(160, 36)
    d = ImageDraw.Draw(img)
    d.ellipse(box(0, 2, 32, 34), fill=BLUE + (255,))
    handset(img, 16, 18, 22, WHITE + (255,))
    d.text((s(42), s(18)), "Phonaro", font=font(21, bold=True), fill=WHITE + (255,), anchor="lm")
    save_png(shrink(img), "2-logo.png")


def strip(name, w, h, top_border=False, bottom_border=True):
    img = canvas(w, h, WHITE + (255,))
    d = ImageDraw.Draw(img)
    if bottom_border:
        d.rectangle(box(0, h - 1, w, h), fill=BORDER + (255,))
    if top_border:
        d.rectangle(box(0, 0, w, 1), fill=BORDER + (255,))
    save_png(shrink(img), name)


def round_button(name, n, fill, glyph, glyph_color, backdrop, ring=None, angle=0):
    img = canvas(n, n)
    d = ImageDraw.Draw(img)
    d.ellipse(box(0.5, 0.5, n - 0.5, n - 0.5), fill=fill + (255,))
    if ring:
        d.ellipse(box(0.5, 0.5, n - 0.5, n - 0.5), outline=ring + (255,), width=s(1))
    if glyph == "handset":
        handset(img, n / 2, n / 2, n * 0.62, glyph_color + (255,), angle)
    else:
        icon(img, glyph, n * 0.22, n * 0.22, n * 0.56, glyph_color + (255,))
    save_keyed(img, backdrop, name)


def icon_button(name, w, h, kind, color, backdrop, plate=None, icon_size=None):
    img = canvas(w, h)
    if plate:
        ImageDraw.Draw(img).rounded_rectangle(box(1, 1, w - 1, h - 1), radius=s(8), fill=plate + (255,))
    n = icon_size or min(w, h) * 0.56
    icon(img, kind, (w - n) / 2, (h - n) / 2, n, color + (255,))
    save_keyed(img, backdrop, name)


def tab(name, kind):
    icon_button("tab." + name + ".png", 52, 44, kind, ICON, WHITE, icon_size=22)
    icon_button("tab." + name + ".pressed.png", 52, 44, kind, BLUE, WHITE, plate=BLUE_LIGHT, icon_size=22)


def pill(name, w, h, fill, backdrop, outline=None):
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(box(0.5, 0.5, w - 0.5, h - 0.5), radius=s(h / 2), fill=fill + (255,),
                        outline=(outline + (255,)) if outline else None, width=s(1))
    save_keyed(img, backdrop, name)


def small_icon(name, kind, color):
    img = canvas(20, 20)
    icon(img, kind, 1, 1, 18, color + (255,))
    save_png(shrink(img), name)


def offline_picture():
    img = canvas(96, 96)
    d = ImageDraw.Draw(img)
    d.ellipse(box(4, 4, 92, 92), fill=KEY + (255,))
    handset(img, 48, 50, 52, MUTED + (255,))
    d.line([(s(22), s(22)), (s(74), s(74))], fill=RED + (255,), width=s(5))
    save_png(shrink(img), "offline.png")


# ---------------------------------------------------------------------------
# Pages

KEYS = [("1", ""), ("2", "ABC"), ("3", "DEF"), ("4", "GHI"), ("5", "JKL"), ("6", "MNO"), ("7", "PQRS"), ("8", "TUV"),
        ("9", "WXYZ"), ("asterisk", ""), ("0", "+"), ("hash", "")]


def numpad_key(key, letters, pressed):
    n = 64
    img = canvas(n, n)
    d = ImageDraw.Draw(img)
    d.ellipse(box(0.5, 0.5, n - 0.5, n - 0.5), fill=(KEY_PRESSED if pressed else KEY) + (255,))
    label = {"asterisk": "*", "hash": "#"}.get(key, key)
    y = n / 2 - (5 if letters else 0)
    d.text((s(n / 2), s(y)), label, font=font(24 if label != "*" else 30), fill=INK + (255,), anchor="mm")
    if letters:
        d.text((s(n / 2), s(n / 2 + 15)), letters, font=font(9, bold=True), fill=MUTED + (255,), anchor="mm")
    save_keyed(img, WHITE, "numpad.%s%s.png" % (key, ".pressed" if pressed else ""))


def start_picture():
    img = canvas(180, 150)
    d = ImageDraw.Draw(img)
    d.ellipse(box(30, 10, 170, 150), fill=BLUE_LIGHT + (255,))
    d.ellipse(box(62, 42, 138, 118), fill=BLUE + (255,))
    handset(img, 100, 80, 50, WHITE + (255,))
    for r in (48, 62):
        d.arc(box(100 - r, 80 - r, 100 + r, 80 + r), 300, 340, fill=BLUE + (255,), width=s(4))
        d.arc(box(100 - r, 80 - r, 100 + r, 80 + r), 120, 160, fill=BLUE + (255,), width=s(4))
    d.ellipse(box(8, 108, 24, 124), fill=GREEN + (255,))
    d.ellipse(box(150, 4, 162, 16), fill=(251, 191, 36, 255))
    save_png(shrink(img), "start.picture.png")


def watermark():
    img = canvas(72, 72)
    d = ImageDraw.Draw(img)
    d.ellipse(box(0, 0, 72, 72), fill=(241, 245, 249, 255))
    handset(img, 36, 37, 40, (203, 213, 225, 255))
    save_png(shrink(img), "watermark.png")


# ---------------------------------------------------------------------------
# Splash, getting started and the taskbar popups

def splash():
    w, h = 380, 230
    img = gradient(w, h, (30, 64, 175), (15, 23, 42))
    for i, r in enumerate((240, 180, 120)):
        translucent(img, lambda d: d.ellipse(box(w - r * 0.55, -r * 0.45, w + r * 0.45, r * 0.55),
                                             outline=(255, 255, 255, 22 + i * 8), width=s(2)))
    d = ImageDraw.Draw(img)
    d.ellipse(box(28, 56, 92, 120), fill=BLUE + (255,))
    handset(img, 60, 89, 42, WHITE + (255,))
    d.text((s(108), s(86)), "Phonaro", font=font(40, bold=True), fill=WHITE + (255,), anchor="lm")
    d.text((s(110), s(124)), "Calls, messages and chat", font=font(14), fill=(191, 219, 254, 255), anchor="lm")
    d.text((s(28), s(h - 28)), "Starting...", font=font(11), fill=(148, 163, 184, 255), anchor="lm")
    small = shrink(img).convert("RGB")
    # The splash window takes its shape from the magenta outside: hard corners.
    mask = Image.new("L", small.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, w - 1, h - 1], radius=18, fill=255)
    out = Image.new("RGB", small.size, MAGENTA)
    out.paste(small, mask=mask)
    out.save(os.path.join(OUT, "splash.bmp"))


def getting_started():
    w, h = 164, 314
    img = gradient(w, h, BLUE, (30, 58, 138))
    translucent(img, lambda d: d.ellipse(box(-40, 170, 200, 410), fill=(255, 255, 255, 18)))
    d = ImageDraw.Draw(img)
    d.ellipse(box(44, 60, 120, 136), fill=(255, 255, 255, 255))
    handset(img, 82, 98, 46, BLUE + (255,))
    d.text((s(w / 2), s(164)), "Phonaro", font=font(20, bold=True), fill=WHITE + (255,), anchor="mm")
    d.text((s(w / 2), s(188)), "Getting started", font=font(11), fill=(191, 219, 254, 255), anchor="mm")
    save_png(shrink(img).convert("RGB"), "gettingstarted.png")


def taskbar_popup():
    w, h = 240, 100
    img = gradient(w, h, (255, 255, 255), (241, 245, 249))
    d = ImageDraw.Draw(img)
    d.rectangle(box(0, 0, w, 4), fill=BLUE + (255,))
    d.rectangle(box(0, 0, w - 0.25, h - 0.25), outline=BORDER + (255,), width=s(1))
    shrink(img).convert("RGB").save(os.path.join(OUT, "taskbar.bmp"))
    for name, fill, angle in (("answer", GREEN, 0), ("hangup", RED, 135), ("call", BLUE, 0)):
        img = canvas(28, 28)
        ImageDraw.Draw(img).ellipse(box(0.5, 0.5, 27.5, 27.5), fill=fill + (255,))
        handset(img, 14, 14, 17, WHITE + (255,), angle)
        keyed(img, (248, 250, 252)).save(os.path.join(OUT, "taskbar.%s.bmp" % name))


def main():
    os.makedirs(OUT, exist_ok=True)
    header()
    logo()
    strip("3-dialbar.png", 400, 56)
    strip("4-tabbar.png", 400, 48)
    strip("5-footer.png", 400, 112, top_border=True, bottom_border=False)
    small_icon("6-speaker.png", "speaker", MUTED)
    small_icon("7-mic.png", "mic", MUTED)
    offline_picture()

    for kind in ("minimize", "maximize", "close"):
        icon_button("window.%s.png" % kind, 22, 22, kind, (203, 213, 225), HEADER_TOP, icon_size=16)
        icon_button("window.%s.pressed.png" % kind, 22, 22, kind, WHITE, HEADER_TOP, plate=(51, 65, 85), icon_size=16)
    for name, kind in (("profile", "avatar"), ("options", "gear"), ("liveupdate", "update")):
        icon_button("header.%s.png" % name, 34, 34, kind, (226, 232, 240), HEADER_BOTTOM, icon_size=20)
        icon_button("header.%s.pressed.png" % name, 34, 34, kind, WHITE, HEADER_BOTTOM, plate=(51, 65, 85), icon_size=20)

    round_button("call.png", 44, GREEN, "handset", WHITE, WHITE)
    round_button("call.pressed.png", 44, GREEN_DARK, "handset", WHITE, WHITE)
    round_button("hangup.png", 44, RED, "handset", WHITE, WHITE, angle=135)
    round_button("hangup.pressed.png", 44, RED_DARK, "handset", WHITE, WHITE, angle=135)

    for name, kind in (("start", "home"), ("contacts", "person"), ("dialpad", "dialpad"), ("directcall", "direct"),
                       ("sms", "sms"), ("calllist", "clock"), ("activecalls", "calls")):
        tab(name, kind)

    for name, kind in (("addcontact", "person-add"), ("search", "search"), ("chat", "chat"), ("speakerphone", "speaker"),
                       ("directcall", "direct"), ("size", "resize")):
        icon_button("action.%s.png" % name, 40, 36, kind, ICON, WHITE, icon_size=20)
        icon_button("action.%s.pressed.png" % name, 40, 36, kind, BLUE, WHITE, plate=BLUE_LIGHT, icon_size=20)

    pill("button.primary.png", 104, 32, BLUE, WHITE)
    pill("button.primary.pressed.png", 104, 32, BLUE_DARK, WHITE)
    pill("button.secondary.png", 104, 32, WHITE, WHITE, outline=BORDER)
    pill("button.secondary.pressed.png", 104, 32, KEY, WHITE, outline=BORDER)
    pill("button.credit.png", 92, 22, BLUE, WHITE)
    round_button("button.help.png", 32, KEY, "question", MUTED, WHITE)
    round_button("button.help.pressed.png", 32, KEY_PRESSED, "question", INK, WHITE)

    for key, letters in KEYS:
        numpad_key(key, letters, False)
        numpad_key(key, letters, True)
    start_picture()
    watermark()
    splash()
    getting_started()
    taskbar_popup()


if __name__ == "__main__":
    main()
