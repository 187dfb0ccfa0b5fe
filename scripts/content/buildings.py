"""Buildings and districts: the houses H1..H6 with their front paths and door markers, the
driving school, the bus depot, the city stop, the airport (terminal, arrivals hall, stops, mall,
hangars), downtown blocks, the park, and parked cars as scenery.

Buildings are static box colliders off the roads, drawn by facades.py from city.buildings;
their footprints are recorded as obstacles so the drivability check can tell a route that would
run into one."""

from . import layout as L
from .materials import name as mat
from .scene import node, solid, visual

PATH_TOP = 0.08
PLAZA_TOP = 0.1


class _Rand:
    """A tiny fixed linear congruential generator: the same city on every run and machine."""

    def __init__(self, seed):
        self.s = seed

    def next(self):
        self.s = (self.s * 1103515245 + 12345) % (1 << 31)
        return self.s / float(1 << 31)

    def pick(self, seq):
        return seq[int(self.next() * len(seq)) % len(seq)]


def _building(city, name, x0, z0, x1, z1, height, wall, roof=None, gable=False, bands=True):
    sx, sz = x1 - x0, z1 - z0
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    # Only the collider is a node: walls, windows and roof are drawn in the merged facade
    # meshes (facades.py), which read the building from city.buildings.
    n = node(name, pos=[cx, height / 2, cz], scale=[sx, height, sz], components=[{"type": "BoxCollider", "size": [1, 1, 1]}])
    city.buildings.append({"name": name, "rect": (x0, z0, x1, z1), "height": height, "wall": wall, "roof": roof,
                           "gable": gable, "bands": bands})
    city.obstacle(name, cx, cz, sx, sz)
    return n


def _walk(city, name, material, rect, top):
    x0, z0, x1, z1 = rect
    city.walkable.append(rect)
    return solid(name, mat(material), [(x0 + x1) / 2, top - 0.15, (z0 + z1) / 2], [x1 - x0, 0.3, z1 - z0],
                 walkable=True)


def _tree(name, x, z):
    return node(name, pos=[x, 0, z], children=[
        visual("Trunk", "cylinder", mat("tree_trunk"), [0, 1.5, 0], [0.5, 3, 0.5]),
        visual("Crown", "sphere", mat("tree_leaves"), [0, 4, 0], [3.5, 3.5, 3.5])])


def parked_car(city, name, x, z, yaw_deg, material):
    """A car that only stands there: a static box drawn as a few primitives in the paint
    `material` (still primitives batch with the rest of the street, where the car model would
    cost draws of its own)."""
    across = yaw_deg % 180 == 90
    city.obstacle(name, x, z, 4.3 if across else 1.8, 1.8 if across else 4.3)
    wheels = [visual("Wheel%d" % i, "cylinder", mat("tyre"), [sx * 0.8, -0.4, sz * 1.3], [0.64, 0.3, 0.64],
                     rot=[0, 0, 90]) for i, (sx, sz) in enumerate([(-1, 1), (1, 1), (-1, -1), (1, -1)])]
    return node(name, pos=[x, 0.75, z], rot=[0, yaw_deg, 0],
                components=[{"type": "BoxCollider", "size": [1.8, 1.1, 4.3]}], children=[
                    visual("Body", "box", mat(material), [0, -0.15, 0], [1.8, 0.5, 4.2]),
                    visual("Cabin", "box", mat("glass"), [0, 0.3, -0.3], [1.6, 0.45, 2.3]),
                    visual("Roof", "box", mat(material), [0, 0.54, -0.4], [1.5, 0.05, 1.9]),
                    visual("Bumpers", "box", mat("tyre"), [0, -0.35, 0], [1.82, 0.2, 4.34])] + wheels)


