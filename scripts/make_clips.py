#!/usr/bin/env python3
"""Writes the game's audio clips to assets/audio/ as 22050 Hz mono 16-bit WAV files.

Two gentle 8-second music loops (menu and gameplay) and short effects. Everything is
synthesised from sine tones with soft envelopes, so the output is small, deterministic and
free of anyone else's recordings. Run from anywhere:

    python3 scripts/make_clips.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import math
import os
import random
import struct
import sys
import wave

import generated_files

RATE = 22050
OUT = os.path.join(generated_files.ROOT, "assets", "audio")


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def envelope(i, n, attack, release):
    """A linear fade in and out, in samples, so every note starts and ends at silence."""
    a = min(1.0, i / attack) if attack else 1.0
    r = min(1.0, (n - 1 - i) / release) if release else 1.0
    return max(0.0, min(a, r))


def tone(freq, seconds, volume, attack=0.01, release=0.05, harmonics=((1, 1.0),), glide=0.0):
    n = int(seconds * RATE)
    at, rel = int(attack * RATE), int(release * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        f = freq + glide * i / max(1, n)
        phase += 2 * math.pi * f / RATE
        s = sum(w * math.sin(k * phase) for k, w in harmonics)
        out.append(volume * s * envelope(i, n, at, rel))
    return out


def mix(target, samples, start):
    for i, s in enumerate(samples):
        j = start + i
        if j < len(target):
            target[j] += s


def loop(chords, melody, seconds=8.0, volume=0.22):
    """Pads on each chord plus a soft melody; the length is an exact number of beats, so the
    end meets the start without a click."""
    n = int(seconds * RATE)
    buf = [0.0] * n
    bar = n // len(chords)
    for b, chord in enumerate(chords):
        for note in chord:
            mix(buf, tone(midi(note), bar / RATE, volume / len(chord), 0.3, 0.3, ((1, 1.0), (2, 0.25))), b * bar)
    step = n // len(melody)
    for k, note in enumerate(melody):
        if note is not None:
            mix(buf, tone(midi(note), step / RATE * 0.9, volume * 0.6, 0.02, 0.2, ((1, 1.0), (3, 0.1))), k * step)
    return buf


def noise(seconds, volume, seed, release=0.1):
    rnd = random.Random(seed)
    n = int(seconds * RATE)
    return [volume * rnd.uniform(-1, 1) * envelope(i, n, 10, int(release * RATE)) for i in range(n)]


def sequence(notes, step, volume, **kw):
    out = []
    for note in notes:
        out += tone(midi(note), step, volume, **kw)
    return out


def clip(out, name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = min(1.0, 0.9 / peak) * 32767
    data = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(os.path.join(out, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def write(out):
    os.makedirs(out, exist_ok=True)
    # C major - A minor - F major - G major, calm.
    clip(out, "MMMusic", loop([(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)],
                              [72, 76, 79, 76, 72, 74, 76, None, 69, 72, 76, 72, 71, 74, 79, None]))
    # D minor - B flat - F - C, a little busier for driving.
    clip(out, "GPMusic", loop([(62, 65, 69), (58, 62, 65), (53, 57, 60), (60, 64, 67)],
                              [74, 77, 81, 77, 74, 77, 79, 77, 72, 77, 81, 84, 79, 76, 72, 76]))
    clip(out, "BTNClickSFX", tone(1200, 0.06, 0.5, 0.002, 0.04, ((1, 1.0), (2, 0.3))))
    clip(out, "GameOverSFX", sequence([67, 63, 60, 55], 0.3, 0.5, attack=0.01, release=0.12))
    clip(out, "GameCmpltSFX", sequence([60, 64, 67, 72, 76], 0.22, 0.5, attack=0.01, release=0.08)
         + tone(midi(79), 0.4, 0.5, 0.01, 0.3))
    clip(out, "ScreamSoundSFX", [a + b for a, b in zip(tone(900, 0.8, 0.4, 0.05, 0.3, ((1, 1.0), (2, 0.5)), glide=-400),
                                                       noise(0.8, 0.15, 7, 0.3))])
    clip(out, "TypingSoundSFX", noise(0.04, 0.4, 3, 0.03))
    clip(out, "PurchaseSFX", sequence([84, 88], 0.12, 0.45, attack=0.005, release=0.08)
         + tone(midi(91), 0.2, 0.45, 0.005, 0.15))


if __name__ == "__main__":
    sys.exit(generated_files.main(write, OUT))
