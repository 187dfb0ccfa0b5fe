#!/usr/bin/env python3
"""Writes the city bus's models to assets/models/ (docs/art.md holds the look they follow):

  bus.glb           the body: 2.5 m wide, 2.6 m tall, 12 m long, centred on the origin, front
                    towards +z, as the prefab's box collider. Painted parts are white or grey so
                    the renderer's material colour gives the livery (grey: its darker band);
                    wheel arches open over the prefab's wheels (axles at z 3.3 and -2.7, centres
                    1.25 m below the origin), door openings on the kerb side (+x), lamps unlit.
  bus_interior.glb  everything in its own colours, which the livery does not tint: inside, the
                    floor, lining, rows of seats, the driver's seat, dashboard with instruments
                    and steering wheel; outside, the glass, trim, chassis, bumpers, mirrors,
                    unlit lamps and the destination sign.
  bus_door.glb      one door leaf (0.6 m by 2.2 m, glass in a dark frame), four per bus.
  bus_wheel.glb     one wheel, 1 m across and 0.35 m wide, its axle along x.
  lamp_*.glb        a lit lamp, a 1 m cube the prefab scales onto each lamp (brake, turn,
                    reverse): the lights switch these on over the body's unlit lamps.

The cabin camera sits at the driver's seat. The body's faces all face out and are culled from
inside, so the seat sees the city through the windscreen and the side windows; the interior
faces the driver.

    python3 scripts/models/make_bus.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import generated_files  # noqa: E402
from gltf import Mesh, Writer, png, rotate_x  # noqa: E402
import palette as P  # noqa: E402

OUT = os.path.join(generated_files.ROOT, "assets", "models")

HX, Y0, Y1, HZ = 1.25, -1.3, 1.3, 6.0     # body half width, bottom, top, half length
WAIST, WIN_TOP = -0.05, 1.02              # the window band
BAND_TOP = -0.85                          # the darker band along the sill
ROOF_EDGE = 1.18                          # where the roof's chamfer starts
AXLES = (3.3, -2.7)
WHEEL_Y, ARCH_R = -1.25, 0.64
# Door openings on the kerb side (z from, z to): front and rear.
DOORS = ((4.35, 5.55), (-4.75, -3.55))
DOOR_BOTTOM, DOOR_TOP = -1.15, 1.05
PILLARS = (5.6, 4.3, 2.7, 1.2, -0.3, -1.8, -3.5, -4.8)  # window pillars' centres along z


class Skip:
    """Stands in for a mesh whose parts go to the other model."""

    def __getattr__(self, _):
        return lambda *args, **kwargs: None


SKIP = Skip()


def arch_bottom(z):
    """The body's lower edge at z: the sill, or the wheel arch's curve over an axle."""
    for a in AXLES:
        d = z - a
        if abs(d) < ARCH_R:
            return WHEEL_Y + math.sqrt(ARCH_R * ARCH_R - d * d)
    return Y0


def breaks(z0, z1, extra=()):
    """Points along z for the side's strips: fine over the arches, coarse elsewhere."""
    pts = {z0, z1, *extra}
    for a in AXLES:
        for i in range(9):
            pts.add(a - ARCH_R + 2 * ARCH_R * i / 8)
    for d in DOORS:
        pts.update(d)
    return sorted(p for p in pts if z0 <= p <= z1)


def in_door(z0, z1, side):
    return side > 0 and any(a <= z0 and z1 <= b for a, b in DOORS)


