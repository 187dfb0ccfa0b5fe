"""The buildings as drawn: walls shaded darker at their foot, windows storey by storey, doors,
shop fronts with awnings on the ground floor downtown, and roofs (a tiled gable on a house, a
parapet with a plant room on a flat roof). Everything goes into the merged city tiles
(citymesh.py); buildings.py keeps only the colliders and says what stands where
(city.buildings)."""

from .citymesh import Geo

STOREY = 3.3
FOOT = 1.2            # the height of the darkened band at a wall's foot
OUT = 0.05            # how far glass stands out of its wall
WIN_W, WIN_H, WIN_SILL = 1.6, 1.5, 0.9
BAY = 3.2             # window spacing along a facade
AWNINGS = ["awning_red", "awning_green", "awning_yellow"]


def _hash(text):
    h = 2166136261
    for ch in text.encode():
        h = ((h ^ ch) * 16777619) & 0xFFFFFFFF
    return h


class _Face:
    """One wall of a building: from p0 to p1 (x, z), its outward normal to the right."""

    def __init__(self, p0, p1):
        self.p0, self.p1 = p0, p1
        self.length = ((p1[0] - p0[0]) ** 2 + (p1[1] - p0[1]) ** 2) ** 0.5
        self.dx, self.dz = (p1[0] - p0[0]) / self.length, (p1[1] - p0[1]) / self.length
        self.nx, self.nz = -self.dz, self.dx

    def at(self, t, y, out=0.0):
        return (self.p0[0] + self.dx * t + self.nx * out, y, self.p0[1] + self.dz * t + self.nz * out)

    def rect(self, geo, t0, t1, y0, y1, colour, out=OUT, light=(1, 1, 1, 1)):
        geo.quad(self.at(t0, y0, out), self.at(t1, y0, out), self.at(t1, y1, out), self.at(t0, y1, out), colour, light)

    def awning(self, geo, t0, t1, y, depth, colour):
        """A sloping canopy over a shop front, with its front valance."""
        geo.quad(self.at(t0, y, 0.02), self.at(t0, y - 0.6, depth), self.at(t1, y - 0.6, depth), self.at(t1, y, 0.02),
                 colour)
        geo.quad(self.at(t0, y - 0.95, depth), self.at(t1, y - 0.95, depth), self.at(t1, y - 0.6, depth),
                 self.at(t0, y - 0.6, depth), colour)


def _faces(x0, z0, x1, z1):
    return [_Face((x0, z1), (x1, z1)), _Face((x1, z1), (x1, z0)), _Face((x1, z0), (x0, z0)), _Face((x0, z0), (x0, z1))]


