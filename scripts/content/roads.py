"""Ground, roads with their junctions and lane marks, lots, and the sidewalks round every block.

Roads and lots are static boxes with their top at y = 0 (so a vehicle at rest sits at the same
height anywhere it may drive); sidewalks are kerbs 0.15 m high, marked walkable."""

from . import layout as L
from .materials import name as mat
from .scene import node, solid, visual

ROAD_TOP = 0.0
ROAD_THICK = 0.4
KERB_TOP = 0.15
GROUND_TOP = -0.03
DASH_EVERY = 15.0
DASH_LEN = 3.0


def _box_from_rect(name, material, rect, top, thick, walkable=False):
    x0, z0, x1, z1 = rect
    return solid(name, material, [(x0 + x1) / 2, top - thick / 2, (z0 + z1) / 2],
                 [x1 - x0, thick, z1 - z0], walkable=walkable)


def _in_junction(x, z):
    """Whether (x, z) lies in a crossing of two roads (no lane marks there)."""
    for rx in L.XS:
        for rz in L.ZS + [L.APRON_Z]:
            if abs(x - rx) < L.HALF + 1 and abs(z - rz) < L.HALF + 1:
                return True
    return False


def _dashes(name, rect):
    x0, z0, x1, z1 = rect
    along_x = (x1 - x0) > (z1 - z0)
    start, end = (x0, x1) if along_x else (z0, z1)
    out = []
    t = start + DASH_EVERY / 2
    while t < end - DASH_LEN:
        x, z = (t, (z0 + z1) / 2) if along_x else ((x0 + x1) / 2, t)
        if not _in_junction(x, z):
            size = [DASH_LEN, 0.02, 0.25] if along_x else [0.25, 0.02, DASH_LEN]
            out.append(visual("Dash%d" % len(out), "box", mat("lane_mark"), [x, ROAD_TOP + 0.01, z], size))
        t += DASH_EVERY
    return node(name + "Marks", children=out)


def _strip(x0, z0, x1, z1, gaps):
    """Sidewalk pieces of a strip with the driveway `gaps` (rects) cut out along its length."""
    along_x = (x1 - x0) >= (z1 - z0)
    lo, hi = (x0, x1) if along_x else (z0, z1)
    cuts = []
    for g in gaps:
        gx0, gz0, gx1, gz1 = g
        if gx0 < x1 and gx1 > x0 and gz0 < z1 and gz1 > z0:
            cuts.append((gx0, gx1) if along_x else (gz0, gz1))
    pieces, at = [], lo
    for c0, c1 in sorted(cuts):
        if c0 > at:
            pieces.append((at, c0))
        at = max(at, c1)
    if at < hi:
        pieces.append((at, hi))
    return [(a, z0, b, z1) if along_x else (x0, a, x1, b) for a, b in pieces]


def build(city):
    """Adds the ground, roads, lots and sidewalks to `city` (content.city.City)."""
    ground = solid("Ground", mat("grass"), [0, GROUND_TOP - 0.5, 0],
                   [L.CITY_MAX - L.CITY_MIN + 20, 1, L.CITY_MAX - L.CITY_MIN + 20])
    roads = []
    for nm, *rect in L.road_rects():
        roads.append(_box_from_rect(nm, mat("asphalt"), rect, ROAD_TOP, ROAD_THICK))
        roads.append(_dashes(nm, rect))
        city.drivable.append((nm, *rect))
    lots = []
    for nm, *rect in L.lot_rects():
        # A hair lower than the roads so the two never draw over each other where they meet.
        lots.append(_box_from_rect(nm, mat("lot"), rect, ROAD_TOP - 0.005, ROAD_THICK))
        city.drivable.append((nm, *rect))
    driveways = [tuple(r) for nm, *r in L.lot_rects() if "Driveway" in nm]
    walks = []
    w = L.SIDEWALK_W
    for bname, x0, z0, x1, z1 in L.blocks():
        strips = [(x0, z0, x1, z0 + w), (x0, z1 - w, x1, z1), (x0, z0 + w, x0 + w, z1 - w), (x1 - w, z0 + w, x1, z1 - w)]
        k = 0
        for s in strips:
            for piece in _strip(*s, driveways):
                walks.append(_box_from_rect("%sWalk%d" % (bname, k), mat("sidewalk"), piece, KERB_TOP, 0.35, walkable=True))
                city.walkable.append(piece)
                k += 1
    # The arrivals side of Airport Road west of the terminal loop has its own sidewalk.
    arr = (L.XS[0] - L.HALF, L.ZS[-1] + L.HALF, L.APRON_XS[0] - L.HALF, L.ZS[-1] + L.HALF + w)
    walks.append(_box_from_rect("ArrivalsWalk", mat("sidewalk"), arr, KERB_TOP, 0.35, walkable=True))
    city.walkable.append(arr)
    city.add("Ground", [ground])
    city.add("Roads", roads + lots)
    city.add("Sidewalks", walks)