def side(paint, band, glass, sgn):
    """One side (sgn = 1: +x, the kerb side with the doors)."""
    x = sgn * HX
    zs = breaks(-HZ, HZ, PILLARS)

    def strip(mesh, za, zb, ya_fn, yb, xx=x):
        lo_a, lo_b = ya_fn(za), ya_fn(zb)
        if sgn > 0:
            mesh.face((xx, lo_b, zb), (xx, lo_a, za), (xx, yb, za), (xx, yb, zb))
        else:
            mesh.face((xx, lo_a, za), (xx, lo_b, zb), (xx, yb, zb), (xx, yb, za))

    for za, zb in zip(zs, zs[1:]):
        if in_door(za, zb, sgn):
            continue
        # The darker band along the sill (not over the arches, which rise above it), then the
        # panel up to the windows.
        if max(arch_bottom(za), arch_bottom(zb)) < BAND_TOP:
            strip(band, za, zb, arch_bottom, BAND_TOP)
        strip(paint, za, zb, lambda z: max(BAND_TOP, arch_bottom(z)), WAIST)
    # The windows between pillars, the pillars, and the panel above up to the roof's chamfer.
    for za, zb in zip(zs, zs[1:]):
        if in_door(za, zb, sgn):
            continue
        mid = (za + zb) / 2
        pillar = any(abs(mid - p) < 0.09 for p in PILLARS) or mid > 5.75 or mid < -5.85
        strip(paint if pillar else glass, za, zb, lambda z: WAIST, WIN_TOP, x if pillar else x - sgn * 0.02)
    # Above the windows: one strip, broken over the doors.
    pts = sorted({-HZ, HZ, *(d for pair in DOORS for d in pair)})
    for za, zb in zip(pts, pts[1:]):
        top = ROOF_EDGE
        low = DOOR_TOP if in_door(za, zb, sgn) else WIN_TOP
        strip(paint, za, zb, lambda z: low, top)
    # The doors' frames and steps.
    if sgn > 0:
        for a, b in DOORS:
            for z in (a, b):
                paint.box((x - 0.04, (DOOR_BOTTOM + DOOR_TOP) / 2, z), (0.08, DOOR_TOP - DOOR_BOTTOM, 0.08))
            band.box((x - 0.3, DOOR_BOTTOM - 0.08, (a + b) / 2), (0.6, 0.16, b - a))   # the step


def ends(paint, band, glass, sign, trim):
    """Front (windscreen, sign, headlamps) and rear (window, engine grille)."""
    z = HZ
    # Front: bumper zone, panel below the windscreen, the windscreen, the sign's header.
    paint.face((-HX, -0.85, z), (HX, -0.85, z), (HX, -0.45, z), (-HX, -0.45, z))
    band.face((-HX, Y0, z), (HX, Y0, z), (HX, -0.85, z), (-HX, -0.85, z))
    glass.face((-HX + 0.06, -0.45, z + 0.01), (HX - 0.06, -0.45, z + 0.01), (HX - 0.06, 0.95, z - 0.04),
               (-HX + 0.06, 0.95, z - 0.04))
    paint.face((-HX, -0.45, z), (-HX + 0.06, -0.45, z), (-HX + 0.06, 0.95, z - 0.04), (-HX, 0.95, z - 0.04))
    paint.face((HX - 0.06, -0.45, z), (HX, -0.45, z), (HX, 0.95, z - 0.04), (HX - 0.06, 0.95, z - 0.04))
    paint.face((-HX, 0.95, z - 0.04), (HX, 0.95, z - 0.04), (HX, ROOF_EDGE, z - 0.04), (-HX, ROOF_EDGE, z - 0.04))
    sign.face((-0.95, 0.98, z - 0.03), (0.95, 0.98, z - 0.03), (0.95, 1.16, z - 0.03), (-0.95, 1.16, z - 0.03),
              uv=((1, 1), (0, 1), (0, 0), (1, 0)))   # read from the front: +x is the reader's left
    paint.face((-HX, ROOF_EDGE, z - 0.04), (HX, ROOF_EDGE, z - 0.04), (HX - 0.12, Y1, z - 0.1), (-HX + 0.12, Y1, z - 0.1))
    # Rear.
    z = -HZ
    band.face((HX, Y0, z), (-HX, Y0, z), (-HX, -0.85, z), (HX, -0.85, z))
    paint.face((HX, -0.85, z), (-HX, -0.85, z), (-HX, 0.25, z), (HX, 0.25, z))
    glass.face((0.95, 0.25, z - 0.01), (-0.95, 0.25, z - 0.01), (-0.95, 0.98, z - 0.01), (0.95, 0.98, z - 0.01))
    paint.face((HX, 0.25, z), (0.95, 0.25, z), (0.95, ROOF_EDGE, z), (HX, ROOF_EDGE, z))
    paint.face((-0.95, 0.25, z), (-HX, 0.25, z), (-HX, ROOF_EDGE, z), (-0.95, ROOF_EDGE, z))
    paint.face((0.95, 0.98, z), (-0.95, 0.98, z), (-0.95, ROOF_EDGE, z), (0.95, ROOF_EDGE, z))
    paint.face((HX, ROOF_EDGE, z), (-HX, ROOF_EDGE, z), (-HX + 0.12, Y1, z + 0.06), (HX - 0.12, Y1, z + 0.06))
    for gx in (-0.6, -0.3, 0.0, 0.3, 0.6):                        # the engine's grille
        trim.box((gx, -0.4, z - 0.01), (0.18, 0.5, 0.02))


