#!/usr/bin/env python3
"""Draws the options' pictures: the bandwidth test's rating marks (20 x 20:
a filled mark, an empty one, and the grey one shown while there is no
rating), the bandwidth host's banner picture (96 x 96: a speed gauge), the
audio wizard's banner picture (96 x 96: a headset), the options sheet's
page icons (24 x 24) and the pages' small pictures beside their settings
(16 x 16). ImageMagick's convert renders them; run it from any
folder, it writes into images/ beside itself."""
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


def headset(target):
    # The band over the head: a white disc, its inside and lower half blued
    # over again (convert closes a stroked arc with a chord).
    draw = ["-fill", "#1f5fa8", "-stroke", "none", "-draw", "circle 48,52 48,8",
            "-fill", "#ffffff", "-draw", "circle 48,52 48,26", "-fill", "#1f5fa8",
            "-draw", "circle 48,52 48,32", "-draw", "rectangle 18,53 78,80"]
    # Two ear cups and the microphone's arm towards the mouth.
    draw += ["-fill", "#ffffff", "-stroke", "none",
             "-draw", "roundrectangle 18,42 32,66 4,4", "-draw", "roundrectangle 64,42 78,66 4,4",
             "-fill", "none", "-stroke", "#e8731c", "-strokewidth", "4", "-draw", "line 26,66 40,80",
             "-fill", "#e8731c", "-stroke", "none", "-draw", "circle 44,82 44,77"]
    convert(96, draw, target)


# One glyph per page of the options sheet, white on a coloured tile.
PAGE_GLYPHS = {
    "general": ("#4a7fc1", ["-draw", "circle 12,12 12,5", "-fill", "#4a7fc1", "-draw", "circle 12,12 12,9"]),
    "privacy": ("#6b8e23", ["-draw", "roundrectangle 6,11 18,20 2,2", "-fill", "none", "-stroke", "#ffffff",
                            "-strokewidth", "2", "-draw", "arc 8,4 16,16 180,360"]),
    "notifications": ("#d08a1a", ["-draw", "polygon 12,4 17,9 17,15 19,17 5,17 7,15 7,9",
                                  "-draw", "circle 12,19 12,21"]),
    "sound-devices": ("#7b5ea7", ["-draw", "polygon 5,9 9,9 14,5 14,19 9,15 5,15", "-fill", "none",
                                  "-stroke", "#ffffff", "-strokewidth", "2", "-draw", "arc 12,7 20,17 300,60"]),
    "hotkeys": ("#5a6b7b", ["-draw", "roundrectangle 4,7 20,17 2,2", "-fill", "#5a6b7b",
                            "-draw", "rectangle 7,10 9,12", "-draw", "rectangle 11,10 13,12",
                            "-draw", "rectangle 15,10 17,12", "-draw", "rectangle 8,14 16,15"]),
    "connection": ("#2a9d8f", ["-fill", "none", "-stroke", "#ffffff", "-strokewidth", "2",
                               "-draw", "circle 12,12 12,5", "-draw", "line 5,12 19,12",
                               "-draw", "ellipse 12,12 3,7 0,360"]),
    "advanced": ("#8a5a44", ["-draw", "rectangle 10,4 14,20", "-draw", "rectangle 4,10 20,14",
                             "-fill", "#8a5a44", "-draw", "circle 12,12 12,9"]),
    "call-settings": ("#2e8b57", ["-draw", "roundrectangle 5,8 19,16 3,3", "-fill", "#2e8b57",
                                  "-draw", "rectangle 9,12 15,17"]),
    "caller-id": ("#b5485d", ["-draw", "circle 12,9 12,5", "-draw", "ellipse 12,19 7,5 180,360"]),
}


def page_icon(name, target):
    tile, glyph = PAGE_GLYPHS[name]
    draw = ["-fill", tile, "-stroke", "none", "-draw", "roundrectangle 0,0 23,23 4,4",
            "-fill", "#ffffff", "-stroke", "none"] + glyph
    convert(24, draw, target)


