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
EDGE_IN = 0.6       # edge lines this far inside the road's sides
LAMP_EVERY = 40.0   # street lamps along one side of each road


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


def _runs(lo, hi, free):
    """The stretches of lo..hi (1 m steps) where free(t) holds, as (start, end) pairs."""
    out, start, t = [], None, lo
    while t <= hi:
        if free(t):
            start = t if start is None else start
        elif start is not None:
            out.append((start, t - 1))
            start = None
        t += 1.0
    if start is not None:
        out.append((start, hi))
    return [(a, b) for a, b in out if b - a >= 2]


def _edge_lines(name, rect):
    """Solid white lines along both sides of a road, broken at the junctions."""
    x0, z0, x1, z1 = rect
    along_x = (x1 - x0) > (z1 - z0)
    start, end = (x0, x1) if along_x else (z0, z1)
    mid = (z0 + z1) / 2 if along_x else (x0 + x1) / 2
    out = []
    for side in (-1, 1):
        across = mid + side * (L.HALF - EDGE_IN)
        for a, b in _runs(start + 1, end - 1, lambda t: not _in_junction(*((t, mid) if along_x else (mid, t)))):
            c = (a + b) / 2
            pos = [c, ROAD_TOP + 0.01, across] if along_x else [across, ROAD_TOP + 0.01, c]
            size = [b - a, 0.02, 0.15] if along_x else [0.15, 0.02, b - a]
            out.append(visual("Edge%d" % len(out), "box", mat("lane_mark"), pos, size))
    return node(name + "Edges", children=out)


def _on_walk(city, x, z):
    return any(x0 <= x <= x1 and z0 <= z <= z1 for x0, z0, x1, z1 in city.walkable)


def _lamps(city, name, rect, side):
    """Street lamps on the sidewalk of one side of a road (no colliders: nothing bumps into
    them), their arms reaching over the road; none in a junction or off the sidewalks (beside
    a lot or a driveway)."""
    x0, z0, x1, z1 = rect
    along_x = (x1 - x0) > (z1 - z0)
    start, end = (x0, x1) if along_x else (z0, z1)
    mid = (z0 + z1) / 2 if along_x else (x0 + x1) / 2
    at = mid + side * (L.HALF + 0.5)
    out = []
    t = start + LAMP_EVERY / 2
    while t < end - 5:
        x, z = (t, at) if along_x else (at, t)
        clear = (_on_walk(city, x, z) and
                 not any(_in_junction(*((t + d, mid) if along_x else (mid, t + d))) for d in (-5, 0, 5)))
        if clear:
            arm = [0, 6, -side * 0.9] if along_x else [-side * 0.9, 6, 0]
            arm_size = [0.12, 0.12, 1.8] if along_x else [1.8, 0.12, 0.12]
            head = [0, 5.9, -side * 1.7] if along_x else [-side * 1.7, 5.9, 0]
            out.append(node("Lamp%d" % len(out), pos=[x, KERB_TOP, z], children=[
                visual("Pole", "box", mat("asphalt"), [0, 3, 0], [0.16, 6, 0.16]),
                visual("Arm", "box", mat("asphalt"), arm, arm_size),
                visual("Light", "box", mat("lane_mark"), head, [0.5, 0.14, 0.5])]))
        t += LAMP_EVERY
    return node(name + "Lamps", children=out)


def _crossings():
    """Zebra crossings on every approach to the downtown junctions, just outside the crossing
    square, their stripes along the traffic."""
    out = []
    for rx in L.XS[2:4]:
        for rz in L.ZS[2:4]:
            for dx, dz in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                at = L.HALF + 3.5
                for i in range(6):
                    across = -L.HALF + 1.5 + i * 1.8
                    if dx:
                        pos, size = [rx + dx * at, ROAD_TOP + 0.012, rz + across], [3, 0.02, 0.6]
                    else:
                        pos, size = [rx + across, ROAD_TOP + 0.012, rz + dz * at], [0.6, 0.02, 3]
                    out.append(visual("Zebra%d" % len(out), "box", mat("lane_mark"), pos, size))
    return node("Crossings", children=out)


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
        roads.append(_edge_lines(nm, rect))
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
    roads.append(_crossings())
    # Lamps go where the sidewalks are; their sides alternate road by road.
    roads += [_lamps(city, nm, rect, 1 if k % 2 else -1) for k, (nm, *rect) in enumerate(L.road_rects())
              if nm != "Apron"]
    city.add("Ground", [ground])
    city.add("Roads", roads + lots)
    city.add("Sidewalks", walks)
