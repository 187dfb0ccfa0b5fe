#!/usr/bin/env python3
"""Writes assets/models/car.glb: a small hatchback for the passenger car and the parked cars.

It fills the car's box collider: 1.8 m wide, 1.1 m tall, 4.3 m long, centred on the origin,
front towards +z. The painted parts are white so the renderer's material colour gives the
paint; glass, trim and lamps keep their own colours (darkened or tinted by the paint only a
little, since they are dark). The wheels are not part of it: the driven car puts the bus wheel
model, scaled down, on its wheel nodes; the parked cars carry their own.

    python3 scripts/models/make_car.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import generated_files  # noqa: E402
from gltf import Mesh, Writer  # noqa: E402
import palette as P  # noqa: E402

OUT = os.path.join(generated_files.ROOT, "assets", "models")


def _normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = sum(x * x for x in n) ** 0.5
    return tuple(x / length for x in n)


def _face(mesh, a, b, c, d):
    """A quad wound counter-clockwise seen from outside."""
    mesh.quad(a, b, c, d, _normal(a, b, c))


def cabin(paint, glass, y0, y1, z_back, z_front, w_low, w_top, slope_front, slope_back):
    """The greenhouse: a prism with sloped windscreen and rear window (glass) and glass sides
    between thin painted pillars at the ends."""
    hx0, hx1 = w_low / 2, w_top / 2
    zf0, zf1 = z_front, z_front - slope_front   # windscreen foot and top
    zb0, zb1 = z_back, z_back + slope_back      # rear window foot and top
    lf, rf = (-hx0, y0, zf0), (hx0, y0, zf0)
    lb, rb = (-hx0, y0, zb0), (hx0, y0, zb0)
    tlf, trf = (-hx1, y1, zf1), (hx1, y1, zf1)
    tlb, trb = (-hx1, y1, zb1), (hx1, y1, zb1)
    _face(glass, lf, rf, trf, tlf)      # windscreen
    _face(glass, rb, lb, tlb, trb)      # rear window
    _face(glass, rf, rb, trb, trf)      # right side
    _face(glass, lb, lf, tlf, tlb)      # left side
    _face(paint, tlf, trf, trb, tlb)    # roof


def car(out):
    w = Writer()
    # The shared palette (docs/art.md). The lamps are painted too, so they keep bright
    # colours that the paint darkens only a little.
    paint = w.material("Paint", P.PAINT)
    glass = w.material("Glass", P.GLASS)
    trim = w.material("Trim", P.TRIM)
    light = w.material("Lights", P.HEAD_LAMP)
    rear = w.material("RearLights", P.TAIL_LIT)

    body = Mesh(paint)
    body.box((0, -0.2, 0), (1.8, 0.5, 4.2))           # the lower body up to the waist
    body.box((0, 0.07, 1.55), (1.74, 0.06, 1.05))     # the bonnet's top, a step above the waist
    roof = Mesh(paint)
    win = Mesh(glass)
    cabin(roof, win, 0.05, 0.55, -1.75, 0.95, 1.7, 1.44, 0.7, 0.35)
    dark = Mesh(trim)
    dark.box((0, -0.42, 2.1), (1.82, 0.22, 0.14))     # bumpers
    dark.box((0, -0.42, -2.1), (1.82, 0.22, 0.14))
    dark.box((0, -0.46, 0), (1.84, 0.12, 3.2))        # sills between the wheels
    for x in (-0.78, 0.78):                          # dark wheel arches behind the wheels
        for z in (1.35, -1.25):
            dark.box((x, -0.42, z), (0.26, 0.34, 0.78))
    lamps = Mesh(light)
    lamps.box((-0.62, -0.12, 2.11), (0.38, 0.14, 0.04))
    lamps.box((0.62, -0.12, 2.11), (0.38, 0.14, 0.04))
    tail = Mesh(rear)
    tail.box((-0.7, -0.1, -2.11), (0.3, 0.16, 0.04))
    tail.box((0.7, -0.1, -2.11), (0.3, 0.16, 0.04))
    # What the driver sees of the car from the seat (the glass faces out only, so it is clear
    # from inside): the dashboard at the windscreen's foot and the roof's lining.
    dark.box((0, 0.1, 0.78), (1.6, 0.1, 0.34))
    _face(dark, (-0.71, 0.54, 0.25), (-0.71, 0.54, -1.4), (0.71, 0.54, -1.4), (0.71, 0.54, 0.25))
    w.node("Car", mesh=w.mesh("Car", [body, roof, win, dark, lamps, tail]))
    w.write(os.path.join(out, "car.glb"))


def write(out):
    os.makedirs(out, exist_ok=True)
    car(out)


if __name__ == "__main__":
    sys.exit(generated_files.main(write, OUT))