# The pages' small pictures, white glyphs on a coloured tile as the page
# icons are; the glyphs keep clear of the tile's left quarter, so that the
# tile's own colour shows there.
SMALL_GLYPHS = {
    # General: the two idle times (a clock at two hours) and the profile.
    "away": ("#e0a800", ["-draw", "circle 9,8 9,3", "-fill", "#e0a800", "-draw", "circle 9,8 9,4",
                         "-fill", "#ffffff", "-draw", "rectangle 8.5,5 9.5,8.5", "-draw", "rectangle 9,7.5 12,8.5"]),
    "not-available": ("#c8402a", ["-draw", "circle 9,8 9,3", "-fill", "#c8402a", "-draw", "rectangle 6,7 12,9"]),
    "profile": ("#4a7fc1", ["-draw", "circle 9,6 9,3.5", "-draw", "ellipse 9,14 4.5,4 180,360"]),
    # Privacy: who may call, who may chat.
    "allow-calls": ("#3a8d3a", ["-draw", "polygon 5,4 7,3 8,6 7,7 9,10 10,9 13,10 12,12 9,12 5,7"]),
    "allow-chats": ("#3d6fb6", ["-draw", "roundrectangle 4,3 14,10 2,2", "-draw", "polygon 6,9 9,9 6,13"]),
    # Notifications, one beside each choice.
    "comes-online": ("#2e9d4e", ["-draw", "circle 9,8 9,4"]),
    "calls-me": ("#2a7fb0", ["-draw", "polygon 5,4 7,3 8,6 7,7 9,10 10,9 13,10 12,12 9,12 5,7"]),
    "authorizes-me": ("#6b8e23", ["-fill", "none", "-stroke", "#ffffff", "-strokewidth", "2",
                                  "-draw", "polyline 5,8 8,11 13,4"]),
    "incoming-call": ("#1f8f7a", ["-draw", "polygon 5,12 5,6 7,8 11,4 12,5 8,9 10,11"]),
    "outgoing-call": ("#8a4fb0", ["-draw", "polygon 13,3 13,9 11,7 7,11 6,10 10,6 8,4"]),
    "error": ("#d0302a", ["-draw", "rectangle 8,3 10,9", "-draw", "rectangle 8,11 10,13"]),
    "connection": ("#5a6b7b", ["-draw", "rectangle 5,7 9,9", "-draw", "rectangle 9,5 12,11",
                               "-draw", "rectangle 12,6 14,7", "-draw", "rectangle 12,9 14,10"]),
    "on-top": ("#b0701c", ["-draw", "rectangle 4,3 14,5", "-draw", "rectangle 5,7 13,13",
                           "-fill", "#b0701c", "-draw", "rectangle 6,9 12,12"]),
    # Call settings: a call sent on.
    "forward": ("#2e8b57", ["-draw", "polygon 4,7 10,7 10,4 14,8 10,12 10,9 4,9"]),
}


def small_picture(name, target):
    tile, glyph = SMALL_GLYPHS[name]
    draw = ["-fill", tile, "-stroke", "none", "-draw", "roundrectangle 0,0 15,15 3,3",
            "-fill", "#ffffff", "-stroke", "none"] + glyph
    convert(16, draw, target)


os.makedirs(OUT, exist_ok=True)
mark("#f5b50a", "#b07c00", "bandwidth-mark-full.png")
mark("#ffffff", "#a0aab4", "bandwidth-mark-empty.png")
mark("#dde1e6", "#c0c6cc", "bandwidth-mark-none.png")
gauge("bandwidth-banner.png")
headset("audio-wizard-banner.png")
for page in PAGE_GLYPHS:
    page_icon(page, f"page-{page}.png")
for picture in SMALL_GLYPHS:
    small_picture(picture, f"small-{picture}.png")