def roof(paint):
    # Chamfered edges along both sides, then the flat top; the ends close the chamfer.
    paint.face((HX, ROOF_EDGE, HZ - 0.04), (HX, ROOF_EDGE, -HZ), (HX - 0.12, Y1, -HZ + 0.06), (HX - 0.12, Y1, HZ - 0.1))
    paint.face((-HX, ROOF_EDGE, -HZ), (-HX, ROOF_EDGE, HZ - 0.04), (-HX + 0.12, Y1, HZ - 0.1),
               (-HX + 0.12, Y1, -HZ + 0.06))
    paint.face((-HX + 0.12, Y1, HZ - 0.1), (HX - 0.12, Y1, HZ - 0.1), (HX - 0.12, Y1, -HZ + 0.06),
               (-HX + 0.12, Y1, -HZ + 0.06))
    paint.box((0, Y1 + 0.1, -0.6), (1.8, 0.2, 3.2))                # the air conditioner's box
    paint.box((0, Y1 + 0.08, -4.4), (1.6, 0.16, 1.4))              # the engine's vent


def underside(trim):
    """The dark chassis and wheel wells seen through the arches and under the body."""
    trim.box((0, -1.22, 0), (1.6, 0.16, 11.6))
    for a in AXLES:
        for sgn in (-1, 1):
            x = sgn * 0.82
            # The well's inner wall (facing out) and its ceiling (facing down).
            if sgn > 0:
                trim.face((x, Y0, a + 0.7), (x, Y0, a - 0.7), (x, -0.55, a - 0.7), (x, -0.55, a + 0.7))
            else:
                trim.face((x, Y0, a - 0.7), (x, Y0, a + 0.7), (x, -0.55, a + 0.7), (x, -0.55, a - 0.7))
            lo, hi = sorted((x, sgn * HX))
            trim.face((lo, -0.58, a - 0.7), (hi, -0.58, a - 0.7), (hi, -0.58, a + 0.7), (lo, -0.58, a + 0.7))
    trim.box((0, -0.98, HZ + 0.06), (2.52, 0.36, 0.14))           # bumpers
    trim.box((0, -0.98, -HZ - 0.06), (2.52, 0.36, 0.14))
    for sgn in (-1, 1):                                           # mirrors on their arms
        trim.box((sgn * 1.38, 0.9, HZ - 0.1), (0.26, 0.05, 0.05))
        trim.box((sgn * 1.5, 0.55, HZ - 0.1), (0.06, 0.5, 0.16))


def lamps(head, tail, amber, reverse):
    """The unlit lamps, a little proud of the body."""
    z = HZ + 0.015
    for sgn in (-1, 1):
        head.box((sgn * 0.9, -0.62, z), (0.42, 0.16, 0.03))
        amber.box((sgn * 1.12, -0.62, z), (0.12, 0.16, 0.03))
        amber.box((sgn * HX, -0.3, 4.0), (0.03, 0.1, 0.22))           # side repeaters
        # The rear corner's cluster, one above the other: turn, brake, reverse.
        amber.box((sgn * 1.08, 0.5, -z), (0.2, 0.16, 0.03))
        tail.box((sgn * 1.08, 0.2, -z), (0.2, 0.36, 0.03))
        reverse.box((sgn * 1.08, -0.08, -z), (0.2, 0.12, 0.03))
        tail.box((sgn * 1.05, 1.22, -z), (0.14, 0.06, 0.03))          # high marker lamps


# The destination sign: amber dots on black, "24 CENTRAL", in a 3 x 5 font.
FONT = {
    "2": ["111", "001", "111", "100", "111"], "4": ["101", "101", "111", "001", "001"],
    "C": ["111", "100", "100", "100", "111"], "E": ["111", "100", "110", "100", "111"],
    "N": ["101", "111", "111", "111", "101"], "T": ["111", "010", "010", "010", "010"],
    "R": ["110", "101", "110", "101", "101"], "A": ["010", "101", "111", "101", "101"],
    "L": ["100", "100", "100", "100", "111"], " ": ["000"] * 5,
}
SIGN_TEXT = "24 CENTRAL"


def sign_texture():
    w, h = 64, 8
    lit = set()
    x0 = (w - (len(SIGN_TEXT) * 4 - 1)) // 2
    for i, ch in enumerate(SIGN_TEXT):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    lit.add((x0 + i * 4 + col, 1 + row))
    return png(w, h, lambda x, y: P.SIGN_LIT if (x, y) in lit else P.SIGN_DARK)


