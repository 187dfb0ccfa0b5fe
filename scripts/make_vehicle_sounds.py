#!/usr/bin/env python3
"""Writes the vehicles' and the city's sounds to assets/audio/ (22050 Hz mono 16-bit WAV), all
synthesised here with the helpers of make_clips.py, so they are deterministic and nobody
else's recordings:

  EngineLoop     a diesel idle, 1 s that loops seamlessly; the game raises its pitch with the
                 engine's speed (VehicleSounds)
  HornLoop       a two-tone horn that loops while the key is held
  DoorSFX        the door's air valve and the leaves' thump
  TurnTick       the turn lamps' relay click
  AirBrake       the air brake's hiss as the bus stops
  ReverseBeep    the reverse warning, one beep and a pause, looping
  TyreSqueal     tyres on a hard turn, looping
  CityAmbience   traffic hum and far-off noise, 4 s looping

    python3 scripts/make_vehicle_sounds.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import math
import os
import random
import sys

import generated_files
from make_clips import RATE, clip, envelope

OUT = os.path.join(generated_files.ROOT, "assets", "audio")


def whole_cycles(freq, seconds):
    """The frequency nearest `freq` with a whole number of cycles in `seconds`, so a loop meets
    its own start."""
    return max(1, round(freq * seconds)) / seconds


def engine(seconds=1.0):
    # Firing pulses of a six-cylinder diesel at idle (about 30 pulses a second), each a short
    # decaying burst of low harmonics, plus a rumble; every part repeats a whole number of times.
    n = int(seconds * RATE)
    pulse = whole_cycles(30, seconds)
    rumble = whole_cycles(55, seconds)
    rnd = random.Random(11)
    grit = [rnd.uniform(-1, 1) for _ in range(64)]
    out = []
    for i in range(n):
        t = i / RATE
        phase = (t * pulse) % 1.0
        burst = math.exp(-phase * 9.0)
        s = burst * (0.6 * math.sin(2 * math.pi * 2 * pulse * t) + 0.3 * math.sin(2 * math.pi * 5 * pulse * t))
        s += 0.35 * math.sin(2 * math.pi * rumble * t) + 0.1 * math.sin(2 * math.pi * 3 * rumble * t)
        s += 0.08 * burst * grit[i % 64]
        out.append(s)
    return out


def horn(seconds=0.5):
    n = int(seconds * RATE)
    f1, f2 = whole_cycles(330, seconds), whole_cycles(415, seconds)
    out = []
    for i in range(n):
        t = i / RATE
        s = 0.0
        for f in (f1, f2):  # brassy: odd and even harmonics, softly clipped
            s += sum(math.sin(2 * math.pi * k * f * t) / k for k in (1, 2, 3, 4, 5))
        out.append(math.tanh(0.6 * s))
    return out


def noise_band(n, seed, smooth):
    """Noise low-passed by a one-pole filter: `smooth` near 1 is darker."""
    rnd = random.Random(seed)
    y, out = 0.0, []
    for _ in range(n):
        y = smooth * y + (1 - smooth) * rnd.uniform(-1, 1)
        out.append(y)
    return out


def hiss(seconds, seed, attack, release, smooth=0.2):
    n = int(seconds * RATE)
    band = noise_band(n, seed, smooth)
    return [band[i] * envelope(i, n, int(attack * RATE), int(release * RATE)) for i in range(n)]


def door():
    valve = hiss(0.45, 5, 0.01, 0.3, 0.35)
    n = int(0.6 * RATE)
    out = [0.0] * n
    for i, s in enumerate(valve):
        out[i] += 0.5 * s
    start = int(0.42 * RATE)
    for i in range(int(0.15 * RATE)):  # the leaves meet: a low thump
        t = i / RATE
        out[start + i] += 0.9 * math.exp(-t * 40) * math.sin(2 * math.pi * 90 * t)
    return out


def tick():
    n = int(0.03 * RATE)
    rnd = random.Random(2)
    return [math.exp(-i / (0.003 * RATE)) * (0.7 * math.sin(2 * math.pi * 2200 * i / RATE) + 0.3 * rnd.uniform(-1, 1))
            for i in range(n)]


def air_brake():
    return hiss(0.9, 9, 0.005, 0.6, 0.1)


def reverse_beep(seconds=1.0):
    n = int(seconds * RATE)
    on = int(0.45 * RATE)
    f = 1000.0
    return [math.sin(2 * math.pi * f * i / RATE) * envelope(i, on, 40, 40) if i < on else 0.0 for i in range(n)]


def tyres(seconds=0.8):
    # A squeal: a high tone wobbling in pitch over rough noise; whole cycles of the wobble.
    n = int(seconds * RATE)
    wobble = whole_cycles(7, seconds)
    band = noise_band(n, 4, 0.5)
    phase, out = 0.0, []
    for i in range(n):
        t = i / RATE
        f = 1250 + 80 * math.sin(2 * math.pi * wobble * t)
        phase += 2 * math.pi * f / RATE
        out.append(0.5 * math.sin(phase) + 0.3 * band[i])
    # Cross-fade the end into the start so the loop has no step.
    fade = int(0.05 * RATE)
    for i in range(fade):
        a = i / fade
        out[i] = out[i] * a + out[n - fade + i] * (1 - a)
    return out[: n - fade]


def ambience(seconds=4.0):
    n = int(seconds * RATE)
    rumble = noise_band(n, 21, 0.995)
    air = noise_band(n, 22, 0.9)
    hum = whole_cycles(50, seconds)
    passing = whole_cycles(0.5, seconds)
    out = []
    for i in range(n):
        t = i / RATE
        swell = 0.6 + 0.4 * math.sin(2 * math.pi * passing * t)
        out.append(6.0 * rumble[i] * swell + 0.25 * air[i] + 0.05 * math.sin(2 * math.pi * hum * t))
    fade = int(0.25 * RATE)
    for i in range(fade):
        a = i / fade
        out[i] = out[i] * a + out[n - fade + i] * (1 - a)
    return out[: n - fade]


def write(out):
    os.makedirs(out, exist_ok=True)
    clip(out, "EngineLoop", engine())
    clip(out, "HornLoop", horn())
    clip(out, "DoorSFX", door())
    clip(out, "TurnTick", tick())
    clip(out, "AirBrake", air_brake())
    clip(out, "ReverseBeep", reverse_beep())
    clip(out, "TyreSqueal", tyres())
    clip(out, "CityAmbience", ambience())


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(generated_files.main(write, OUT))
