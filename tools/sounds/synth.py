#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loop into 16-bit mono WAV.

usage: synth.py OUTDIR

Everything is computed from fixed numbers (no randomness without a seed), so
the output is the same on every run.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def note(name):
    """Frequency of a note such as 'C5' or 'F#4' (A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + (octave - 4) * 12) / 12)


def envelope(t, length, attack, release):
    """Linear attack, exponential-ish body, and a release to exact zero."""
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def bell(buf, start, freq, length, amp, decay=6.0, partials=((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.06)),
         attack=0.004, wrap=False):
    """Adds a struck, bell-like tone; with wrap the tail continues at the start."""
    n = int(length * RATE)
    s0 = int(start * RATE)
    for i in range(n):
        t = i / RATE
        env = envelope(t, length, attack, min(0.05, length / 4)) * math.exp(-decay * t)
        v = 0.0
        for mult, a in partials:
            v += a * math.sin(2 * math.pi * freq * mult * t) * math.exp(-decay * (mult - 1) * 0.5 * t)
        j = s0 + i
        if wrap:
            j %= len(buf)
        elif j >= len(buf):
            break
        buf[j] += amp * env * v


def pad(buf, start, freqs, length, amp, attack=1.5, release=2.0):
    """Adds a soft sustained chord of slightly detuned sines, wrapping round the loop."""
    n = int(length * RATE)
    s0 = int(start * RATE)
    for i in range(n):
        t = i / RATE
        if t < attack:
            env = 0.5 - 0.5 * math.cos(math.pi * t / attack)
        elif t > length - release:
            env = 0.5 + 0.5 * math.cos(math.pi * (t - (length - release)) / release)
        else:
            env = 1.0
        v = 0.0
        for f in freqs:
            v += math.sin(2 * math.pi * f * t) + 0.5 * math.sin(2 * math.pi * f * 1.003 * t + 1.0)
        buf[(s0 + i) % len(buf)] += amp * env * v / len(freqs)


def normalise(buf, peak):
    top = max(1e-9, max(abs(v) for v in buf))
    return [v * peak / top for v in buf]


def fade_edges(buf, seconds=0.004):
    """Forces the very first and last samples to silence so nothing clicks."""
    n = min(len(buf) // 2, int(seconds * RATE))
    for i in range(n):
        g = i / n
        buf[i] *= g
        buf[-1 - i] *= g
    return buf


def write(path, buf):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for v in buf:
            frames += struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767)))
        w.writeframes(bytes(frames))


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def click():
    buf = silence(0.045)
    rng = random.Random(7)
    for i in range(len(buf)):
        t = i / RATE
        env = math.exp(-t * 140)
        buf[i] = env * (0.8 * math.sin(2 * math.pi * 1650 * t) + 0.2 * (rng.random() * 2 - 1) * math.exp(-t * 400))
    return fade_edges(normalise(buf, 0.5), 0.002)


def link():
    buf = silence(0.55)
    bell(buf, 0.0, note("C6"), 0.5, 0.6, decay=7)
    bell(buf, 0.07, note("G6"), 0.45, 0.5, decay=7)
    return fade_edges(normalise(buf, 0.7))


def unlink():
    buf = silence(0.3)
    bell(buf, 0.0, note("G5"), 0.25, 0.5, decay=12, partials=((1, 1.0), (2, 0.2)))
    bell(buf, 0.06, note("D5"), 0.22, 0.45, decay=12, partials=((1, 1.0), (2, 0.2)))
    return fade_edges(normalise(buf, 0.5))


def win():
    buf = silence(1.8)
    for i, name in enumerate(["C5", "E5", "G5", "C6", "E6"]):
        bell(buf, i * 0.11, note(name), 1.8 - i * 0.11, 0.5, decay=3.5)
    bell(buf, 0.44, note("G6"), 1.3, 0.25, decay=3.0)
    return fade_edges(normalise(buf, 0.8), 0.01)


# Six notes of the C major pentatonic scale for the stroke sounds.
SCALE = ["C5", "D5", "E5", "G5", "A5", "C6"]


def degree(i):
    buf = silence(0.3)
    bell(buf, 0.0, note(SCALE[i]), 0.28, 0.6, decay=14, partials=((1, 1.0), (4, 0.18), (2, 0.1)), attack=0.003)
    return fade_edges(normalise(buf, 0.55))


def bgmusic():
    """32 s at 60 beats a minute: four chords of 8 s under a slow pentatonic melody.
    Every tail wraps round to the start, so the loop has no seam."""
    length = 32.0
    buf = [0.0] * int(length * RATE)
    chords = [["C3", "G3", "E4"], ["A2", "E3", "C4"], ["F2", "C3", "A3"], ["G2", "D3", "B3"]]
    for i, chord in enumerate(chords):
        pad(buf, i * 8.0 - 1.0, [note(n) for n in chord], 10.0, 0.22)
    melody = ["E5", "G5", "A5", "G5", "C5", "E5", "D5", "C5",
              "A4", "C5", "E5", "D5", "C5", "A4", "G4", "A4",
              "F4", "A4", "C5", "A4", "G4", "C5", "A4", "G4",
              "G4", "B4", "D5", "G5", "E5", "D5", "B4", "D5"]
    for beat, name in enumerate(melody):
        bell(buf, beat * 1.0, note(name), 2.4, 0.16, decay=2.2, wrap=True)
        if beat % 2 == 1:
            bell(buf, beat * 1.0 + 0.5, note(name) * 2, 1.2, 0.05, decay=3.0, wrap=True)
    return normalise(buf, 0.6)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/sound"
    os.makedirs(out, exist_ok=True)
    sounds = {"click": click(), "link": link(), "unlink": unlink(), "win": win(), "bgmusic": bgmusic()}
    for i in range(6):
        sounds["d%d" % i] = degree(i)
    for name, buf in sounds.items():
        write(os.path.join(out, name + ".wav"), buf)
        print("%s.wav  %.2f s" % (name, len(buf) / RATE))


if __name__ == "__main__":
    main()
