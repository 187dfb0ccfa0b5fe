#!/usr/bin/env python3
"""Writes assets/models/bus.glb (the city bus's body) and bus_wheel.glb (one wheel).

The body matches the bus prefab's box collider: 2.5 m wide, 2.6 m tall, 12 m long, centred on
the origin, front towards +z. Its white parts take the livery from the renderer's material
colour; the sides carry a small texture of windows and a door. The wheel is 1 m across and
0.35 m wide, its axle along x, for the prefab's wheel nodes.

The cabin camera sits at the driver's seat inside the body, where every face of the body
box faces away and is culled: the windscreen is one quad facing out (dark glass from outside,
clear from the seat), and the dashboard, the steering wheel's rim and the windscreen's frame
are boxes inside, facing the driver.

    python3 scripts/models/make_bus.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import generated_files  # noqa: E402
from gltf import Mesh, Writer, png  # noqa: E402

OUT = os.path.join(generated_files.ROOT, "assets", "models")


def side_texture(x, y):
    # 64 x 32: a window band above, a door near the front (the texture's left on the +x side).
    if 4 <= y < 15 and not (x % 8 in (0, 1)) and not (6 <= x < 12):
        return (40, 55, 75, 255)
    if 6 <= x < 12 and 4 <= y < 30:
        return (50, 60, 70, 255) if x not in (6, 11) and y not in (4, 29) else (230, 230, 230, 255)
    if y in (16, 17):
        return (200, 200, 200, 255)
    return (255, 255, 255, 255)


def bus(out):
    w = Writer()
    white = w.material("Livery", (1, 1, 1, 1), png(64, 32, side_texture))
    trim = w.material("Trim", (0.22, 0.23, 0.25, 1))
    glass = w.material("Glass", (0.16, 0.2, 0.27, 1))
    light = w.material("Lights", (1.0, 0.95, 0.75, 1))
    rear = w.material("RearLights", (0.85, 0.12, 0.1, 1))

    body = Mesh(white)
    body.box((0, 0.15, 0), (2.5, 2.3, 11.6), side_uv=(0.0, 0.0, 1.0, 1.0))
    roof = Mesh(white)
    roof.box((0, 1.38, -0.4), (2.2, 0.16, 7.5))  # the roof's air box
    dark = Mesh(trim)
    dark.box((0, -1.12, 0), (2.46, 0.36, 11.7))   # skirt
    dark.box((0, -0.95, 5.9), (2.5, 0.5, 0.2))    # bumpers
    dark.box((0, -0.95, -5.9), (2.5, 0.5, 0.2))
    screen = Mesh(glass)
    # The windscreen, facing out only.
    screen.quad((-1.15, -0.3, 5.81), (1.15, -0.3, 5.81), (1.15, 1.2, 5.81), (-1.15, 1.2, 5.81), (0, 0, 1))
    screen.box((0, 0.65, -5.81), (2.0, 0.9, 0.04))  # rear window
    lamps = Mesh(light)
    lamps.box((-0.95, -0.5, 5.82), (0.35, 0.18, 0.04))
    lamps.box((0.95, -0.5, 5.82), (0.35, 0.18, 0.04))
    tail = Mesh(rear)
    tail.box((-1.0, -0.45, -5.82), (0.3, 0.35, 0.04))
    tail.box((1.0, -0.45, -5.82), (0.3, 0.35, 0.04))
    cab = dark                                        # what the driver sees of the bus, in trim
    cab.box((0, -0.15, 5.5), (2.4, 0.3, 0.56))        # dashboard, in front of the windscreen foot
    cab.box((-1.18, 0.45, 5.74), (0.1, 1.5, 0.1))     # left pillar of the windscreen
    cab.box((1.18, 0.45, 5.74), (0.1, 1.5, 0.1))      # right pillar
    cab.box((0, 1.2, 5.7), (2.4, 0.14, 0.2))          # header above it
    cab.box((-0.7, 0.08, 5.3), (0.45, 0.05, 0.06))    # the steering wheel's rim, across the driver's view
    mesh = w.mesh("Bus", [body, roof, dark, screen, lamps, tail])
    w.node("Bus", mesh=mesh)
    w.write(os.path.join(out, "bus.glb"))


def wheel(out):
    w = Writer()
    tyre = w.material("Tyre", (0.08, 0.08, 0.09, 1))
    hub = w.material("Hub", (0.72, 0.73, 0.75, 1))
    t = Mesh(tyre)
    t.cylinder_x((0, 0, 0), 0.5, 0.35)
    h = Mesh(hub)
    h.cylinder_x((0, 0, 0), 0.28, 0.37, sides=12)
    w.node("Wheel", mesh=w.mesh("Wheel", [t, h]))
    w.write(os.path.join(out, "bus_wheel.glb"))


def write(out):
    os.makedirs(out, exist_ok=True)
    bus(out)
    wheel(out)


if __name__ == "__main__":
    sys.exit(generated_files.main(write, OUT))
