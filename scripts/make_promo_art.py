#!/usr/bin/env python3
"""Draws the cross-promotion pictures of ads-server/CrossPromotion/ (icons, interstitials,
banners) for the promoted games with the standard library: icons as PNG, the rest as JPEG
through scripts/png_to_jpg.cpp (built here with g++ and libstb-dev).

    python3 scripts/make_promo_art.py [--check | OUTPUT_DIR]   (default: ads-server/CrossPromotion;
                                                                scripts/generated_files.py)

Each game gets a colour theme and a motif so the pictures are told apart at a glance; no text is
drawn. The output is deterministic, so re-running it changes no file.
"""
import math
import os
import subprocess
import tempfile
import struct
import sys
import zlib

import generated_files

# package identifier -> (background top, background bottom, accent, motif)
GAMES = {
    "com.orin.harbourcrane": ((20, 60, 120), (10, 130, 170), (250, 190, 40), "crane"),
    "com.orin.skylinetaxi": ((40, 20, 70), (200, 80, 120), (255, 220, 0), "wheels"),
    "com.orin.farmtractor": ((90, 170, 230), (70, 150, 60), (220, 40, 40), "hills"),
    "com.orin.snowplough": ((180, 210, 240), (240, 245, 255), (255, 120, 0), "flakes"),
}

SIZES = {"Icons": (128, 128), "Interstitials": (960, 540), "Banner": (640, 100)}


def png_bytes(width, height, pixels):
    """pixels: bytearray of RGB rows."""
    raw = bytearray()
    stride = width * 3
    for y in range(height):
        raw.append(0)  # filter: none
        raw += pixels[y * stride:(y + 1) * stride]

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = bytearray(width * height * 3)

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(colour)

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = bytes(int(a + (b - a) * t) for a, b in zip(top, bottom))
            row = c * self.w
            self.px[y * self.w * 3:(y + 1) * self.w * 3] = row

    def rect(self, x0, y0, x1, y1, colour):
        x0, x1 = max(0, int(x0)), min(self.w, int(x1))
        c = bytes(colour)
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            self.px[(y * self.w + x0) * 3:(y * self.w + x1) * 3] = c * max(0, x1 - x0)

    def circle(self, cx, cy, r, colour):
        for y in range(int(cy - r), int(cy + r) + 1):
            dy = y - cy
            if dy * dy > r * r:
                continue
            half = math.sqrt(r * r - dy * dy)
            self.rect(cx - half, y, cx + half + 1, y + 1, colour)

    def triangle(self, ax, ay, bx, by, cx, cy, colour):
        for y in range(int(min(ay, by, cy)), int(max(ay, by, cy)) + 1):
            xs = []
            for (x0, y0), (x1, y1) in (((ax, ay), (bx, by)), ((bx, by), (cx, cy)), ((cx, cy), (ax, ay))):
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            if len(xs) >= 2:
                self.rect(min(xs), y, max(xs) + 1, y + 1, colour)


def darker(c, f=0.6):
    return tuple(int(v * f) for v in c)


def draw(motif, canvas, top, bottom, accent):
    w, h = canvas.w, canvas.h
    s = min(w, h)
    canvas.gradient(top, bottom)
    if motif == "crane":
        base = w * 0.5 - s * 0.35
        canvas.rect(base, h * 0.15, base + s * 0.08, h * 0.9, accent)              # mast
        canvas.rect(base - s * 0.1, h * 0.15, base + s * 0.7, h * 0.15 + s * 0.07, accent)  # jib
        canvas.rect(base + s * 0.55, h * 0.15, base + s * 0.57, h * 0.6, (230, 230, 230))  # cable
        canvas.rect(base + s * 0.45, h * 0.6, base + s * 0.67, h * 0.6 + s * 0.14, (200, 50, 40))  # box
        canvas.rect(0, h * 0.9, w, h, darker(bottom))
    elif motif == "wheels":
        canvas.rect(w * 0.5 - s * 0.42, h * 0.42, w * 0.5 + s * 0.42, h * 0.72, accent)
        canvas.rect(w * 0.5 - s * 0.25, h * 0.26, w * 0.5 + s * 0.2, h * 0.44, accent)
        canvas.rect(w * 0.5 - s * 0.2, h * 0.3, w * 0.5 + s * 0.15, h * 0.42, (120, 200, 240))
        for dx in (-0.26, 0.26):
            canvas.circle(w * 0.5 + s * dx, h * 0.74, s * 0.11, (30, 30, 30))
            canvas.circle(w * 0.5 + s * dx, h * 0.74, s * 0.05, (200, 200, 200))
    elif motif == "hills":
        canvas.circle(w * 0.8, h * 0.25, s * 0.12, (255, 230, 80))                   # sun
        canvas.triangle(0, h, w * 0.35, h * 0.45, w * 0.7, h, darker(bottom, 0.8))
        canvas.triangle(w * 0.4, h, w * 0.75, h * 0.55, w * 1.1, h, darker(bottom, 0.7))
        canvas.rect(w * 0.5 - s * 0.2, h * 0.55, w * 0.5 + s * 0.1, h * 0.75, accent)  # tractor
        canvas.circle(w * 0.5 - s * 0.12, h * 0.78, s * 0.12, (40, 40, 40))
        canvas.circle(w * 0.5 + s * 0.1, h * 0.8, s * 0.07, (40, 40, 40))
    elif motif == "flakes":
        for i in range(7):
            x = w * (0.1 + 0.13 * i)
            y = h * (0.2 + 0.25 * ((i * 3) % 4) / 3)
            canvas.circle(x, y, s * 0.04, (255, 255, 255))
        canvas.rect(0, h * 0.82, w, h, (255, 255, 255))
        canvas.triangle(w * 0.5 - s * 0.45, h * 0.8, w * 0.5 - s * 0.25, h * 0.5, w * 0.5 - s * 0.25, h * 0.8,
                        accent)                                                      # plough blade
        canvas.rect(w * 0.5 - s * 0.25, h * 0.5, w * 0.5 + s * 0.3, h * 0.8, accent)
    # A frame in the accent colour, as on the store pages.
    b = max(2, s // 32)
    canvas.rect(0, 0, w, b, accent)
    canvas.rect(0, h - b, w, h, accent)
    canvas.rect(0, 0, b, h, accent)
    canvas.rect(w - b, 0, w, h, accent)


# Icons are served as PNG, interstitials and banners as JPEG.
EXTENSIONS = {"Icons": ".png", "Interstitials": ".jpg", "Banner": ".jpg"}


def write(out):
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        converter = os.path.join(tmp, "png_to_jpg")
        subprocess.run(["g++", "-O1", "-isystem", "/usr/include/stb", os.path.join(here, "png_to_jpg.cpp"),
                        "-o", converter, "-lstb"], check=True)
        conversions = []
        for folder, (w, h) in SIZES.items():
            os.makedirs(os.path.join(out, folder), exist_ok=True)
            for package, (top, bottom, accent, motif) in GAMES.items():
                canvas = Canvas(w, h)
                draw(motif, canvas, top, bottom, accent)
                path = os.path.join(out, folder, package + EXTENSIONS[folder])
                png = path if path.endswith(".png") else os.path.join(tmp, folder + "-" + package + ".png")
                with open(png, "wb") as f:
                    f.write(png_bytes(w, h, canvas.px))
                if png != path:
                    conversions += [png, path]
                print(path)
        if conversions:
            subprocess.run([converter] + conversions, check=True)


if __name__ == "__main__":
    sys.exit(generated_files.main(write, os.path.join(generated_files.ROOT, "ads-server", "CrossPromotion")))