def _house(city, key, x, street_z, side, numbered):
    f = 1 if side == "south" else -1        # +1: the street is north of the house (front faces +z)
    door_z = street_z - f * L.HOUSE_SETBACK
    body_z = door_z - f * 5
    kerb_z = street_z - f * (L.HALF + L.SIDEWALK_W)
    rnd = _Rand(abs(int(x * 7 + street_z * 3)) + 1)
    wall = rnd.pick(["wall_white", "wall_brick", "wall_blue", "wall_yellow", "wall_sand", "wall_teal"])
    house = _building(city, key, x - 6, body_z - 5, x + 6, body_z + 5, 6, wall,
                      roof=rnd.pick(["roof", "roof", "asphalt"]), gable=True)
    path = _walk(city, key + "Path", "path", (x - 1, min(door_z, kerb_z), x + 1, max(door_z, kerb_z)), PATH_TOP)
    kids = [house, path,
            visual(key + "Door", "box", mat("door"), [x, 1.1, door_z - f * 0.05], [1.2, 2.2, 0.12]),
            parked_car(city, key + "Car", x + 9, body_z, 0, rnd.pick(["car_red", "car_silver", "car_green", "car_white"])),
            _tree(key + "Tree", x - 9, door_z + f * 6)]
    if numbered:
        kids.append(visual(key + "DoorMarker", "cylinder", mat("door_marker"), [x, PATH_TOP + 0.02, door_z + f * 1.2],
                           [1.6, 0.04, 1.6]))
    return node(key + "Lot", children=kids)


def _residential(city):
    out = []
    for key, (x, z, side) in sorted(L.HOUSES.items()):
        out.append(_house(city, key, x, z, side, True))
    # Unnumbered neighbours fill the streets between the numbered houses.
    taken = {(x, z) for x, z, _ in L.HOUSES.values()}
    k = 0
    for z, side in [(-140, "south"), (-240, "north")]:
        for i in range(len(L.XS) - 1):
            for x in range(L.XS[i] + 30, L.XS[i + 1] - 20, 32):
                if any(abs(x - tx) < 24 and z == tz for tx, tz in taken):
                    continue
                out.append(_house(city, "House%d" % k, x, z, side, False))
                k += 1
    city.add("Residential", out)


def _downtown_block(city, bname, x0, z0, x1, z1, seed):
    rnd = _Rand(seed)
    inset = L.SIDEWALK_W + 4
    ax0, az0, ax1, az1 = x0 + inset, z0 + inset, x1 - inset, z1 - inset
    mx, mz = (ax0 + ax1) / 2, (az0 + az1) / 2
    out = []
    for qi, (qx0, qz0, qx1, qz1) in enumerate([(ax0, az0, mx - 4, mz - 4), (mx + 4, az0, ax1, mz - 4),
                                                (ax0, mz + 4, mx - 4, az1), (mx + 4, mz + 4, ax1, az1)]):
        h = 9 + int(rnd.next() * 36)
        wall = rnd.pick(["concrete", "wall_white", "wall_brick", "glass", "wall_blue", "wall_sand", "wall_teal"])
        out.append(_building(city, "%sTower%d" % (bname, qi), qx0, qz0, qx1, qz1, h, wall))
    return out


def _driving_school(city):
    x, z = L.DRIVING_CLASS
    kerb_x = x - L.HALF - L.SIDEWALK_W
    door_x = x - L.HOUSE_SETBACK
    out = [_building(city, "SchoolHall", door_x - 30, z - 15, door_x, z + 15, 8, "wall_yellow", roof="roof"),
           _walk(city, "SchoolPath", "path", (door_x, z - 1.5, kerb_x, z + 1.5), PATH_TOP),
           visual("SchoolDoor", "box", mat("door"), [door_x + 0.05, 1.2, z], [0.12, 2.4, 2]),
           visual("SchoolSign", "box", mat("checkpoint"), [door_x + 0.3, 6, z], [0.2, 1.5, 8])]
    # The training yard: a slalom of cones.
    yard = [visual("Yard", "box", mat("lot"), [-205, 0.01, 65], [40, 0.02, 90])]
    for i in range(12):
        yard.append(visual("Cone%d" % i, "cylinder", mat("cone"), [-212 + (i % 2) * 14, 0.4, 28 + i * 7], [0.5, 0.8, 0.5]))
    out.append(node("TrainingYard", children=yard))
    city.add("DrivingSchool", out)


