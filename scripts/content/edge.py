"""The city's edge, so nothing drives or walks off the world:

- a concrete barrier (red and white, a little over a metre high) along the outer side of the
  outermost roads, where the asphalt would otherwise run out into grass, and along the north side
  of the terminal's apron road; a red and white board on it faces each road that runs into it;
- round the whole ground a wall four metres high with an earth bank behind it, which closes the
  open ground beyond the airport road and keeps the horizon from showing the void.

Barriers and wall are static colliders (solid); the boards and the bank are only drawn. None of
it is walkable, so the navigation mesh does not change."""

from . import layout as L
from .materials import name as mat
from .scene import node, solid, visual

BARRIER_H = 1.1    # above the road's top
BARRIER_T = 0.8
BARRIER_FOOT = -0.4
WALL_H = 4.0
WALL_T = 1.0
WALL_AT = L.CITY_MAX   # the wall's inner face, on every side
BANK_W = 28.0
BANK_TILT = 22.0       # degrees the bank rises away from the wall
BOARD_W, BOARD_H = 6.0, 0.9


def _outer_edges():
    """The barriers as (name, (x, z) start, (x, z) end, which side the road lies on: +1 / -1
    along the across axis), on the outer side of the outermost roads and the apron."""
    w, e = L.XS[0] - L.HALF, L.XS[-1] + L.HALF
    s, n = L.ZS[0] - L.HALF, L.ZS[-1] + L.HALF
    ax0, ax1 = L.APRON_XS[0] - L.HALF, L.APRON_XS[1] + L.HALF
    top = L.APRON_Z + L.HALF
    return [("West", "z", w, s, n, -1), ("East", "z", e, s, n, 1), ("South", "x", s, w, e, -1),
            ("Apron", "x", top, ax0, ax1, 1)]


def _barrier(name, axis, at, lo, hi, outward, roads_in):
    """A barrier run beside the road edge `at`, outside it (`outward` +1 or -1 on the across
    axis), from lo to hi along `axis` (grown to close the corners), with a board facing each
    road of `roads_in` that meets it end on."""
    lo, hi = lo - BARRIER_T, hi + BARRIER_T
    across = at + outward * BARRIER_T / 2
    length = hi - lo
    mid = (lo + hi) / 2
    height = BARRIER_H - BARRIER_FOOT
    y = BARRIER_FOOT + height / 2
    if axis == "z":
        pos, size, stripe = [across, y, mid], [BARRIER_T, height, length], [BARRIER_T + 0.04, 0.25, length]
    else:
        pos, size, stripe = [mid, y, across], [length, height, BARRIER_T], [length, 0.25, BARRIER_T + 0.04]
    kids = [visual("Stripe", "box", mat("barrier_red"), [pos[0], BARRIER_H - 0.2, pos[2]], stripe)]
    face = at - outward * 0.03  # the board stands on the road side of the barrier
    for k, t in enumerate(roads_in):
        for i in range(6):
            off = -BOARD_W / 2 + 0.5 + i
            colour = mat("barrier_red") if i % 2 == 0 else mat("lane_mark")
            p = [face, 0.75 + BOARD_H / 2, t + off] if axis == "z" else [t + off, 0.75 + BOARD_H / 2, face]
            s = [0.05, BOARD_H, 1.0] if axis == "z" else [1.0, BOARD_H, 0.05]
            kids.append(visual("Board%d_%d" % (k, i), "box", colour, p, s))
    body = solid(name + "Barrier", mat("wall_white"), pos, size)
    return node(name, children=[body] + kids)


def _wall_and_bank(side):
    """The boundary wall on one side, its inner face at WALL_AT, and the bank rising behind it."""
    span = 2 * (WALL_AT + WALL_T)
    out = WALL_AT + WALL_T / 2
    bank_mid = WALL_AT + WALL_T + BANK_W / 2 * 0.93
    bank_y = BANK_W / 2 * 0.37 - 0.6
    yaw = {"North": 0, "East": 90, "South": 180, "West": 270}[side]
    sign = 1 if side in ("North", "East") else -1
    if side in ("North", "South"):
        wall_pos, wall_size = [0, WALL_H / 2 - 0.5, sign * out], [span, WALL_H + 0.5, WALL_T]
        bank_pos = [0, bank_y, sign * bank_mid]
    else:
        wall_pos, wall_size = [sign * out, WALL_H / 2 - 0.5, 0], [WALL_T, WALL_H + 0.5, span]
        bank_pos = [sign * bank_mid, bank_y, 0]
    wall = solid(side + "Wall", mat("concrete"), wall_pos, wall_size)
    coping = visual(side + "Coping", "box", mat("wall_white"), [wall_pos[0], WALL_H - 0.4, wall_pos[2]],
                    [wall_size[0] + 0.2, 0.3, wall_size[2] + 0.2])
    # Local +z of the bank points away from the city (the yaw) and tips up by BANK_TILT.
    bank = visual(side + "Bank", "box", mat("grass"), bank_pos, [span + 2 * BANK_W, 1, BANK_W],
                  rot=[-BANK_TILT, yaw, 0])
    return [wall, coping, bank]


def build(city):
    """Adds /World/Edge: the barriers along the outer roads and the wall round the ground."""
    kids = []
    for name, axis, at, lo, hi, outward in _outer_edges():
        roads_in = [z for z in L.ZS] if axis == "z" else ([x for x in L.XS] if name == "South" else list(L.APRON_XS))
        kids.append(_barrier(name, axis, at, lo, hi, outward, roads_in))
    for side in ("North", "East", "South", "West"):
        kids += _wall_and_bank(side)
    city.add("Edge", kids)
