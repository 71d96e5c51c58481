#!/usr/bin/env python3
"""Writes the program's WAVE resources and the resource script that holds
them: synthetic tones, one sound per event, 16-bit PCM at the rate and of
the length each use asks for. Deterministic: the same files every run.

    make_sounds.py <output folder>
"""
import math
import os
import struct
import sys
import wave

AMPLITUDE = 0.3
FADE_S = 0.005


def samples(rate, seconds):
    """Whole samples, halves rounded up."""
    return int(math.floor(rate * seconds + 0.5))


def tone(rate, freqs, seconds):
    """A chord of the frequencies with 5 ms fades at both ends."""
    n = samples(rate, seconds)
    fade = max(1, int(rate * FADE_S))
    out = []
    for i in range(n):
        v = sum(math.sin(2 * math.pi * f * i / rate) for f in freqs) / len(freqs)
        g = min(1.0, i / fade, (n - 1 - i) / fade)
        out.append(AMPLITUDE * v * g)
    return out


def silence(rate, seconds):
    return [0.0] * samples(rate, seconds)


def pattern(rate, total, parts):
    """Parts (start s, length s, frequencies) laid on silence of the total length."""
    n = samples(rate, total)
    out = [0.0] * n
    for start, length, freqs in parts:
        first = samples(rate, start)
        for i, v in enumerate(tone(rate, freqs, length)):
            if first + i < n:
                out[first + i] = v
    return out


def write(path, rate, channels):
    frames = bytearray()
    for frame in zip(*channels):
        for v in frame:
            frames += struct.pack('<h', max(-32768, min(32767, int(round(v * 32767)))))
    with wave.open(path, 'wb') as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def sounds():
    melody = [523, 587, 659, 698, 784, 698, 659, 587, 523, 659, 784, 1047, 784]
    sweep = [300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400]
    return {
        180: (8000, 5.50, [pattern(8000, 5.50, [(0.0, 1.0, [425])])]),
        181: (11025, 0.30, [tone(11025, [660], 0.30)]),
        182: (22050, 2.84, [pattern(22050, 2.84, [(0.0, 0.5, [425]), (1.0, 0.5, [425]), (2.0, 0.5, [425])])]),
        183: (22050, 1.57, [pattern(22050, 1.57, [(0.0, 0.5, [880]), (0.5, 0.5, [660]), (1.0, 0.5, [440])])]),
        184: (11025, 0.10, [tone(11025, [1000], 0.10)]),
        185: (44100, 3.22, [pattern(44100, 3.22, [(0.0, 0.8, [440, 480]), (1.0, 0.8, [440, 480])])]),
        718: (11025, 4.10, [pattern(11025, 4.10, [(0.0, 0.05, [1400]), (2.0, 0.05, [1400])])]),
        832: (11025, 1.27, [tone(11025, [950], 1.27)]),
        834: (11025, 0.11, [tone(11025, [1200], 0.11)]),
        835: (11025, 0.11, [tone(11025, [800], 0.11)]),
        836: (44100, 0.35, [tone(44100, [440], 0.35)]),
        873: (44100, 6.46, [pattern(44100, 6.46, [(0.5 * i, 0.46, [f]) for i, f in enumerate(melody)])]),
        874: (8000, 0.72, [pattern(8000, 0.72, [(0.0, 0.2, [1000]), (0.26, 0.2, [1000]), (0.52, 0.2, [1000])])]),
        875: (8000, 0.50, [pattern(8000, 0.50, [(0.0, 0.2, [700]), (0.3, 0.2, [700])])]),
        945: (44100, 0.55, [pattern(44100, 0.55, [(0.0, 0.25, [1319]), (0.3, 0.25, [988])]),
                            pattern(44100, 0.55, [(0.05, 0.25, [1319]), (0.3, 0.25, [988])])]),
        1035: (8000, 8.34, [pattern(8000, 8.34, [(0.695 * i, 0.695, [f]) for i, f in enumerate(sweep)])]),
    }


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ['// The program\'s WAVE resources, written by res/sounds/make_sounds.py.']
    for ident, (rate, _, channels) in sorted(sounds().items()):
        name = 'sound%d.wav' % ident
        write(os.path.join(out, name), rate, channels)
        lines.append('%d WAVE "%s"' % (ident, os.path.join(out, name).replace('\\', '/')))
    with open(os.path.join(out, 'sounds.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