def _windows(geo, face, first, height, glass, frame):
    """A window in every bay of every storey from `first` up, clear of the roof line."""
    bays = int(face.length // BAY)
    if bays < 1:
        return
    margin = (face.length - bays * BAY) / 2 + (BAY - WIN_W) / 2
    storey = first
    while storey * STOREY + WIN_SILL + WIN_H < height - 0.5:
        y = storey * STOREY + WIN_SILL
        for b in range(bays):
            t = margin + b * BAY
            face.rect(geo, t, t + WIN_W, y, y + WIN_H, glass)
            if frame:
                face.rect(geo, t - 0.12, t + WIN_W + 0.12, y - 0.12, y + WIN_H + 0.12, frame, OUT * 0.5)
        storey += 1


def _shop_fronts(geo, face, key):
    """Shop windows along the ground floor, a door in each and an awning over it."""
    shops = max(1, int(face.length // 9))
    w = face.length / shops
    for s in range(shops):
        t0, t1 = s * w + 0.6, (s + 1) * w - 0.6
        # Front to back, for the same reason as the walls.
        face.awning(geo, t0, t1, 3.9, 1.4, AWNINGS[(key + s) % len(AWNINGS)])
        door = (t0 + t1) / 2
        face.rect(geo, door - 0.6, door + 0.6, 0.0, 2.3, "door", OUT * 1.5, (0.3, 0.3, 1, 1))
        face.rect(geo, t0, t1, 0.4, 2.9, "shop_glass")
        face.rect(geo, t0 - 0.15, t1 + 0.15, 0.0, 3.2, "window_frame", OUT * 0.5, (0, 0, 1, 1))


def _flat_roof(geo, x0, z0, x1, z1, h, roof, plant):
    """A roof slab inside a low parapet; a plant room on a tall block."""
    geo.flat(x0, z0, x1, z1, h, roof)
    t = 0.35
    for bx0, bz0, bx1, bz1 in ((x0 - 0.1, z0 - 0.1, x1 + 0.1, z0 + t), (x0 - 0.1, z1 - t, x1 + 0.1, z1 + 0.1),
                               (x0 - 0.1, z0 + t, x0 + t, z1 - t), (x1 - t, z0 + t, x1 + 0.1, z1 - t)):
        geo.box(bx0, h, bz0, bx1, h + 0.7, bz1, "window_frame")
    if plant:
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        sx, sz = (x1 - x0) * 0.15, (z1 - z0) * 0.18
        geo.box(cx - sx + 2, h, cz - sz, cx + sx + 2, h + 2.6, cz + sz, "concrete", foot=0.8)


def _gable(geo, x0, z0, x1, z1, h, wall, roof):
    """A pitched roof with its ridge along x, eaves standing out all round."""
    o, rise = 0.45, (z1 - z0) * 0.32
    cz = (z0 + z1) / 2
    top = h + rise
    geo.quad((x0 - o, h - 0.15, z1 + o), (x1 + o, h - 0.15, z1 + o), (x1 + o, top, cz), (x0 - o, top, cz), roof)
    geo.quad((x1 + o, h - 0.15, z0 - o), (x0 - o, h - 0.15, z0 - o), (x0 - o, top, cz), (x1 + o, top, cz), roof)
    geo.tri((x1, h, z1), (x1, h, z0), (x1, top, cz), wall)
    geo.tri((x0, h, z0), (x0, h, z1), (x0, top, cz), wall)


def draw(tiles, b, on_street=lambda face: True):
    """Adds building `b` (an entry of city.buildings) to the tile it stands in. Only the faces
    `on_street` picks get windows and shop fronts (a house's all do): the backs in a block's courtyard are rarely
    seen, and their windows would cost as many triangles as the fronts."""
    x0, z0, x1, z1 = b["rect"]
    h, wall = b["height"], b["wall"]
    geo: Geo = tiles.at((x0 + x1) / 2, (z0 + z1) / 2)
    key = _hash(b["name"])
    faces = _faces(x0, z0, x1, z1)
    shops = "Tower" in b["name"] and h >= 12
    if b["bands"]:
        glass = "concrete" if wall == "glass" else "window_dark"
        for f in faces:
            if not b["gable"] and not on_street(f):   # a house shows windows all round
                continue
            if b["gable"]:
                _windows(geo, f, 0, h, "glass", "window_frame")
            elif wall == "glass":
                # A glass hall shows its floor slabs instead of windows.
                for i in range(1, int(h // STOREY) + 1):
                    if i * STOREY < h - 0.8:
                        f.rect(geo, 0, f.length, i * STOREY - 0.25, i * STOREY + 0.25, glass)
            else:
                _windows(geo, f, 1 if shops else 0, h, "glass" if key % 3 else "window_dark", None)
            if shops:
                _shop_fronts(geo, f, key)
    # The walls go in after what stands in front of them: a tile is drawn in order, so where a
    # window is already drawn the wall behind it fails the depth test before it is shaded.
    for f in faces:
        geo.wall(f.p0, f.p1, 0.0, h, wall, FOOT)
    roof = b["roof"]
    if b["gable"]:
        _gable(geo, x0, z0, x1, z1, h, wall, "roof_tile" if roof in (None, "roof") else roof)
    else:
        _flat_roof(geo, x0, z0, x1, z1, h, roof or "roof_flat", h >= 14 and b["bands"])


STREET_REACH = (6.0, 12.0, 18.0)   # how far out of a face a road may lie for it to face the street


def build(city, tiles):
    def on_street(face):
        mid = face.length / 2
        return any(x0 <= p[0] <= x1 and z0 <= p[2] <= z1 for _, x0, z0, x1, z1 in city.drivable
                   for p in (face.at(mid, 0, d) for d in STREET_REACH))

    for b in city.buildings:
        draw(tiles, b, on_street)
