#!/usr/bin/env python3
"""Draws the UI art of assets/art/ui/ (buttons, the screen card, the splash and HUD backdrops)
as PNG files, with the standard library only, and writes the nine-slice border beside each
sliced sprite (<name>.json: {"border": [left, bottom, right, top]}).

    python3 scripts/make_ui_art.py [OUTPUT_DIR]   (default: assets/art/ui)

Buttons are drawn near-white so that an Image's colour tints them; the coloured ones (home,
next, resume, retry, video) carry their own colour and are drawn with a white tint (the
panel's main button changes between next, resume and retry). The output is deterministic, so
re-running it changes no file.
"""
import json
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, rgba):
    """rgba: list of (r, g, b, a) tuples, rows from the top down, 0..255 each."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for r, g, b, a in rgba[y * width:(y + 1) * width]:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v, lo=0.0, hi=1.0):
    return max(lo, min(hi, v))


def rounded_box_distance(x, y, x0, y0, x1, y1, radius):
    """Signed distance from (x, y) to a rounded rectangle; negative inside."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(dx, 0), max(dy, 0))
    return outside + min(max(dx, dy), 0) - radius


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def to_bytes(colour, alpha):
    return tuple(int(round(clamp(c) * 255)) for c in colour) + (int(round(clamp(alpha) * 255)),)


def button(base, size=96, radius=30, lip=8):
    """A glossy rounded button: a lighter top, a darker lip at the bottom, a soft outline."""
    pixels = []
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            body = rounded_box_distance(px, py, 1, 1, size - 1, size - 1, radius)
            face = rounded_box_distance(px, py, 1, 1, size - 1, size - 1 - lip, radius)
            coverage = clamp(0.5 - body)
            if coverage <= 0:
                pixels.append((0, 0, 0, 0))
                continue
            if face < 0:
                t = py / (size - lip)
                colour = lerp(lerp(base, (1, 1, 1), 0.28), base, t)
                # A thin highlight just inside the top edge.
                if -3.5 < face and py < size * 0.45:
                    colour = lerp(colour, (1, 1, 1), 0.35)
            else:
                colour = tuple(c * 0.62 for c in base)  # the lip
            # A dark outline of about one and a half pixels.
            edge = clamp(body + 2.0)
            colour = lerp(colour, tuple(c * 0.45 for c in base), edge * 0.8)
            pixels.append(to_bytes(colour, coverage))
    return size, size, pixels, [radius + 2, radius + lip, radius + 2, radius + 2]


def card(width=960, height=540):
    """The dim behind a screen with a rounded card in the middle, for 16:9 screens."""
    x0, y0, x1, y1 = 90, 48, 870, 488
    pixels = []
    for y in range(height):
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            # The dim: darker towards the edges.
            v = math.hypot((px / width - 0.5) * 1.6, (py / height - 0.5) * 1.6)
            dim = (0.02, 0.04, 0.08)
            dim_alpha = 0.55 + 0.3 * clamp(v)
            d = rounded_box_distance(px, py, x0, y0, x1, y1, 36)
            inside = clamp(0.5 - d)
            t = (py - y0) / (y1 - y0)
            face = lerp((0.13, 0.21, 0.34), (0.07, 0.11, 0.19), clamp(t))
            # A light rim, faded in and out over a pixel at each side.
            face = lerp(face, (0.40, 0.62, 0.90), 0.8 * clamp(1 - abs(d + 2.0) / 2.0))
            # A soft shadow under the card.
            shadow = clamp(1 - rounded_box_distance(px, py - 8, x0, y0, x1, y1, 36) / 20) * 0.4
            a_out = dim_alpha + shadow * (1 - dim_alpha)
            colour = lerp(dim, face, inside)
            alpha = a_out + (0.97 - a_out) * inside
            pixels.append(to_bytes(colour, alpha))
    return width, height, pixels, None


def splash(width=480, height=270):
    """Dusk sky over a city skyline and a road."""
    sky_top, sky_low = (0.10, 0.16, 0.36), (0.98, 0.60, 0.30)
    pixels = []
    # Buildings: deterministic heights from a simple hash.
    towers = []
    x = 0
    i = 0
    while x < width:
        w = 18 + (i * 37) % 23
        h = 40 + (i * 53) % 70
        towers.append((x, x + w, h))
        x += w + 2
        i += 1
    horizon = int(height * 0.70)
    for y in range(height):
        for x in range(width):
            t = y / horizon
            colour = lerp(sky_top, sky_low, clamp(t) ** 1.4)
            # The sun low over the skyline.
            sd = math.hypot(x - width * 0.72, y - horizon * 0.86)
            colour = lerp(colour, (1.0, 0.86, 0.55), clamp(1 - sd / 26) ** 0.8)
            for tx0, tx1, th in towers:
                if tx0 <= x < tx1 and y >= horizon - th:
                    colour = (0.10, 0.09, 0.17)
                    # A few lit windows.
                    if (x - tx0) % 6 in (2, 3) and (y - (horizon - th)) % 8 in (3, 4) and ((x * 7 + y * 3) % 5 == 0):
                        colour = (1.0, 0.82, 0.45)
                    break
            if y >= horizon:
                colour = (0.16, 0.16, 0.20)
                if abs(y - (horizon + (height - horizon) * 0.55)) < 1.5 and (x // 14) % 2 == 0:
                    colour = (0.95, 0.85, 0.35)  # the centre line
            pixels.append(to_bytes(colour, 1.0))
    return width, height, pixels, None


def hud_top(width=64, height=270):
    """A shade behind the HUD's top row, clear below."""
    pixels = []
    for y in range(height):
        a = clamp(1 - y / (height * 0.22)) ** 1.5 * 0.65
        for _ in range(width):
            pixels.append(to_bytes((0.02, 0.04, 0.08), a))
    return width, height, pixels, None


ART = {
    "button": lambda: button((0.97, 0.97, 0.97)),
    "home": lambda: button((0.16, 0.47, 0.85)),
    "next": lambda: button((0.20, 0.62, 0.24)),
    "video": lambda: button((0.96, 0.55, 0.10)),
    "retry": lambda: button((0.86, 0.24, 0.20)),
    "resume": lambda: button((0.11, 0.62, 0.58)),
    "card": card,
    "splash_bg": splash,
    "hud_top": hud_top,
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "art", "ui")
    os.makedirs(out, exist_ok=True)
    for name, draw in ART.items():
        width, height, pixels, border = draw()
        write_png(os.path.join(out, name + ".png"), width, height, pixels)
        if border:
            with open(os.path.join(out, name + ".json"), "w") as f:
                json.dump({"border": border}, f)
                f.write("\n")
    print("make_ui_art: wrote %d pictures to %s" % (len(ART), os.path.normpath(out)))


if __name__ == "__main__":
    main()
