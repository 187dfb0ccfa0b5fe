"""The traffic's lane graph and the traffic lights of the downtown junctions.

Traffic keeps to the right. Every stretch of road between two junctions has one lane each way,
3 m right of the road's centre line; it starts where the junction before it ends and ends at
the stop line of the next one (7 m from a junction's centre, 12 m where a zebra crossing lies
before it). Inside a junction a connector joins each lane that arrives to each lane that leaves
(no U-turns): straight across, or a quadratic curve through the corner of the two lane lines.

The graph is written to assets/resources/traffic/city_lanes.json for the game's traffic
(game/traffic/lane_graph.h):
  lanes:      {"points": [[x, z], ...], "next": [lane, ...], "junction": j or -1 (a connector),
               "light": l or -1 and "phase" (0 north-south, 1 east-west) of the light that holds
               it at its end, "crossings": [[crossing, s0, s1], ...] (metres along the lane),
               "conflicts": [connector, ...] (connectors of its junction it crosses or merges with)}
  junctions:  {"centre": [x, z], "light": l or -1}
  crossings:  {"from": [x, z], "to": [x, z]}: kerb to kerb, 3 m wide
  lights:     {"junction": j, "offset": seconds into the cycle at time 0}

Called by make_gameplay.py: graph() for the file, build(city) for the light models and the
traffic's node."""

import math

from . import layout as L
from .materials import name as mat
from .scene import node, visual

LANE_OFFSET = 3.0
CLEAR_PLAIN = L.HALF + 1.0
CLEAR_CROSSING = L.HALF + 6.0
CROSSING_AT = L.HALF + 3.5     # the zebra's centre from the junction's centre (roads.py)
CROSSING_WIDTH = 3.0
CURVE_STEPS = 6
LIGHT_JUNCTIONS = [(x, z) for x in L.XS[2:4] for z in L.ZS[2:4]]
CYCLE_OFFSETS = [0, 9, 17, 26]  # seconds: neighbouring junctions do not all change at once
LANES_FILE = "assets/resources/traffic/city_lanes.json"
# The cars, vans and buses traffic is made of (game/traffic/traffic_system.h takes copies).
PAINTS = ["car_red", "car_silver", "car_green", "car_white", "car_blue", "car_yellow"]


def junctions():
    """Every junction centre, (x, z), in a fixed order."""
    out = [(x, z) for z in L.ZS for x in L.XS]
    out += [(x, L.APRON_Z) for x in L.APRON_XS]
    return out


def _roads():
    """Every road as its ordered list of junction centres."""
    out = [[(x, z) for x in L.XS] for z in L.ZS]
    out.append([(x, L.APRON_Z) for x in L.APRON_XS])
    for x in L.XS:
        out.append([(x, z) for z in L.ZS] + ([(x, L.APRON_Z)] if x in L.APRON_XS else []))
    return out


def _clear(j):
    return CLEAR_CROSSING if j in LIGHT_JUNCTIONS else CLEAR_PLAIN


def _dir(a, b):
    d = math.hypot(b[0] - a[0], b[1] - a[1])
    return ((b[0] - a[0]) / d, (b[1] - a[1]) / d)


def _right(d):
    return (d[1], -d[0])


def _round(p):
    return [round(p[0], 3), round(p[1], 3)]


def _length(points):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(points, points[1:]))


