#!/usr/bin/env python3
"""Writes the car's models to assets/models/ (docs/art.md holds the look they follow):

  car.glb        the painted body of a small hatchback for the passenger car, the parked cars
                 and the traffic: it fills the car's box collider (1.8 m wide, 1.1 m tall,
                 4.3 m long, centred on the origin, front towards +z). White and grey (the sill)
                 so the renderer's material colour gives the paint; wheel arches open over the
                 prefabs' wheels (axles at z 1.35 and -1.25, centres 0.5 m below the origin).
  car_trim.glb   what keeps its own colour, which the paint does not tint: glass, bumpers,
                 grille, wheel wells, mirrors, door handles and seams, the unlit lamps, and
                 what the driver sees from the seat (dashboard, roof lining).

The wheels are not part of them: the cars put the bus wheel model, scaled down, on their wheel
nodes. The lit lamps of the driven car are the bus's lamp models over the unlit ones here.

    python3 scripts/models/make_car.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import generated_files  # noqa: E402
from gltf import Mesh, Writer, normal_of  # noqa: E402
import palette as P  # noqa: E402

OUT = os.path.join(generated_files.ROOT, "assets", "models")

HX, HZ = 0.9, 2.1                 # the body's half width and half length (bumpers stand out)
Y0, BAND_TOP, WAIST, ROOF = -0.52, -0.36, 0.06, 0.55
CHAMFER = 0.05                    # along the body's shoulders
AXLES, WHEEL_Y, ARCH_R = (1.35, -1.25), -0.5, 0.4
# The greenhouse: the side's x at the waist and at the roof (it leans in), the windscreen's
# foot and top, the rear window's foot and top (z).
CAB_X0, CAB_X1 = 0.84, 0.72
SCREEN, SCREEN_TOP, BACK, BACK_TOP = 0.95, 0.22, -1.75, -1.38
WIN_LOW, WIN_HIGH = WAIST + 0.05, ROOF - 0.06   # the side windows' band
B_PILLAR, C_PILLAR = (-0.42, -0.3), -1.22
# The top of the lower body along z: boot, deck under the cabin, bonnet, nose.
TOP = ((-HZ, 0.0), (-1.95, 0.05), (BACK, WAIST), (SCREEN, WAIST), (1.9, 0.03), (HZ, -0.03))
DOOR_SEAMS = (0.88, -0.36, -1.3)


def face(mesh, corners, outward):
    """A flat convex polygon, wound so that it faces `outward`."""
    n = normal_of(*corners[:3])
    if sum(a * b for a, b in zip(n, outward)) < 0:
        corners = corners[::-1]
    mesh.face(*corners)


def top(z):
    """The lower body's top at z, straight between the TOP points."""
    for (za, ya), (zb, yb) in zip(TOP, TOP[1:]):
        if za <= z <= zb:
            return ya + (yb - ya) * (z - za) / (zb - za)
    return TOP[-1][1]


def arch_bottom(z):
    """The body's lower edge at z: the sill, or the arch's curve over an axle."""
    for a in AXLES:
        d = z - a
        if abs(d) < ARCH_R:
            return max(Y0, WHEEL_Y + math.sqrt(ARCH_R * ARCH_R - d * d))
    return Y0


def breaks():
    pts = {z for z, _ in TOP}
    for a in AXLES:
        for i in range(9):
            pts.add(a - ARCH_R + 2 * ARCH_R * i / 8)
    # Rounded, so that an arch's end and a profile point that meet make one break, not a sliver.
    return sorted({round(p, 4) for p in pts if -HZ <= p <= HZ})