def bus(out):
    """The painted body; what keeps its own colour goes to the interior's model (outside()),
    which the livery does not tint."""
    w = Writer()
    paint = Mesh(w.material("Livery", P.PAINT))
    band = Mesh(w.material("LiveryBand", P.PAINT_BAND))
    for sgn in (-1, 1):
        side(paint, band, SKIP, sgn)
    ends(paint, band, SKIP, SKIP, SKIP)
    roof(paint)
    parts = [paint, band]
    w.node("Bus", mesh=w.mesh("Bus", parts))
    w.write(os.path.join(out, "bus.glb"))
    return sum(p.triangles() for p in parts)


def outside(w):
    """The unpainted outside: glass, trim, lamps and the destination sign."""
    glass, trim, head, tail, amber, reverse = (Mesh(w.material(n, c)) for n, c in P.VEHICLE_OUTSIDE)
    sign = Mesh(w.material("DestinationSign", (1, 1, 1, 1), sign_texture()))
    for sgn in (-1, 1):
        side(SKIP, SKIP, glass, sgn)
    ends(SKIP, SKIP, glass, sign, trim)
    underside(trim)
    lamps(head, tail, amber, reverse)
    return [glass, trim, head, tail, amber, reverse, sign]


SEAT_ROWS = (3.0, 2.0, 1.0, 0.0, -1.0, -2.0, -3.0, -4.0, -5.0)   # seat centres along z
SEAT_X = 0.7
FLOOR = -1.15


def seat(mesh, frame, x, z):
    """A double seat facing +z: cushion, back, and its frame's leg."""
    mesh.box((x, -0.76, z), (0.9, 0.12, 0.46))
    mesh.tapered_box((x, -0.7, z - 0.25), (0.9, 0.1), (0.9, 0.08), 0.62, shift=(0, -0.08))
    frame.box((x, (FLOOR - 0.82) / 2, z), (0.06, -0.82 - FLOOR, 0.06))


def interior(out):
    w = Writer()
    lining = Mesh(w.material("Lining", P.LINING))
    fabric = Mesh(w.material("SeatFabric", P.SEAT))
    metal = Mesh(w.material("Rails", P.RAIL))
    dash = Mesh(w.material("Dashboard", P.DASHBOARD))
    floor = dash  # the floor in the dashboard's grey: one draw fewer
    dials = Mesh(w.material("Instruments", P.INSTRUMENTS))
    ix = HX - 0.04
    floor.face((-ix, FLOOR, -5.9), (-ix, FLOOR, 5.9), (ix, FLOOR, 5.9), (ix, FLOOR, -5.9))
    lining.face((ix, ROOF_EDGE, -5.9), (ix, ROOF_EDGE, 5.85), (-ix, ROOF_EDGE, 5.85), (-ix, ROOF_EDGE, -5.9))
    # The walls below the windows, facing in (broken at the doors on the kerb side).
    lining.face((-ix, FLOOR, 5.9), (-ix, FLOOR, -5.9), (-ix, WAIST, -5.9), (-ix, WAIST, 5.9))
    pts = sorted({-5.9, 5.9, *(d for pair in DOORS for d in pair)})
    for za, zb in zip(pts, pts[1:]):
        if not in_door(za, zb, 1):
            lining.face((ix, FLOOR, za), (ix, FLOOR, zb), (ix, WAIST, zb), (ix, WAIST, za))
    for z in SEAT_ROWS:
        for x in (-SEAT_X, SEAT_X):
            if x > 0 and any(a - 0.3 <= z <= b + 0.3 for a, b in DOORS):
                continue
            seat(fabric, metal, x, z)
    for z in (3.6, -0.5, -3.4):                                       # grab poles
        metal.box((0.3, (FLOOR + ROOF_EDGE) / 2, z), (0.04, ROOF_EDGE - FLOOR, 0.04))
    for sgn in (-1, 1):                                               # hand rails under the roof
        metal.box((sgn * 0.35, ROOF_EDGE - 0.12, 0), (0.04, 0.04, 11.0))
    # The driver's place: seat, a partition behind it, the dashboard across the windscreen's
    # foot with the instruments facing the driver, and the steering wheel tilted towards them.
    dz = 4.8
    fabric.box((-0.7, -0.62, dz - 0.05), (0.5, 0.12, 0.5))
    fabric.tapered_box((-0.7, -0.56, dz - 0.3), (0.5, 0.1), (0.46, 0.08), 0.7, shift=(0, -0.1))
    lining.box((-0.7, (FLOOR + 0.15) / 2, dz - 0.75), (0.9, 0.15 - FLOOR, 0.04))
    dash.tapered_box((0, -0.75, 5.6), (2.44, 0.7), (2.44, 0.4), 0.58, shift=(0, 0.12))
    dials.face((-1.0, -0.2, 5.5), (-0.4, -0.2, 5.5), (-0.4, -0.13, 5.62), (-1.0, -0.13, 5.62))
    dash.box((-0.7, -0.05, 5.42), (0.08, 0.08, 0.5))                    # the steering column
    rim = Mesh(None)
    for i in range(8):
        a = 2 * math.pi * i / 8
        rim.box((0.16 * math.cos(a), 0.16 * math.sin(a), 0), (0.14 if i % 4 == 2 or i % 4 == 0 else 0.1,
                                                               0.1 if i % 4 == 2 or i % 4 == 0 else 0.14, 0.04))
    rim.box((0, 0, 0), (0.3, 0.04, 0.03))
    dials.append(rim, rotate_x(-55, (-0.7, 0.15, 5.22)))
    # The windscreen's frame and the sign box above it, as the driver sees them.
    for sgn in (-1, 1):
        dash.box((sgn * (HX - 0.06), 0.25, HZ - 0.1), (0.08, 1.4, 0.08))
    lining.box((0, 1.1, HZ - 0.2), (2.4, 0.2, 0.3))
    parts = [lining, fabric, metal, dash, dials] + outside(w)
    w.node("Interior", mesh=w.mesh("Interior", parts))
    w.write(os.path.join(out, "bus_interior.glb"))
    return sum(p.triangles() for p in parts)