def _depot(city):
    x0, z0, x1, z1 = L.DEPOT_LOT
    out = [_building(city, "DepotHall", x0, z1 + 2, x1, z1 + 14, 9, "concrete", roof="roof"),
           _walk(city, "DepotApron", "plaza", (x0, z1, x1, z1 + 2), PLAZA_TOP)]
    for i, (cx, cz) in enumerate([(175, 30), (175, 45), (245, 95)]):
        out.append(parked_car(city, "DepotCar%d" % i, cx, cz, 0, ["car_white", "car_silver", "car_red"][i]))
    # Bay lines painted along the lot.
    for i in range(6):
        out.append(visual("Line%d" % i, "box", mat("lane_mark"), [185 + i * 10, 0.005, 100], [0.2, 0.02, 14]))
    city.add("Depot", out)


def _shelter(name, x, z, side):
    f = 1 if side == "north" else -1
    sz = z + f * (L.HALF + L.SIDEWALK_W / 2)
    return node(name, pos=[x, 0.15, sz], children=[
        visual("Roof", "box", mat("shelter"), [0, 2.6, 0], [6, 0.15, 2.2]),
        visual("Back", "box", mat("glass"), [0, 1.3, f * 1.0], [6, 2.4, 0.1]),
        visual("Post0", "box", mat("concrete"), [-2.9, 1.3, 0], [0.12, 2.6, 0.12]),
        visual("Post1", "box", mat("concrete"), [2.9, 1.3, 0], [0.12, 2.6, 0.12]),
        visual("Sign", "cylinder", mat("shelter"), [3.4, 1.6, -f * 0.8], [0.5, 0.1, 0.5], rot=[90, 0, 0]),
        visual("Bench", "box", mat("asphalt"), [0, 0.45, f * 0.6], [4, 0.1, 0.5]),
        visual("Kerb", "box", mat("checkpoint"), [0, 0.02, -f * 1.45], [12, 0.02, 0.15])])


def _stops(city):
    city.add("Stops", [_shelter("Stop_" + key, x, z, side) for key, ((x, z), side) in sorted(L.STOPS.items())])


def _downtown(city):
    out = []
    for seed, bname in enumerate(["B01", "B11", "B21", "B31"]):
        b = [blk for blk in L.blocks() if blk[0] == bname][0]
        out += _downtown_block(city, *b, seed + 11)
    # The plaza north of the city stop, with a fountain.
    _, x0, z0, x1, z1 = [blk for blk in L.blocks() if blk[0] == "B22"][0]
    w = L.SIDEWALK_W
    out.append(_walk(city, "Plaza", "plaza", (x0 + w, z0 + w, x1 - w, z1 - w), PLAZA_TOP))
    out.append(solid("Fountain", mat("concrete"), [(x0 + x1) / 2, 0.6, (z0 + z1) / 2], [8, 1.2, 8], kind="cylinder"))
    city.obstacle("Fountain", (x0 + x1) / 2, (z0 + z1) / 2, 8, 8)
    # The park west of downtown.
    _, px0, pz0, px1, pz1 = [blk for blk in L.blocks() if blk[0] == "B12"][0]
    for i in range(5):
        for j in range(5):
            out.append(_tree("ParkTree%d%d" % (i, j), px0 + 15 + i * 22, pz0 + 15 + j * 22))
    city.add("Downtown", out)


