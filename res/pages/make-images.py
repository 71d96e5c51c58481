#!/usr/bin/env python3
"""Draws the pages' pictures with transparency: the history list's row
icons (20 x 20: call discs with their direction and outcome marks, message
sheets, envelopes and recorders), the active calls list's picture of a
caller without a display picture (96 x 96, a telephone handset) and its
hold mark (24 x 24). ImageMagick's convert renders them; run it from any
folder, it writes into images/ beside itself."""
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


def main():
    os.makedirs(OUT, exist_ok=True)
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
