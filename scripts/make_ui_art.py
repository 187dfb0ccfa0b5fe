#!/usr/bin/env python3
"""Draws the UI art of assets/art/ui/ (buttons, the screen card, the splash and HUD backdrops,
the side views of the garage's buses, the padlock badge, the level stars, the on-screen stick
and pedals)
as PNG files, with the standard library only, and writes the nine-slice border beside each
sliced sprite (<name>.json: {"border": [left, bottom, right, top]}).

    python3 scripts/make_ui_art.py [--check | OUTPUT_DIR]   (default: assets/art/ui;
                                                             scripts/generated_files.py)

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

import generated_files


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
            alpha = a_out + (1.0 - a_out) * inside  # opaque, so a panel over a screen hides it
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


def bus(body, stripe, coach=False, width=480, height=200):
    """A bus seen from its left side, facing right, in its livery: `body` the paint, `stripe` the
    band under the windows. The coach is longer-nosed with one long row of tinted windows."""
    glass, tyre, hub = (0.12, 0.20, 0.30), (0.08, 0.08, 0.09), (0.72, 0.74, 0.78)
    x0, x1, top, bottom = 14, width - 14, (22 if coach else 34), height - 40
    wheels = [(x0 + 86, bottom + 4), (x1 - (96 if coach else 88), bottom + 4)]
    if coach:
        wheels.insert(1, (x1 - 150, bottom + 4))
    win_top, win_bottom = top + 18, top + (70 if coach else 62)
    pixels = []
    for y in range(height):
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            # The shadow on the road.
            shadow = clamp(1 - math.hypot((px - width / 2) / (width * 0.48), (py - height + 12) / 9)) * 0.55
            colour, alpha = (0.0, 0.0, 0.0), shadow
            d = rounded_box_distance(px, py, x0, top, x1, bottom, 22 if coach else 16)
            cover = clamp(0.5 - d)
            if cover > 0:
                c = lerp(lerp(body, (1, 1, 1), 0.22), body, clamp((py - top) / (bottom - top)))
                if win_bottom + 8 <= py < win_bottom + 22:
                    c = stripe
                if coach and bottom - 34 <= py < bottom - 8 and int(px - x0) % 92 in (0, 1):
                    c = tuple(v * 0.6 for v in body)  # the luggage bay doors
                # The windows: a row with pillars, the windscreen at the front.
                in_row = win_top <= py < win_bottom and x0 + 20 <= px < x1 - (70 if coach else 112)
                pillar = (int(px - x0 - 20) % (150 if coach else 58)) < 6
                screen = rounded_box_distance(px, py, x1 - 56, win_top - (6 if coach else 0), x1 - 6, win_bottom + 6, 8) < 0
                if (in_row and not pillar) or screen:
                    c = lerp(glass, (0.55, 0.75, 0.90), clamp(1 - (py - win_top) / 40) * 0.6)
                # The door, behind the windscreen.
                if not coach and x1 - 104 <= px < x1 - 66 and win_top <= py < bottom - 6:
                    c = lerp(glass, body, 0.25) if py < bottom - 40 else tuple(v * 0.7 for v in body)
                # The outline, then the lights.
                c = lerp(c, tuple(v * 0.4 for v in body), clamp(d + 2.5) * 0.8)
                if x1 - 10 <= px < x1 - 2 and bottom - 30 <= py < bottom - 18:
                    c = (1.0, 0.92, 0.60)
                if x0 + 2 <= px < x0 + 8 and bottom - 30 <= py < bottom - 18:
                    c = (0.85, 0.12, 0.10)
                colour, alpha = lerp(colour, c, cover), alpha + (1 - alpha) * cover
            for wx, wy in wheels:
                r = math.hypot(px - wx, py - wy)
                if r < 30:
                    w = clamp(30 - r)
                    c = hub if r < 13 else tyre
                    if r < 4:
                        c = (0.35, 0.36, 0.40)
                    colour, alpha = lerp(colour, c, w), alpha + (1 - alpha) * w
            pixels.append(to_bytes(colour, alpha))
    return width, height, pixels, None


def badge(width=96, height=96):
    """A padlock on a dark disc, for what is still to be bought or unlocked."""
    pixels = []
    for y in range(height):
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            disc = clamp(0.5 - (math.hypot(px - 48, py - 48) - 46))
            colour, alpha = (0.05, 0.07, 0.12), disc * 0.85
            shackle = abs(math.hypot(px - 48, py - 40) - 15) < 4.5 and py < 44
            lock = rounded_box_distance(px, py, 26, 40, 70, 76, 6)
            if shackle or lock < 0:
                colour, alpha = (0.98, 0.78, 0.20), 1.0
                if rounded_box_distance(px, py, 45, 52, 51, 66, 3) < 0:
                    colour = (0.30, 0.22, 0.05)
            pixels.append(to_bytes(colour, alpha))
    return width, height, pixels, None


def star(size=64):
    """A gold five-pointed star with a dark outline, for the stars a level has earned."""
    c = size / 2
    outer, inner = c - 3, (c - 3) * 0.45
    # The outline as a polygon of ten points, the first point straight up (rows go down).
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        points.append((c + r * math.cos(a), c + r * math.sin(a)))

    def distance(px, py):
        """Signed distance to the star's outline; negative inside (even-odd crossing test)."""
        inside = False
        best = 1e9
        for i in range(10):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % 10]
            if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
            dx, dy = x1 - x0, y1 - y0
            t = clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy))
            best = min(best, math.hypot(px - x0 - t * dx, py - y0 - t * dy))
        return -best if inside else best

    pixels = []
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            d = distance(px, py)
            coverage = clamp(0.5 - d)
            if coverage <= 0:
                pixels.append((0, 0, 0, 0))
                continue
            colour = lerp((1.0, 0.90, 0.35), (0.96, 0.66, 0.08), clamp(py / size))
            colour = lerp(colour, (0.45, 0.28, 0.02), clamp(d + 2.5) * 0.9)  # the outline
            pixels.append(to_bytes(colour, coverage))
    return size, size, pixels, None