def lower_body(paint, band):
    """Sides with open arches and a darker sill, the chamfered shoulders, the bonnet, deck and
    boot, and the two ends."""
    zs = breaks()
    for sgn in (-1, 1):
        x, xc = sgn * HX, sgn * (HX - CHAMFER)
        for za, zb in zip(zs, zs[1:]):
            lo_a, lo_b = arch_bottom(za), arch_bottom(zb)
            if max(lo_a, lo_b) < BAND_TOP:
                face(band, [(x, lo_a, za), (x, lo_b, zb), (x, BAND_TOP, zb), (x, BAND_TOP, za)], (sgn, 0, 0))
                lo_a = lo_b = BAND_TOP
            ta, tb = top(za) - CHAMFER, top(zb) - CHAMFER
            face(paint, [(x, lo_a, za), (x, lo_b, zb), (x, tb, zb), (x, ta, za)], (sgn, 0, 0))
            face(paint, [(x, ta, za), (x, tb, zb), (xc, top(zb), zb), (xc, top(za), za)], (sgn, 1, 0))
    for za, zb in zip(zs, zs[1:]):
        c = HX - CHAMFER
        face(paint, [(-c, top(za), za), (c, top(za), za), (c, top(zb), zb), (-c, top(zb), zb)], (0, 1, 0))
    for sgn in (-1, 1):
        z, t = sgn * HZ, top(sgn * HZ)
        end = [(-HX, BAND_TOP, z), (HX, BAND_TOP, z), (HX, t - CHAMFER, z), (HX - CHAMFER, t, z),
               (-HX + CHAMFER, t, z), (-HX, t - CHAMFER, z)]
        face(paint, end, (0, 0, sgn))
        face(band, [(-HX, Y0, z), (HX, Y0, z), (HX, BAND_TOP, z), (-HX, BAND_TOP, z)], (0, 0, sgn))


def cab_x(y):
    """The greenhouse's side at height y (it leans in towards the roof)."""
    return CAB_X0 + (CAB_X1 - CAB_X0) * (y - WAIST) / (ROOF - WAIST)


def screen_z(y):
    return SCREEN + (SCREEN_TOP - SCREEN) * (y - WAIST) / (ROOF - WAIST)


def back_z(y):
    return BACK + (BACK_TOP - BACK) * (y - WAIST) / (ROOF - WAIST)


def cabin(paint, glass):
    """Windscreen and rear window, the roof, and each side as painted pillars and frame around
    two glass windows, all in the side's one leaning plane."""
    x0, x1 = CAB_X0, CAB_X1
    face(glass, [(-x0, WAIST, SCREEN), (x0, WAIST, SCREEN), (x1, ROOF, SCREEN_TOP), (-x1, ROOF, SCREEN_TOP)],
         (0, 1, 1))
    face(glass, [(-x0, WAIST, BACK), (x0, WAIST, BACK), (x1, ROOF, BACK_TOP), (-x1, ROOF, BACK_TOP)], (0, 1, -1))
    face(paint, [(-x1, ROOF, BACK_TOP), (x1, ROOF, BACK_TOP), (x1, ROOF, SCREEN_TOP), (-x1, ROOF, SCREEN_TOP)],
         (0, 1, 0))
    a_line = lambda y: screen_z(y) - 0.12  # the A pillar's back edge
    for sgn in (-1, 1):
        out = (sgn, (CAB_X0 - CAB_X1) / (ROOF - WAIST), 0)
        p = lambda y, z: (sgn * cab_x(y), y, z)
        # Below and above the windows, then across the window band from the back.
        for ya, yb in ((WAIST, WIN_LOW), (WIN_HIGH, ROOF)):
            face(paint, [p(ya, back_z(ya)), p(ya, screen_z(ya)), p(yb, screen_z(yb)), p(yb, back_z(yb))], out)
        lo, hi = WIN_LOW, WIN_HIGH
        face(paint, [p(lo, back_z(lo)), p(lo, C_PILLAR), p(hi, C_PILLAR), p(hi, back_z(hi))], out)
        face(glass, [p(lo, C_PILLAR), p(lo, B_PILLAR[0]), p(hi, B_PILLAR[0]), p(hi, C_PILLAR)], out)
        face(paint, [p(lo, B_PILLAR[0]), p(lo, B_PILLAR[1]), p(hi, B_PILLAR[1]), p(hi, B_PILLAR[0])], out)
        face(glass, [p(lo, B_PILLAR[1]), p(lo, a_line(lo)), p(hi, a_line(hi)), p(hi, B_PILLAR[1])], out)
        face(paint, [p(lo, a_line(lo)), p(lo, screen_z(lo)), p(hi, screen_z(hi)), p(hi, a_line(hi))], out)


