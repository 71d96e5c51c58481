#!/usr/bin/env python3
"""Draws the pages' pictures with transparency: the history list's row
icons (20 x 20: call discs with their direction and outcome marks, message
sheets, envelopes and recorders), the active calls list's picture of a
caller without a display picture (96 x 96, a telephone handset) and its
hold mark (24 x 24), and the contact list's pictures: faces, status badges,
contact cards, the mobile mark and the envelope (16 x 16 and smaller), and
three strips of 16 x 16 icons on magenta, which stands for transparent
(the page's icons, the number types and the group arrows). ImageMagick's
convert renders them; run it from any folder, it writes into images/
beside itself."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

GREEN, BLUE, RED = "#2f9e44", "#2f6fd0", "#d0312d"
WHITE, DARK = "#ffffff", "#3a4048"


def convert(draw, target, size=20):
    subprocess.run(["convert", "-size", f"{size}x{size}", "xc:none", "-strokewidth", "1"] + draw +
                   [os.path.join(OUT, target)], check=True)


def disc(colour):
    return ["-fill", colour, "-stroke", "none", "-draw", "circle 9.5,9.5 9.5,1"]


def arrow(direction):
    """A white arrow pointing down (incoming) or up (outgoing)."""
    if direction == "down":
        points = "8,4 11,4 11,10 14,10 9.5,15 5,10 8,10"
    else:
        points = "8,15 11,15 11,9 14,9 9.5,4 5,9 8,9"
    return ["-fill", WHITE, "-stroke", "none", "-draw", f"polygon {points}"]


def both_arrows():
    return ["-fill", WHITE, "-stroke", "none",
            "-draw", "polygon 4,7 8,3 8,5.5 15,5.5 15,8.5 8,8.5 8,11",
            "-draw", "polygon 15,12.5 11,8.5 11,11 4,11 4,14 11,14 11,16.5"]


# The outcome marks, drawn in the lower right corner over a disc.
def warning():
    return ["-fill", RED, "-stroke", WHITE, "-draw", "polygon 14.5,10 19.5,19.5 9.5,19.5",
            "-fill", WHITE, "-stroke", "none", "-draw", "rectangle 14,13 15,16", "-draw", "point 14,18"]


def busy():
    return ["-fill", RED, "-stroke", WHITE, "-draw", "circle 14.5,14.5 14.5,9.5",
            "-fill", WHITE, "-stroke", "none", "-draw", "rectangle 11.5,13.5 17.5,15.5"]


def failure():
    return ["-fill", DARK, "-stroke", WHITE, "-draw", "rectangle 12,12 18,18",
            "-stroke", WHITE, "-draw", "line 13,17 17,13"]


def cross():
    return ["-stroke", WHITE, "-strokewidth", "4", "-draw", "line 11,11 18,18", "-draw", "line 18,11 11,18",
            "-stroke", RED, "-strokewidth", "2", "-draw", "line 11,11 18,18", "-draw", "line 18,11 11,18",
            "-strokewidth", "1"]


def sheet(mark):
    """A message sheet with an exclamation mark or an arrow."""
    draw = ["-fill", "#fbfbf4", "-stroke", "#7d8591", "-draw", "rectangle 3,1 16,18",
            "-stroke", "#b8bec6", "-draw", "line 5,5 14,5", "-draw", "line 5,8 14,8", "-draw", "line 5,11 10,11"]
    if mark == "unread":
        draw += ["-fill", RED, "-stroke", "none", "-draw", "rectangle 13,9 15,15", "-draw", "rectangle 13,17 15,19"]
    else:
        draw += ["-fill", BLUE, "-stroke", "none", "-draw", "polygon 11,13 16,13 16,10 19,15 16,19 16,17 11,17"]
    return draw


def envelope(colour, outgoing):
    draw = ["-fill", "#fbfbf4", "-stroke", "#7d8591", "-draw", "rectangle 1,4 16,15",
            "-fill", "none", "-draw", "polyline 1,4 8.5,10 16,4"]
    if outgoing:
        draw += ["-fill", colour, "-stroke", WHITE, "-draw", "polygon 11,12 15,12 15,9 19.5,14 15,19 15,16 11,16"]
    else:
        draw += ["-fill", colour, "-stroke", WHITE, "-draw", "polygon 19,12 15,12 15,9 10.5,14 15,19 15,16 19,16"]
    return draw


def recorder(colour):
    return ["-fill", "#5a6068", "-stroke", "none", "-draw", "roundrectangle 1,5 18,15 2,2",
            "-fill", WHITE, "-draw", "circle 5.5,10 5.5,7.5", "-draw", "circle 13.5,10 13.5,7.5",
            "-fill", "#5a6068", "-draw", "circle 5.5,10 5.5,9", "-draw", "circle 13.5,10 13.5,9",
            "-fill", colour, "-stroke", WHITE, "-draw", "circle 16,4 16,0.5"]


def handset():
    """A grey rounded square with a dark handset lying across it."""
    return ["-fill", "#e9ecef", "-stroke", "#adb5bd", "-strokewidth", "2",
            "-draw", "roundrectangle 2,2 93,93 14,14",
            "-fill", DARK, "-stroke", "none",
            "-draw", "roundrectangle 14,30 36,50 8,8",
            "-draw", "roundrectangle 60,30 82,50 8,8",
            "-draw", "roundrectangle 22,22 74,34 6,6",
            "-fill", "#5a6068",
            "-draw", "roundrectangle 26,56 70,80 6,6",
            "-fill", "#e9ecef",
            "-draw", "circle 48,68 48,62"]


def hold_mark():
    """Two orange bars on a disc: the call waits."""
    return ["-fill", "#f08c00", "-stroke", "none", "-draw", "circle 11.5,11.5 11.5,0.5",
            "-fill", WHITE, "-draw", "rectangle 7,6 10,17", "-draw", "rectangle 13,6 16,17"]


# ---- The contact list ----------------------------------------------------

# Letters of three by five pixels for the SIP and TEST badges: rows of
# columns lit.
LETTERS = {
    "S": ["###", "#..", "###", "..#", "###"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "E": ["###", "#..", "##.", "#..", "###"],
}


def word(text, left, top, colour):
    points = []
    for n, letter in enumerate(text):
        for row, line in enumerate(LETTERS[letter]):
            for column, lit in enumerate(line):
                if lit == "#":
                    points += ["-draw", f"point {left + 4 * n + column},{top + row}"]
    return ["-fill", colour, "-stroke", "none"] + points


def face(colour):
    """A round face with eyes and a smile."""
    return ["-fill", colour, "-stroke", "#40454c", "-draw", "circle 7.5,7.5 7.5,1",
            "-fill", "#40454c", "-stroke", "none", "-draw", "rectangle 5,5 6,6", "-draw", "rectangle 9,5 10,6",
            "-fill", "none", "-stroke", "#40454c", "-draw", "arc 4,6 11,11 20,160"]


def badge(draw):
    """A mark in the lower right quarter, over the face."""
    return ["-strokewidth", "1"] + draw


def status_badges():
    ring = ["-stroke", WHITE, "-draw", "circle 12,12 12,8"]
    return {
        "badge-online.png": badge(["-fill", GREEN] + ring + ["-stroke", WHITE, "-fill", "none",
                                                             "-draw", "polyline 10,12 11.5,13.5 14,10.5"]),
        "badge-away.png": badge(["-fill", "#8a9099"] + ring + ["-stroke", WHITE, "-fill", "none",
                                                               "-draw", "polyline 12,10 12,12 14,12"]),
        "badge-na.png": badge(["-fill", BLUE] + ring + ["-fill", WHITE, "-stroke", "none",
                                                        "-draw", "circle 12,12 12,9.5",
                                                        "-fill", BLUE, "-draw", "circle 13.5,11 13.5,9"]),
        "badge-busy.png": badge(["-fill", RED] + ring + ["-fill", WHITE, "-stroke", "none",
                                                         "-draw", "rectangle 10,11.5 14,12.5"]),
        "badge-offline.png": badge(["-stroke", WHITE, "-strokewidth", "3", "-draw", "line 9,9 15,15",
                                    "-draw", "line 15,9 9,15", "-stroke", "#1a1a1a", "-strokewidth", "1.5",
                                    "-draw", "line 9,9 15,15", "-draw", "line 15,9 9,15"]),
        "badge-sip.png": badge(["-fill", "#5f3dc4", "-stroke", WHITE, "-draw", "rectangle 3,9 15,15"] +
                               word("SIP", 4, 10, WHITE)),
        "badge-approval.png": badge(["-fill", BLUE] + ring + ["-fill", WHITE, "-stroke", "none",
                                                              "-draw", "rectangle 11.5,9.5 12.5,12.5",
                                                              "-draw", "rectangle 11.5,14 12.5,14.5"]),
        "badge-test.png": badge(["-fill", "#e8590c", "-stroke", WHITE, "-draw", "rectangle 0,9 15,15"] +
                                word("TEST", 0.5, 10, WHITE)),
    }


def card(exclamation):
    """A contact card: a head and lines on a white card."""
    draw = ["-fill", "#fbfbf4", "-stroke", "#7d8591", "-draw", "rectangle 1,3 14,13",
            "-fill", "#8a9099", "-stroke", "none", "-draw", "circle 4.5,7 4.5,5", "-draw", "rectangle 2.5,9 6.5,11",
            "-fill", "#b8bec6", "-draw", "rectangle 8,6 12,6", "-draw", "rectangle 8,9 12,9"]
    if exclamation:
        draw += ["-fill", RED, "-stroke", WHITE, "-draw", "circle 12,12 12,8",
                 "-fill", WHITE, "-stroke", "none", "-draw", "rectangle 11.5,9.5 12.5,12.5",
                 "-draw", "rectangle 11.5,14 12.5,14.5"]
    return draw


def mobile(left=0, top=0):
    """A small mobile telephone, 6 x 12."""
    return ["-fill", DARK, "-stroke", "none", "-draw", f"roundrectangle {left},{top} {left + 5},{top + 11} 1,1",
            "-fill", "#9fd3ff", "-draw", f"rectangle {left + 1},{top + 2} {left + 4},{top + 6}",
            "-fill", "#9aa0a8", "-draw", f"rectangle {left + 1},{top + 8} {left + 4},{top + 9}"]


def letter():
    """A closed envelope, 16 x 16."""
    return ["-fill", "#fbfbf4", "-stroke", "#7d8591", "-draw", "rectangle 1,3 14,12",
            "-fill", "none", "-draw", "polyline 1,3 7.5,8.5 14,3"]


# Icons of the strips, each drawn into its 16 x 16 cell at the offset.
def lightning(x):
    return ["-fill", "#f5c518", "-stroke", "#9a7b00", "-draw",
            f"polygon {x + 9},1 {x + 3},9 {x + 7},9 {x + 5},15 {x + 12},6 {x + 8},6 {x + 10},1"]


def bubble(x):
    return ["-fill", WHITE, "-stroke", BLUE, "-draw", f"roundrectangle {x + 1},2 {x + 14},11 3,3",
            "-fill", WHITE, "-draw", f"polygon {x + 4},10 {x + 4},14 {x + 8},10",
            "-fill", BLUE, "-stroke", "none", "-draw", f"rectangle {x + 4},6 {x + 5},7",
            "-draw", f"rectangle {x + 7},6 {x + 8},7", "-draw", f"rectangle {x + 10},6 {x + 11},7"]


def globe(x):
    return ["-fill", "#74c0fc", "-stroke", BLUE, "-draw", f"circle {x + 7.5},7.5 {x + 7.5},1",
            "-fill", "none", "-draw", f"ellipse {x + 7.5},7.5 3,6.5 0,360",
            "-draw", f"line {x + 1},7.5 {x + 14},7.5"]


def ball(x):
    return ["-fill", "#9aa0a8", "-stroke", "#5a6068", "-draw", f"circle {x + 7.5},7.5 {x + 7.5},3"]


def house(x):
    return ["-fill", RED, "-stroke", "#862e2b", "-draw", f"polygon {x + 1},8 {x + 7.5},2 {x + 14},8",
            "-fill", "#f1e3c6", "-stroke", "#7d6a46", "-draw", f"rectangle {x + 3},8 {x + 12},14",
            "-fill", "#7d6a46", "-stroke", "none", "-draw", f"rectangle {x + 6},10 {x + 9},14"]


def headset(x):
    return ["-fill", "none", "-stroke", DARK, "-strokewidth", "2", "-draw", f"arc {x + 2},2 {x + 13},13 180,360",
            "-strokewidth", "1", "-fill", DARK, "-stroke", "none",
            "-draw", f"roundrectangle {x + 1},7 {x + 4},12 1,1", "-draw", f"roundrectangle {x + 11},7 {x + 14},12 1,1",
            "-fill", "none", "-stroke", DARK, "-draw", f"polyline {x + 12},12 {x + 12},14 {x + 8},14"]


def office(x):
    draw = ["-fill", "#adb5bd", "-stroke", "#5a6068", "-draw", f"rectangle {x + 3},1 {x + 12},14",
            "-fill", "#4dabf7", "-stroke", "none"]
    for row in (3, 6, 9):
        draw += ["-draw", f"rectangle {x + 5},{row} {x + 6},{row + 1}", "-draw", f"rectangle {x + 9},{row} {x + 10},{row + 1}"]
    return draw + ["-fill", "#5a6068", "-draw", f"rectangle {x + 7},11 {x + 8},14"]


def group_arrow(x, colour, down):
    points = (f"{x + 4},6 {x + 12},6 {x + 8},11" if down else f"{x + 6},3 {x + 11},7.5 {x + 6},12")
    return ["-fill", colour, "-stroke", "none", "-draw", f"polygon {points}"]


def strip(cells, target):
    """16 x 16 icons side by side on magenta, written as a 24-bit bitmap."""
    draw = []
    for n, cell in enumerate(cells):
        if cell:
            draw += cell(16 * n)
    subprocess.run(["convert", "-size", f"{16 * len(cells)}x16", "xc:#ff00ff", "+antialias", "-strokewidth", "1"] +
                   draw + ["-type", "TrueColor", "BMP3:" + os.path.join(OUT, target)], check=True)


def contact_list_pictures():
    faces = {
        "face-phone.png": face("#51cf66"),
        "face-online.png": face("#ffd43b"),
        "face-offline.png": face("#adb5bd"),
        "face-number.png": face("#69db7c"),
        "card.png": card(False),
        "card-empty.png": card(True),
        "envelope.png": letter(),
    }
    for target, draw in list(faces.items()) + list(status_badges().items()):
        convert(draw, target, 16)
    subprocess.run(["convert", "-size", "6x12", "xc:none"] + mobile() + [os.path.join(OUT, "mobile-mark.png")],
                   check=True)
    page = [None] * 16
    page[11] = lightning
    page[14] = lambda x: mobile(x + 5, 2)
    page[15] = bubble
    strip(page, "page-icons.bmp")
    strip([globe, ball, house, lambda x: mobile(x + 5, 2), headset, office], "number-types.bmp")
    strip([lambda x: group_arrow(x, "#8a9099", False), lambda x: group_arrow(x, "#ff8040", False),
           lambda x: group_arrow(x, "#8a9099", True), lambda x: group_arrow(x, "#ff8040", True)], "group-arrows.bmp")


def main():
    os.makedirs(OUT, exist_ok=True)
    contact_list_pictures()
    incoming = disc(GREEN) + arrow("down")
    outgoing = disc(BLUE) + arrow("up")
    pictures = {
        "call-in.png": incoming,
        "call-out.png": outgoing,
        "call-in-warning.png": incoming + warning(),
        "call-out-warning.png": outgoing + warning(),
        "call-in-busy.png": incoming + busy(),
        "call-out-busy.png": outgoing + busy(),
        "call-in-failed.png": incoming + failure(),
        "call-out-failed.png": outgoing + failure(),
        "call-in-cancelled.png": incoming + cross(),
        "call-out-cancelled.png": outgoing + cross(),
        "message-unread.png": sheet("unread"),
        "message-read.png": sheet("read"),
        "phone-to-phone.png": disc(GREEN) + both_arrows(),
        "sms-in.png": envelope(GREEN, False),
        "sms-pending.png": envelope(BLUE, True),
        "sms-delivered.png": envelope(GREEN, True),
        "sms-failed.png": envelope(RED, True),
        "voicemail.png": recorder(RED),
        "recording.png": recorder(GREEN),
    }
    for target, draw in pictures.items():
        convert(draw, target)
    convert(handset(), "call-picture.png", 96)
    convert(hold_mark(), "hold.png", 24)


if __name__ == "__main__":
    main()