def _control_tower(city):
    tower = _building(city, "ControlTower", 237, 262, 243, 268, 30, "concrete", bands=False)
    tower.setdefault("children", []).extend([
        visual("Cab", "box", mat("glass"), [0, 0.5 + 2 / 30, 0], [1.8, 4 / 30, 1.8]),
        visual("CabRoof", "box", mat("concrete"), [0, 0.5 + 4.2 / 30, 0], [2.1, 0.4 / 30, 2.1])])
    return tower


def _runway():
    """The strip the airplane takes off along (+z from its stand), with its centre line and the
    threshold bars; drawn only, just above the apron."""
    x, z0, z1, w = 200, 206, 306, 26
    kids = [visual("Strip", "box", mat("asphalt"), [x, 0.012, (z0 + z1) / 2], [w, 0.02, z1 - z0])]
    for i in range(8):
        kids.append(visual("Bar%d" % i, "box", mat("lane_mark"), [x - 10.5 + i * 3, 0.025, z0 + 6], [1.5, 0.01, 10]))
    for i, z in enumerate(range(z0 + 20, z1 - 4, 12)):
        kids.append(visual("Centre%d" % i, "box", mat("lane_mark"), [x, 0.025, z], [0.6, 0.01, 6]))
    for side in (-1, 1):
        kids.append(visual("Side%d" % (side + 1), "box", mat("lane_mark"), [x + side * (w / 2 - 1), 0.025, (z0 + z1) / 2],
                           [0.4, 0.01, z1 - z0]))
    return node("Runway", children=kids)


def _airport(city):
    tx0, tz0, tx1, tz1 = L.TERMINAL
    ax0, az0, ax1, az1 = L.ARRIVALS_HALL
    road_n = L.ZS[-1] + L.HALF + L.SIDEWALK_W
    out = [_building(city, "TerminalHall", tx0, tz0, tx1, tz1, 14, "glass", roof="concrete"),
           _walk(city, "TerminalForecourt", "plaza", (tx0 - 6, road_n, tx1 + 6, tz0), PLAZA_TOP),
           _building(city, "ArrivalsHall", ax0, az0, ax1, az1, 10, "glass", roof="concrete"),
           _walk(city, "ArrivalsForecourt", "plaza", (ax0, road_n, ax1, az0), PLAZA_TOP),
           _control_tower(city),
           visual("TerminalCanopy", "box", mat("concrete"), [(tx0 + tx1) / 2, 5, tz0 - 3], [tx1 - tx0 - 20, 0.3, 6]),
           visual("Apron", "box", mat("runway"), [205, 0.005, 250], [90, 0.02, 80]),
           _runway()]
    # The mall and its lot.
    mx0, mz0, mx1, mz1 = L.MALL_LOT
    out += [_building(city, "Mall", -105, 145, -55, 185, 12, "wall_white", roof="concrete"),
            _walk(city, "MallHall", "plaza", (-55, 145, mx0, 185), PLAZA_TOP)]
    for i, cx in enumerate([-37, -3]):
        for j, cz in enumerate([152, 180]):
            out.append(parked_car(city, "MallCar%d%d" % (i, j), cx, cz, 0, ["car_red", "car_green"][(i + j) % 2]))
    # Cars in the airport lot, between the bays' lanes.
    for i, (cx, cz) in enumerate([(45, 160), (45, 172), (72.5, 160), (72.5, 172), (97.5, 166), (125, 160), (125, 172)]):
        out.append(parked_car(city, "AirportCar%d" % i, cx, cz, 0, ["car_silver", "car_white", "car_red"][i % 3]))
    # Hangars west and east of the lots.
    out += [_building(city, "HangarWest", -230, 145, -150, 185, 16, "concrete", roof="roof"),
            _building(city, "CargoEast", 170, 145, 245, 180, 10, "wall_blue", roof="concrete")]
    city.add("Airport", out)


def build(city):
    _residential(city)
    _driving_school(city)
    _depot(city)
    _stops(city)
    _downtown(city)
    _airport(city)