def _curve(p0, d0, p1, d1):
    """The connector from p0 (heading d0) to p1 (heading d1)."""
    if abs(d0[0] * d1[1] - d0[1] * d1[0]) < 1e-9:
        return [p0, p1]
    # The corner: where the two lane lines meet.
    if d0[0] == 0:
        c = (p0[0], p1[1])
    else:
        c = (p1[0], p0[1])
    out = []
    for i in range(CURVE_STEPS + 1):
        t = i / CURVE_STEPS
        out.append(((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * c[0] + t * t * p1[0],
                    (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * c[1] + t * t * p1[1]))
    return out


def _seg_cross(a, b, c, d):
    """Whether segments ab and cd cross (touching ends do not count)."""
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    d1, d2, d3, d4 = side(c, d, a), side(c, d, b), side(a, b, c), side(a, b, d)
    return d1 * d2 < -1e-9 and d3 * d4 < -1e-9


def _paths_cross(p, q):
    return any(_seg_cross(a, b, c, d) for a, b in zip(p, p[1:]) for c, d in zip(q, q[1:]))


def crossings():
    """The zebra crossings as (from, to) kerb points, in roads.py's order."""
    out = []
    for rx in L.XS[2:4]:
        for rz in L.ZS[2:4]:
            for dx, dz in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if dx:
                    x = rx + dx * CROSSING_AT
                    out.append(((x, rz - L.HALF), (x, rz + L.HALF)))
                else:
                    z = rz + dz * CROSSING_AT
                    out.append(((rx - L.HALF, z), (rx + L.HALF, z)))
    return out


def _crossing_spans(points, zebras):
    """[crossing, s0, s1] for each zebra the lane's points pass over."""
    out = []
    for k, (a, b) in enumerate(zebras):
        vertical = a[0] == b[0]  # a crossing along z lies across an east-west road
        s, inside = 0.0, None
        for p, q in zip(points, points[1:]):
            seg = math.hypot(q[0] - p[0], q[1] - p[1])
            steps = max(1, int(seg / 0.25))
            for i in range(steps + 1):
                t = i / steps
                x, z = p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t
                on = (abs(x - a[0]) <= CROSSING_WIDTH / 2 and min(a[1], b[1]) <= z <= max(a[1], b[1])) if vertical else \
                     (abs(z - a[1]) <= CROSSING_WIDTH / 2 and min(a[0], b[0]) <= x <= max(a[0], b[0]))
                here = s + seg * t
                if on and inside is None:
                    inside = here
                if not on and inside is not None:
                    out.append([k, round(inside, 3), round(here, 3)])
                    inside = None
            s += seg
        if inside is not None:
            out.append([k, round(inside, 3), round(s, 3)])
    return sorted(out, key=lambda c: c[1])


def graph():
    """The lane graph as the dict written to LANES_FILE."""
    js = junctions()
    jindex = {j: i for i, j in enumerate(js)}
    lights = {j: k for k, j in enumerate(LIGHT_JUNCTIONS)}
    lanes = []  # dicts with "a", "b" (junction centres), "points"
    for road in _roads():
        for a, b in zip(road, road[1:]):
            for frm, to in ((a, b), (b, a)):
                d = _dir(frm, to)
                r = _right(d)
                p0 = (frm[0] + d[0] * _clear(frm) + r[0] * LANE_OFFSET, frm[1] + d[1] * _clear(frm) + r[1] * LANE_OFFSET)
                p1 = (to[0] - d[0] * _clear(to) + r[0] * LANE_OFFSET, to[1] - d[1] * _clear(to) + r[1] * LANE_OFFSET)
                lanes.append({"from": frm, "to": to, "dir": d, "points": [p0, p1]})
    roads = len(lanes)
    # Connectors, junction by junction.
    for j in js:
        ins = [i for i in range(roads) if lanes[i]["to"] == j]
        outs = [o for o in range(roads) if lanes[o]["from"] == j]
        first = len(lanes)
        for i in ins:
            for o in outs:
                if lanes[o]["to"] == lanes[i]["from"]:
                    continue  # no U-turns
                pts = _curve(lanes[i]["points"][-1], lanes[i]["dir"], lanes[o]["points"][0], lanes[o]["dir"])
                lanes.append({"junction": jindex[j], "points": pts, "into": o, "src": i})
        mine = list(range(first, len(lanes)))
        for c in mine:
            lanes[c]["conflicts"] = [k for k in mine if k != c and lanes[k]["src"] != lanes[c]["src"] and
                                     (lanes[k]["into"] == lanes[c]["into"] or
                                      _paths_cross(lanes[k]["points"], lanes[c]["points"]))]
    for c in range(roads, len(lanes)):
        lanes[lanes[c]["src"]].setdefault("next", []).append(c)
    zebras = crossings()
    out_lanes = []
    for i, lane in enumerate(lanes):
        entry = {"points": [_round(p) for p in lane["points"]]}
        if i < roads:
            entry["next"] = lane.get("next", [])
            entry["junction"] = -1
            light = lights.get(lane["to"], -1)
            entry["light"] = light
            entry["phase"] = 0 if lane["dir"][0] == 0 else 1
        else:
            entry["next"] = [lane["into"]]
            entry["junction"] = lane["junction"]
            entry["light"] = -1
            entry["phase"] = 0
            entry["conflicts"] = lane["conflicts"]
        entry["crossings"] = _crossing_spans(lane["points"], zebras)
        out_lanes.append(entry)
    return {
        "lanes": out_lanes,
        "junctions": [{"centre": list(j), "light": lights.get(j, -1)} for j in js],
        "crossings": [{"from": list(a), "to": list(b)} for a, b in zebras],
        "lights": [{"junction": jindex[j], "offset": CYCLE_OFFSETS[k]} for k, j in enumerate(LIGHT_JUNCTIONS)],
    }


def _head(name, x, z, yaw, phase):
    """A light on a pole at a junction's corner, facing the traffic it holds: three lamps, each
    with a lit face ("On") the traffic shows while that lamp is lit."""
    lamps = []
    for k, (lamp, colour) in enumerate((("Red", "light_red"), ("Amber", "light_amber"), ("Green", "light_green"))):
        lamps.append(node(lamp, pos=[0, 4.0 - k * 0.45, 0.2], children=[
            visual("Off", "sphere", mat("light_off"), [0, 0, 0], [0.32, 0.32, 0.32]),
            visual("On", "sphere", mat(colour), [0, 0, 0.02], [0.36, 0.36, 0.36], active=False)]))
    return node(name, pos=[x, 0.15, z], rot=[0, yaw, 0], children=[
        visual("Pole", "box", mat("asphalt"), [0, 2.0, 0], [0.16, 4.0, 0.16]),
        visual("Box", "box", mat("tyre"), [0, 3.55, 0.05], [0.5, 1.5, 0.3])] + lamps)


def _lights():
    """Four heads a junction, on the kerb corner right of each approach, facing it."""
    out = []
    c = L.HALF + 1.0
    for k, (x, z) in enumerate(LIGHT_JUNCTIONS):
        out.append(node("L%d" % k, children=[
            # Arriving northbound (from the south): the head stands south-east, faces south.
            _head("N", x + c, z - c - 5.5, 180, 0),
            _head("S", x - c, z + c + 5.5, 0, 0),
            _head("E", x - c - 5.5, z - c, 270, 1),
            _head("W", x + c + 5.5, z + c, 90, 1)]))
    return node("Lights", children=out)


def _template(name, kind, paint):
    """A traffic vehicle for the system to copy: a kinematic body the bus can touch."""
    if kind == "bus":
        size, mesh, y, model = [2.5, 2.6, 12.0], "models/bus", L.BUS_Y - 0.1, []
        wheels = [(-1.05, -1.25, 3.3), (1.05, -1.25, 3.3), (-1.0, -1.25, -2.7), (1.0, -1.25, -2.7)]
    else:
        scale = [1.08, 1.2, 1.12] if kind == "van" else [1, 1, 1]
        size = [1.8 * scale[0], 1.1 * scale[1], 4.3 * scale[2]]
        mesh, y = "models/car", L.CAR_Y
        model = [scale]
        wheels = [(-0.78, -0.5, 1.35), (0.78, -0.5, 1.35), (-0.78, -0.5, -1.25), (0.78, -0.5, -1.25)]
    body = node("Model", scale=model[0] if model else None,
                components=[{"type": "MeshRenderer", "mesh": mesh, "material": mat(paint)}])
    # A car's glass, trim and lamps keep their own colours, untinted by the paint.
    trim = [node("Trim", scale=model[0], components=[{"type": "MeshRenderer", "mesh": "models/car_trim"}])] \
        if kind != "bus" else []
    tyre = 0.64 if kind != "bus" else 1.0
    kids = [body] + trim + [node("Wheel%d" % i, pos=list(w), children=[
        node("Tyre", scale=[tyre, tyre, tyre], components=[{"type": "MeshRenderer", "mesh": "models/bus_wheel"}])])
        for i, w in enumerate(wheels)]
    return node(name, tag="Traffic", pos=[0, y, 0], components=[
        {"type": "BoxCollider", "size": [round(s, 3) for s in size]},
        {"type": "Rigidbody", "mass": 12000 if kind == "bus" else 1500, "isKinematic": True, "useGravity": False}],
        children=kids)


def _crosser(name, outfit):
    return node(name, children=[
        {"name": "Walking", "components": [{"type": "MeshRenderer", "mesh": "models/person_%s_walk" % outfit}]},
        {"name": "Standing", "active": False,
         "components": [{"type": "MeshRenderer", "mesh": "models/person_%s_still" % outfit}]}])


def _sidewalk_people(city):
    """The paths of the pedestrians pedestrians.py put on the sidewalks."""
    out = []
    for group, nodes in city.groups:
        if group != "Pedestrians":
            continue
        for district in nodes:
            for n in district.get("children", []):
                if n.get("prefab", "").startswith("characters/pedestrian"):
                    out.append("/World/Pedestrians/%s/%s" % (district["name"], n["name"]))
    return out


def build(city, plans):
    """The traffic's node: its system, the vehicles and crossing people it copies, the lights;
    the levels' bus stops (from `plans`) are kept clear."""
    templates = [_template("Car%d" % i, "car", p) for i, p in enumerate(PAINTS)]
    templates += [_template("Van0", "van", "car_white"), _template("Van1", "van", "car_silver"),
                  _template("Bus0", "bus", "bus_livery2")]
    people = [_crosser("Person%d" % i, o) for i, o in enumerate(["blue", "red", "green", "grey"])]
    root = "/World/Traffic/"
    # Heads by light, each light's N, S (phase 0) then E, W (phase 1).
    heads = [root + "Lights/L%d/%s" % (k, side) for k in range(len(LIGHT_JUNCTIONS)) for side in "NSEW"]
    system = {"type": "TrafficSystem", "lanes": "traffic/city_lanes",
              "vehicleTemplates": [root + "Templates/" + t["name"] for t in templates],
              "personTemplates": [root + "Templates/" + p["name"] for p in people],
              "lightHeads": heads,
              "sidewalkPeople": _sidewalk_people(city),
              "keepClear": [path for plan in plans for path, tag, _ in plan.triggers if tag == "PassengersPoint"],
              "lowVehicles": 30, "normalVehicles": 70, "people": 32}
    city.add("Traffic", [node("Templates", active=False, children=templates + people), _lights(),
                         node("System", components=[system])])
