"""Merged city meshes: the facades, road paint and horizon are written as a few large glTF
models (assets/models/city/*.glb) instead of thousands of primitives, one model per square tile
of the city so each is culled on its own, every tile one draw.

Colour comes from a small palette texture shared by all of them: each palette entry is a strip
of PALETTE_W texels that runs from the entry's colour darkened by AO_DARK (left) to the full
colour (right). A vertex picks its colour with u in the strip and its ambient occlusion with
where in the strip it lies, so occlusion baked into the corners (darker at the foot of a wall)
is just a texture coordinate, interpolated across the triangle. The texture's rows are all alike,
so which way v runs does not matter."""

import math
import os
import sys
import tempfile

from .materials import PALETTE

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "models"))
import gltf  # noqa: E402  (scripts/models/gltf.py, the models' .glb writer)

# Colours only the merged meshes use, in the same plain, bright low-poly palette.
EXTRA = {
    "window_dark": [0.2, 0.27, 0.36, 1],
    "window_frame": [0.85, 0.85, 0.82, 1],
    "shop_glass": [0.5, 0.72, 0.82, 1],
    "awning_red": [0.85, 0.3, 0.25, 1],
    "awning_green": [0.3, 0.62, 0.4, 1],
    "awning_yellow": [0.95, 0.75, 0.25, 1],
    "roof_flat": [0.5, 0.5, 0.52, 1],
    "roof_tile": [0.62, 0.3, 0.22, 1],
    "kerb": [0.62, 0.62, 0.6, 1],
    "drain": [0.12, 0.12, 0.13, 1],
    "paint_yellow": [0.98, 0.82, 0.2, 1],
    "hill": [0.38, 0.6, 0.3, 1],
    "hill_far": [0.45, 0.62, 0.5, 1],
    "rock": [0.6, 0.58, 0.55, 1],
    "sand": [0.88, 0.8, 0.6, 1],
    "water": [0.3, 0.55, 0.75, 1],
}
COLOURS = dict(PALETTE, **EXTRA)
KEYS = sorted(COLOURS)
PALETTE_W = 16          # texels a palette entry spans
AO_DARK = 0.55          # the darkest a fully occluded corner gets
TEX_W = 1024
TEX_H = 4
assert len(KEYS) * PALETTE_W <= TEX_W, "the palette texture is full"

TILE = 100.0            # the side of a tile (m)
MAX_PART_VERTICES = 65535


def _texel(x, _y):
    k, t = divmod(x, PALETTE_W)
    if k >= len(KEYS):
        return (255, 0, 255, 255)
    # Texels 1..PALETTE_W-2 ramp from dark to full; the outer two repeat their neighbours so a
    # filtered read at the strip's ends does not pick up the next colour.
    f = min(max((t - 1) / (PALETTE_W - 3), 0.0), 1.0)
    shade = AO_DARK + (1 - AO_DARK) * f
    r, g, b, _a = COLOURS[KEYS[k]]
    return tuple(int(round(min(c * shade, 1.0) * 255)) for c in (r, g, b)) + (255,)


_PNG = None


def palette_png():
    global _PNG
    if _PNG is None:
        _PNG = gltf.png(TEX_W, TEX_H, _texel)
    return _PNG


def uv(colour, light=1.0):
    """The texture coordinate of palette entry `colour` at `light` (0: fully occluded, 1: open)."""
    k = KEYS.index(colour)
    # From the middle of the ramp's first texel (1) to the middle of its last (PALETTE_W - 2).
    t = 1.5 + max(0.0, min(1.0, light)) * (PALETTE_W - 3)
    return ((k * PALETTE_W + t) / TEX_W, 0.5)


def _normal(a, b, c):
    ux, uy, uz = (b[i] - a[i] for i in range(3))
    vx, vy, vz = (c[i] - a[i] for i in range(3))
    n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return tuple(x / length for x in n)


