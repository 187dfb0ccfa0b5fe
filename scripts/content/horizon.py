"""The land beyond the city's wall, out past where the fog closes: rolling hills all round that
rise behind the wall's earth bank, rock on the highest tops, and to the south-east the ground
falls to a beach and the sea. One merged model (citymesh.py), drawn only, a grid of GRID metres
with the city's square cut out of it."""

import math

from . import layout as L

INNER = L.CITY_MAX + 24     # just inside the bank's outer edge (edge.py), below its top
OUTER = 1100.0
GRID = 75.0
SEA_LEVEL = 0.5
BANK_TOP = 8.0              # the height where the land meets the bank


def _noise(x, z):
    """A smooth, fixed pattern of hills from a few crossed waves (-1..1)."""
    return (0.5 * math.sin(x * 0.011 + 1.3) * math.cos(z * 0.009 - 0.7) +
            0.3 * math.sin((x + z) * 0.021 + 2.1) + 0.2 * math.cos((x - 2 * z) * 0.017))


def _sea(x, z):
    """How far (0..1) a point is into the sea's side: the south-east."""
    return max(0.0, min(1.0, (-z - x * 0.4 - 330) / 120.0))


def height(x, z):
    out = max(abs(x), abs(z)) - INNER
    if out <= 0:
        return BANK_TOP
    rise = 1 - math.exp(-out / 120.0)
    land = BANK_TOP + rise * (28 + 22 * _noise(x, z))
    sea = _sea(x, z)
    return land * (1 - sea) + (SEA_LEVEL - 6 - out * 0.02) * sea


def _colour(h, far):
    if h < SEA_LEVEL + 1.5:
        return "sand"
    if h > 52:
        return "rock"
    return "hill_far" if far else "hill"


def _coords():
    n = int(OUTER // GRID)
    return [-OUTER + i * GRID for i in range(2 * n + 1)]


def _snap(v):
    """Grid lines nearest the city are moved onto its inner square, so the land starts at it."""
    if abs(v) < INNER + GRID and abs(v) > INNER - GRID:
        return math.copysign(INNER, v)
    return v


SECTORS = 8


def sector(x, z):
    """Which of the SECTORS slices round the city (x, z) lies in."""
    return int((math.degrees(math.atan2(z, x)) + 360 + 180 / SECTORS) // (360 / SECTORS)) % SECTORS


def build(geos):
    """Adds the hills and the sea to `geos` (SECTORS citymesh.Geo in world space, one a slice of
    the ring round the city: each is culled on its own, and being far out it sorts behind the
    city, whose nearer walls then hide most of it before it is shaded)."""
    cs = sorted({_snap(v) for v in _coords()})
    for i in range(len(cs) - 1):
        for j in range(len(cs) - 1):
            x0, x1, z0, z1 = cs[i], cs[i + 1], cs[j], cs[j + 1]
            if max(abs(x0), abs(x1)) <= INNER and max(abs(z0), abs(z1)) <= INNER:
                continue   # the city
            corners = [(x0, z1), (x1, z1), (x1, z0), (x0, z0)]
            hs = [height(x, z) for x, z in corners]
            mid = sum(hs) / 4
            far = min(max(abs(x), abs(z)) for x, z in corners) > INNER + 250
            # Hollows a little darker than tops: cheap occlusion for the land.
            light = [0.55 + 0.45 * min(1.0, max(0.0, (h - mid) / 12 + 0.6)) for h in hs]
            geo = geos[sector((x0 + x1) / 2, (z0 + z1) / 2)]
            geo.quad(*[(x, h, z) for (x, z), h in zip(corners, hs)], _colour(mid, far), light)
            if min(hs) < SEA_LEVEL:   # the sea over the land that falls below it
                geo.flat(x0, z0, x1, z1, SEA_LEVEL, "water")