def stick(size=192):
    """The on-screen stick's base: a translucent dark disc with a light rim, four chevrons at
    the compass points and a raised knob in the middle."""
    c = size / 2
    pixels = []
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(px, py)
            disc = clamp(c - 2 - r + 0.5)
            if disc <= 0:
                pixels.append((0, 0, 0, 0))
                continue
            colour, alpha = (0.06, 0.09, 0.14), 0.55
            rim = clamp(1 - abs(r - (c - 6)) / 3)
            colour = lerp(colour, (0.85, 0.9, 1.0), rim * 0.9)
            alpha = max(alpha, rim * 0.9)
            # Chevrons: near the rim, in a narrow cone around each axis.
            angle = math.atan2(py, px)
            for k in range(4):
                a = k * math.pi / 2
                d = abs((angle - a + math.pi) % (2 * math.pi) - math.pi)
                tip = c - 22 - d * 60
                if d < 0.28 and tip - 10 < r < tip:
                    colour, alpha = (0.95, 0.97, 1.0), 0.85
            knob = clamp(c * 0.36 - r + 0.5)
            if knob > 0:
                shade = 0.75 - 0.35 * clamp((px + py) / (c * 0.7) * 0.5 + 0.5)
                colour = lerp(colour, (shade, shade + 0.04, shade + 0.1), knob)
                alpha = alpha + (1 - alpha) * knob
            pixels.append(to_bytes(colour, alpha * disc))
    return size, size, pixels, None


def pedal(base, width=120, height=160):
    """A pedal: a rounded metal-edged plate in the pedal's colour with horizontal ridges."""
    pixels = []
    for y in range(height):
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            d = rounded_box_distance(px, py, 2, 2, width - 2, height - 2, 18)
            coverage = clamp(0.5 - d)
            if coverage <= 0:
                pixels.append((0, 0, 0, 0))
                continue
            t = py / height
            colour = lerp(lerp(base, (1, 1, 1), 0.25), tuple(v * 0.7 for v in base), t)
            # Ridges across the plate, inside a margin.
            if d < -14 and int(py) % 18 < 6:
                colour = tuple(v * 0.55 for v in colour)
            # A metal rim.
            colour = lerp(colour, (0.78, 0.8, 0.84), clamp(1 - abs(d + 3) / 3))
            pixels.append(to_bytes(colour, coverage * 0.92))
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
    "bus_blue": lambda: bus((0.13, 0.42, 0.82), (0.98, 0.80, 0.18)),
    "bus_red": lambda: bus((0.80, 0.14, 0.14), (0.98, 0.98, 0.98)),
    "bus_green": lambda: bus((0.16, 0.60, 0.28), (0.98, 0.98, 0.98)),
    "bus_coach": lambda: bus((0.92, 0.93, 0.95), (0.42, 0.18, 0.62), coach=True),
    "lock": badge,
    "star": star,
    # The level selection's buttons and the settings' switches (their labels are drawn over them).
    "level_unlocked": lambda: button((0.20, 0.62, 0.24)),
    "level_locked": lambda: button((0.33, 0.38, 0.44)),
    "sound_on": lambda: button((0.20, 0.62, 0.24)),
    "music_on": lambda: button((0.20, 0.62, 0.24)),
    "sound_off": lambda: button((0.42, 0.44, 0.47)),
    "music_off": lambda: button((0.42, 0.44, 0.47)),
    # The on-screen driving and walking controls.
    "stick": stick,
    "pedal_gas": lambda: pedal((0.22, 0.66, 0.28)),
    "pedal_brake": lambda: pedal((0.82, 0.22, 0.18)),
}


def write(out):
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
    sys.exit(generated_files.main(write, os.path.join(generated_files.ROOT, "assets", "art", "ui")))