class Geo:
    """Triangles in world space with a palette colour and light per vertex, kept in parts of at
    most MAX_PART_VERTICES vertices (16-bit indices)."""

    def __init__(self):
        self.parts = []
        self._begin(0)

    def _begin(self, n):
        if not self.parts or len(self.parts[-1].positions) + n > MAX_PART_VERTICES:
            self.parts.append(gltf.Mesh(0))
        return self.parts[-1]

    def tri_count(self):
        return sum(len(p.indices) for p in self.parts) // 3

    def _poly(self, points, colour, light, order):
        part = self._begin(len(points))
        n = _normal(*points[:3])
        base = len(part.positions)
        for p, lt in zip(points, light):
            part.positions.append(tuple(p))
            part.normals.append(n)
            part.uvs.append(uv(colour, lt))
        part.indices += [base + i for i in order]

    def quad(self, a, b, c, d, colour, light=(1, 1, 1, 1)):
        """A flat quad a-b-c-d, counter-clockwise seen from its front."""
        self._poly((a, b, c, d), colour, light, (0, 1, 2, 0, 2, 3))

    def tri(self, a, b, c, colour, light=(1, 1, 1)):
        self._poly((a, b, c), colour, light, (0, 1, 2))

    def flat(self, x0, z0, x1, z1, y, colour):
        """A horizontal rectangle facing up."""
        self.quad((x0, y, z1), (x1, y, z1), (x1, y, z0), (x0, y, z0), colour)

    def wall(self, p0, p1, y0, y1, colour, foot=0.0):
        """A vertical rectangle from p0 to p1 (x, z) between heights y0 and y1, facing to the
        right of p0 -> p1 (looking down). `foot` metres above y0 are shaded darker toward the
        ground, the occlusion where a wall meets it."""
        (ax, az), (bx, bz) = p0, p1
        if foot > 0 and y1 - y0 > foot:
            self.quad((ax, y0, az), (bx, y0, bz), (bx, y0 + foot, bz), (ax, y0 + foot, az), colour, (0, 0, 1, 1))
            y0 += foot
        self.quad((ax, y0, az), (bx, y0, bz), (bx, y1, bz), (ax, y1, az), colour)

    def box(self, x0, y0, z0, x1, y1, z1, colour, foot=0.0, top=True):
        """An axis-aligned box without its bottom face, its sides shaded toward the foot."""
        self.wall((x0, z1), (x1, z1), y0, y1, colour, foot)
        self.wall((x1, z1), (x1, z0), y0, y1, colour, foot)
        self.wall((x1, z0), (x0, z0), y0, y1, colour, foot)
        self.wall((x0, z0), (x0, z1), y0, y1, colour, foot)
        if top:
            self.flat(x0, z0, x1, z1, y1, colour)


class Tiles:
    """Geometry sorted into square tiles by where it is, so every tile is a model of its own."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.tiles = {}

    def at(self, x, z):
        key = (int(math.floor(x / TILE)), int(math.floor(z / TILE)))
        if key not in self.tiles:
            self.tiles[key] = Geo()
        return self.tiles[key]

    def models(self):
        """(model name, centre (x, z), Geo) of every non-empty tile, in a fixed order."""
        out = []
        for (i, j) in sorted(self.tiles):
            name = "%s_%s%d_%s%d" % (self.prefix, "m" if i < 0 else "p", abs(i), "m" if j < 0 else "p", abs(j))
            out.append((name, ((i + 0.5) * TILE, (j + 0.5) * TILE), self.tiles[(i, j)]))
        return out


def centroid(geo):
    """The (x, z) middle of `geo`'s vertices' bounds."""
    xs = [p[0] for part in geo.parts for p in part.positions]
    zs = [p[2] for part in geo.parts for p in part.positions]
    return ((min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2)


def glb(geo, centre):
    """The .glb bytes of `geo`, moved so `centre` (x, z) is its origin (the model's node stands
    there, and the renderer culls a model by a sphere about its origin)."""
    cx, cz = centre
    writer = gltf.Writer()
    writer.material("city_palette", (1, 1, 1, 1), palette_png())
    for part in geo.parts:
        part.positions = [(x - cx, y, z - cz) for x, y, z in part.positions]
    writer.node("tile", mesh=writer.mesh("tile", [p for p in geo.parts if p.indices]))
    with tempfile.TemporaryDirectory(prefix="busduty-city-") as tmp:
        path = os.path.join(tmp, "tile.glb")
        writer.write(path)
        with open(path, "rb") as f:
            return f.read()
