"""What is painted on and set into the streets, drawn in the merged city tiles (citymesh.py):
kerb stones along every sidewalk edge that meets a road or lot, with the asphalt shaded darker
at their foot; drains by the kerb; zebra crossings on the approaches to every junction outside
downtown (roads.py paints downtown's); the parking bays outlined on the asphalt; a yellow box on
the road at each bus stop. Nothing here collides or is walkable: the drivable and walkable
rectangles, triggers and stops stay as the other modules put them."""

from . import layout as L

PAINT_Y = 0.02       # just above the road's top (lane marks stand 0.02 proud too)
KERB_W = 0.3
KERB_TOP = 0.15      # the sidewalks' top (roads.KERB_TOP)
SHADE_W = 0.5        # asphalt darkened at a kerb's foot
DRAIN_EVERY = 36.0
ZEBRA_AT = L.HALF + 3.5
BUS_BAY = (15.6, 3.75)   # length, width of a bus's parking bay (levels.py)
CAR_BAY = (5.6, 2.8)


def _drivable_at(city, x, z):
    return any(x0 <= x <= x1 and z0 <= z <= z1 for _, x0, z0, x1, z1 in city.drivable)


def _kerbs(city, tiles):
    """Each sidewalk strip's sides that face a road or lot: the kerb stone's top and face, the
    darkened asphalt at its foot and a drain every DRAIN_EVERY metres."""
    for x0, z0, x1, z1 in city.walkable:
        sides = [((x0, z1), (x1, z1), 0, 1), ((x1, z1), (x1, z0), 1, 0), ((x1, z0), (x0, z0), 0, -1),
                 ((x0, z0), (x0, z1), -1, 0)]
        for (ax, az), (bx, bz), nx, nz in sides:
            length = abs(bx - ax) + abs(bz - az)
            mx, mz = (ax + bx) / 2 + nx * 0.6, (az + bz) / 2 + nz * 0.6
            if length < 1.5 or not _drivable_at(city, mx, mz):
                continue
            geo = tiles.at((ax + bx) / 2, (az + bz) / 2)
            ix, iz = -nx * KERB_W, -nz * KERB_W          # toward the sidewalk
            top = KERB_TOP + 0.003
            geo.quad((ax + ix, top, az + iz), (ax, top, az), (bx, top, bz), (bx + ix, top, bz + iz), "kerb")
            ox, oz = nx * 0.004, nz * 0.004
            geo.quad((ax + ox, 0.0, az + oz), (bx + ox, 0.0, bz + oz), (bx + ox, KERB_TOP, bz + oz),
                     (ax + ox, KERB_TOP, az + oz), "kerb", (0.2, 0.2, 1, 1))
            sx, sz = nx * SHADE_W, nz * SHADE_W
            y = 0.004
            geo.quad((ax, y, az), (ax + sx, y, az + sz), (bx + sx, y, bz + sz), (bx, y, bz), "asphalt",
                     (0.25, 1, 1, 0.25))
            dx, dz = (bx - ax) / length, (bz - az) / length
            t = DRAIN_EVERY / 2
            while t < length - 1:
                _drain(geo, ax + dx * t + nx * 0.35, az + dz * t + nz * 0.35, dx, dz)
                t += DRAIN_EVERY


def _rect(geo, cx, cz, along, across, dx, dz, y, colour):
    """A flat rectangle centred at (cx, cz), `along` long in the direction (dx, dz)."""
    ax, az = dx * along / 2, dz * along / 2
    bx, bz = -dz * across / 2, dx * across / 2
    pts = [(cx - ax - bx, cz - az - bz), (cx + ax - bx, cz + az - bz), (cx + ax + bx, cz + az + bz),
           (cx - ax + bx, cz - az + bz)]
    # Wound counter-clockwise seen from above whichever way (dx, dz) points.
    if (pts[1][0] - pts[0][0]) * (pts[2][1] - pts[0][1]) - (pts[1][1] - pts[0][1]) * (pts[2][0] - pts[0][0]) > 0:
        pts.reverse()
    geo.quad(*[(x, y, z) for x, z in pts], colour)


def _drain(geo, x, z, dx, dz):
    _rect(geo, x, z, 0.9, 0.5, dx, dz, PAINT_Y - 0.01, "concrete")
    for k in (-0.2, 0.2):
        _rect(geo, x + dx * k, z + dz * k, 0.1, 0.36, dx, dz, PAINT_Y - 0.005, "drain")


def _zebras(city, tiles):
    downtown = {(x, z) for x in L.XS[2:4] for z in L.ZS[2:4]}
    for rx in L.XS:
        for rz in L.ZS + [L.APRON_Z]:
            if (rx, rz) in downtown or not _drivable_at(city, rx, rz):
                continue
            for dx, dz in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                cx, cz = rx + dx * ZEBRA_AT, rz + dz * ZEBRA_AT
                # Only an arm that is a road (not a lot, nor the grid's end).
                if not any(nm.startswith(("EW", "NS", "Apron")) and x0 <= cx <= x1 and z0 <= cz <= z1
                           for nm, x0, z0, x1, z1 in city.drivable):
                    continue
                geo = tiles.at(cx, cz)
                for i in range(6):
                    across = -L.HALF + 1.5 + i * 1.8
                    px, pz = (cx, cz + across) if dx else (cx + across, cz)
                    _rect(geo, px, pz, 3.0, 0.6, abs(dx), abs(dz), PAINT_Y, "lane_mark")


def _bays(tiles):
    """Every parking bay outlined in yellow just outside where the level's own white marks go,
    with a bar across its closed end."""
    for key, ((bx, bz), yaw) in sorted(L.BAYS.items()):
        length, width = CAR_BAY if key == "M" else BUS_BAY
        fz = 1 if yaw == 0 else -1      # the closed end's side along z
        geo = tiles.at(bx, bz)
        for side in (-1, 1):
            _rect(geo, bx + side * (width / 2 + 0.3), bz, length + 0.6, 0.2, 0, 1, PAINT_Y, "paint_yellow")
        _rect(geo, bx, bz + fz * (length / 2 + 0.3), width + 0.8, 0.2, 1, 0, PAINT_Y, "paint_yellow")
        # Chevrons at the open end, where the bus comes in.
        for k in range(3):
            _rect(geo, bx, bz - fz * (length / 2 - 1 - k * 1.2), width * 0.5, 0.25, 1, 0, PAINT_Y, "paint_yellow")


def _stop_boxes(tiles):
    """A yellow box on the road along the kerb at each bus stop."""
    for _key, ((x, z), side) in sorted(L.STOPS.items()):
        f = 1 if side == "north" else -1
        geo = tiles.at(x, z)
        inner, outer = z + f * (L.HALF - 3.2), z + f * (L.HALF - 0.4)
        mid, w = (inner + outer) / 2, abs(outer - inner)
        for end in (-1, 1):
            _rect(geo, x + end * 9, mid, w, 0.25, 0, 1, PAINT_Y, "paint_yellow")
        _rect(geo, x, inner, 18.25, 0.25, 1, 0, PAINT_Y, "paint_yellow")
        for k in range(-8, 8, 2):   # the zigzag inside the box, as short diagonals
            cx = x + k + 1
            _rect(geo, cx, mid, w * 1.1, 0.2, 0.55, 0.835 * f, PAINT_Y, "paint_yellow")


def build(city, tiles):
    _kerbs(city, tiles)
    _zebras(city, tiles)
    _bays(tiles)
    _stop_boxes(tiles)