def door(out):
    w = Writer()
    frame = Mesh(w.material("DoorFrame", P.TRIM))
    glass = Mesh(w.material("DoorGlass", P.GLASS))
    h = DOOR_TOP - DOOR_BOTTOM
    for y in (-h / 2 + 0.04, h / 2 - 0.04, -0.25):
        frame.box((0, y, 0), (0.05, 0.08, 0.6))
    for z in (-0.27, 0.27):
        frame.box((0, 0, z), (0.05, h, 0.06))
    glass.box((0, 0.02, 0), (0.03, h - 0.1, 0.5))
    w.node("Door", mesh=w.mesh("Door", [frame, glass]))
    w.write(os.path.join(out, "bus_door.glb"))
    return frame.triangles() + glass.triangles()


def wheel(out):
    w = Writer()
    tyre = Mesh(w.material("Tyre", P.TYRE))
    hub = Mesh(w.material("Hub", P.HUB))
    nut = tyre  # the nuts in the tyre's dark: one draw fewer per wheel
    tyre.cylinder_x((0, 0, 0), 0.5, 0.35, sides=14)
    hub.cylinder_x((0, 0, 0), 0.3, 0.37, sides=10)
    for i in range(5):                                  # wheel nuts: the spin shows
        a = 2 * math.pi * i / 5
        for sgn in (-1, 1):
            nut.box((sgn * 0.19, 0.15 * math.sin(a), 0.15 * math.cos(a)), (0.02, 0.05, 0.05))
    w.node("Wheel", mesh=w.mesh("Wheel", [tyre, hub]))
    w.write(os.path.join(out, "bus_wheel.glb"))
    return tyre.triangles() + hub.triangles()


def lamp(out, name, colour):
    w = Writer()
    m = Mesh(w.material(name, colour))
    m.box((0, 0, 0), (1, 1, 1))
    w.node(name, mesh=w.mesh(name, [m]))
    w.write(os.path.join(out, "lamp_%s.glb" % name))


def write(out):
    os.makedirs(out, exist_ok=True)
    counts = {"bus": bus(out), "bus_interior": interior(out), "bus_door": door(out), "bus_wheel": wheel(out)}
    for name, colour in (("brake", P.TAIL_LIT), ("turn", P.TURN_LIT), ("reverse", P.REVERSE_LIT)):
        lamp(out, name, colour)
    return counts


if __name__ == "__main__":
    if sys.argv[1:] == ["--triangles"]:
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            print(write(tmp))
        sys.exit(0)
    sys.exit(generated_files.main(write, OUT))