def trim_parts(trim, head, tail, amber, reverse):
    """Bumpers, grille, wells, underside, mirrors, handles, seams and the unlit lamps."""
    for sgn in (-1, 1):
        trim.box((0, -0.4, sgn * (HZ + 0.04)), (1.84, 0.2, 0.1))        # bumpers
        for a in AXLES:                                               # the wheel wells
            x = sgn * 0.6
            face(trim, [(x, Y0, a - 0.45), (x, Y0, a + 0.45), (x, WHEEL_Y + ARCH_R + 0.02, a + 0.45),
                        (x, WHEEL_Y + ARCH_R + 0.02, a - 0.45)], (sgn, 0, 0))
            lo, hi = sorted((x, sgn * HX))
            y = WHEEL_Y + ARCH_R + 0.01
            face(trim, [(lo, y, a - 0.45), (hi, y, a - 0.45), (hi, y, a + 0.45), (lo, y, a + 0.45)], (0, -1, 0))
        trim.box((sgn * 0.98, 0.15, 0.82), (0.16, 0.1, 0.06))          # mirrors
        for z in (0.25, -0.85):                                       # door handles
            trim.box((sgn * (HX + 0.005), -0.02, z), (0.02, 0.03, 0.13))
        for z in DOOR_SEAMS:
            bottom = max(Y0 + 0.04, arch_bottom(z) + 0.02)
            trim.box((sgn * (HX + 0.003), (bottom + WAIST - 0.06) / 2, z), (0.008, WAIST - 0.06 - bottom, 0.012))
    face(trim, [(-HX, Y0 + 0.001, -HZ), (HX, Y0 + 0.001, -HZ), (HX, Y0 + 0.001, HZ), (-HX, Y0 + 0.001, HZ)],
         (0, -1, 0))
    for gx in (-0.2, 0.0, 0.2):                                       # the grille
        trim.box((gx, -0.2, HZ + 0.005), (0.14, 0.12, 0.01))
    # Unlit lamps, a little proud of the ends (the driven car's lit lamps sit just over them).
    for sgn in (-1, 1):
        head.box((sgn * 0.55, -0.12, HZ + 0.01), (0.34, 0.12, 0.02))
        amber.box((sgn * 0.82, -0.12, HZ + 0.01), (0.12, 0.1, 0.02))
        tail.box((sgn * 0.68, -0.1, -HZ - 0.01), (0.3, 0.16, 0.02))
        amber.box((sgn * 0.86, -0.1, -HZ - 0.01), (0.06, 0.14, 0.02))
        reverse.box((sgn * 0.45, -0.1, -HZ - 0.01), (0.12, 0.08, 0.02))


def car(out):
    w = Writer()
    paint = Mesh(w.material("Paint", P.PAINT))
    band = Mesh(w.material("PaintBand", P.PAINT_BAND))
    lower_body(paint, band)
    cabin(paint, Skip())
    w.node("Car", mesh=w.mesh("Car", [paint, band]))
    w.write(os.path.join(out, "car.glb"))
    return paint.triangles() + band.triangles()


def trim(out):
    w = Writer()
    glass, dark, head, tail, amber, reverse = (Mesh(w.material(n, c)) for n, c in P.VEHICLE_OUTSIDE)
    cabin(Skip(), glass)
    trim_parts(dark, head, tail, amber, reverse)
    # What the driver sees of the car from the seat (the glass faces out only, so it is clear
    # from inside): the dashboard at the windscreen's foot and the roof's lining.
    dark.box((0, 0.12, 0.8), (1.6, 0.12, 0.3))
    face(dark, [(-0.7, ROOF - 0.01, SCREEN_TOP), (0.7, ROOF - 0.01, SCREEN_TOP), (0.7, ROOF - 0.01, BACK_TOP),
                (-0.7, ROOF - 0.01, BACK_TOP)], (0, -1, 0))
    parts = [glass, dark, head, tail, amber, reverse]
    w.node("CarTrim", mesh=w.mesh("CarTrim", parts))
    w.write(os.path.join(out, "car_trim.glb"))
    return sum(p.triangles() for p in parts)


class Skip:
    """Stands in for a mesh whose parts go to the other model."""

    def __getattr__(self, _):
        return lambda *args, **kwargs: None


def write(out):
    os.makedirs(out, exist_ok=True)
    return {"car": car(out), "car_trim": trim(out)}


if __name__ == "__main__":
    if sys.argv[1:] == ["--triangles"]:
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            print(write(tmp))
        sys.exit(0)
    sys.exit(generated_files.main(write, OUT))
