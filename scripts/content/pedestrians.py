"""Pedestrians in every district of the city, and the footstep trails of the on-foot legs.

Each district (airport, driving school, downtown, residential) gets, on sidewalks of its blocks:
loop walkers (four waypoints along a sidewalk, out and back), watchers standing at a sidewalk's
inner edge (one looking across a walker's lane, which reacts when someone passes; one looking out
over the road, which sees nobody), and a walker that stops to talk in a "PlayAnimation" area.
They are the prefabs characters/pedestrian and characters/pedestrian_watcher (layer 8, the layer
the watchers' sight tests); walkers keep to area 0, the city's sidewalks, paths and plazas.

Each level that starts on foot (LEVELS with start "foot") gets a footsteps_agent under
/World/Footsteps that lays a trail from the player's start to the bus (or to the intermediate
cut-scene point) when the level is played, and takes it away when the player boards. The depot
yard, where level 13's walk starts, is marked walkable for the trail's agent only (area 1).

Called by make_gameplay.py, as every content module is: build(city)."""

import math

from . import layout as L
from .levels import LEVELS
from .scene import node, trigger

PEOPLE_LAYER_MASK = 1 << 8
KERB_TOP = 0.15
YARD_AREA = 1  # walkable for the trail agent, not for pedestrians (their areaMask is area 0 only)
LANE_TO_EDGE = 1.15  # a watcher stands this far from the lane, inside the sidewalk's eroded edge
TRAIL_SPEED = 2.4  # m/s: with footprints every 0.25 s, a 0.6 m stride
# Outfits: models/person_<outfit>_walk while walking, _still while standing
# (scripts/models/make_person.py).
OUTFITS = ["blue", "red", "green", "grey"]

# Districts by the centre of a sidewalk (x, z): the first that matches.
DISTRICTS = [
    ("Airport", lambda x, z: z > L.ZS[3]),
    ("DrivingSchool", lambda x, z: z > L.ZS[2] and x < L.XS[2]),
    ("Downtown", lambda x, z: z > L.ZS[2]),
    ("Residential", lambda x, z: True),
]
WALKERS, WATCHERS, STOPPERS = 4, 2, 1


class Sidewalk:
    """One straight sidewalk piece: its lane (centre line) and the side its road lies on."""

    def __init__(self, rect, outward):
        self.rect = rect
        x0, z0, x1, z1 = rect
        self.along_x = (x1 - x0) >= (z1 - z0)
        self.length = (x1 - x0) if self.along_x else (z1 - z0)
        self.outward = outward  # unit (x, z) towards the road
        self.centre = ((x0 + x1) / 2, (z0 + z1) / 2)

    def point(self, t, lateral=0.0):
        """The point a fraction t along the lane, `lateral` metres towards the road."""
        x0, z0, x1, z1 = self.rect
        ox, oz = self.outward
        if self.along_x:
            return (x0 + (x1 - x0) * t + ox * lateral, self.centre[1] + oz * lateral)
        return (self.centre[0] + ox * lateral, z0 + (z1 - z0) * t + oz * lateral)

    def heading(self, forward=True):
        """Yaw (0 = north) along the lane."""
        if self.along_x:
            return 90 if forward else 270
        return 0 if forward else 180

    def yaw_outward(self):
        return math.degrees(math.atan2(self.outward[0], self.outward[1])) % 360


def _sidewalks(city):
    """The long sidewalk pieces of the blocks (the city's walkable rects), with their road side."""
    walkable = set(tuple(r) for r in city.walkable)
    w = L.SIDEWALK_W
    out = []
    for _, x0, z0, x1, z1 in L.blocks():
        edges = [((x0, z0, x1, z0 + w), (0, -1)), ((x0, z1 - w, x1, z1), (0, 1)),
                 ((x0, z0 + w, x0 + w, z1 - w), (-1, 0)), ((x1 - w, z0 + w, x1, z1 - w), (1, 0))]
        for (ex0, ez0, ex1, ez1), outward in edges:
            pieces = [r for r in walkable
                      if r[0] >= ex0 - 1e-6 and r[2] <= ex1 + 1e-6 and r[1] >= ez0 - 1e-6 and r[3] <= ez1 + 1e-6]
            for r in pieces:
                s = Sidewalk(r, outward)
                if s.length >= 40:
                    out.append(s)
    out.sort(key=lambda s: (round(s.centre[0], 3), round(s.centre[1], 3)))
    return out


def _district(s):
    for name, test in DISTRICTS:
        if test(*s.centre):
            return name
    return DISTRICTS[-1][0]


def _at(p):
    return [p[0], KERB_TOP, p[1]]


def _loop(s):
    """Out along the lane and back: 10 %, 40 %, 90 %, 60 %."""
    return [s.point(t) for t in (0.1, 0.4, 0.9, 0.6)]


def _body(i):
    outfit = "models/person_" + OUTFITS[i % len(OUTFITS)]
    return [{"name": "Walking", "components": [{"type": "MeshRenderer", "mesh": outfit + "_walk"}]},
            {"name": "Standing", "components": [{"type": "MeshRenderer", "mesh": outfit + "_still"}]}]


def _walker(name, group_path, char_no, first, kind, i, third=2):
    script = {"type": "EnvironmentCharactersBehaviourScript", "currentType": kind, "pointz": group_path,
              "charNo": char_no}
    if kind == 2:
        script["thirdAnimation"] = third
    n = node(name, prefab="characters/pedestrian", pos=_at(first), components=[script])
    n["children"] = _body(i)
    return n


def _watcher(name, s, t, yaw, i):
    n = node(name, prefab="characters/pedestrian_watcher", pos=_at(s.point(t, -LANE_TO_EDGE)), rot=[0, yaw, 0])
    n["children"] = _body(i + 1)
    return n


def _spread(items, count):
    """`count` distinct items spread evenly along `items` (fewer when there are fewer)."""
    count = min(count, len(items))
    return [items[(k * len(items)) // count] for k in range(count)]


def _district_nodes(name, walks):
    """The pedestrians of one district on its sidewalks `walks`, one sidewalk each."""
    root = "/World/Pedestrians/" + name
    groups, people, areas = [], [], []
    used = _spread(walks, WALKERS + STOPPERS + 1)
    routes = used[:-1] if len(used) > 1 else used
    for k, s in enumerate(routes):
        pts = _loop(s)
        groups.append(node("Route%d" % k, children=[node("P%d" % j, pos=_at(p)) for j, p in enumerate(pts)]))
        stopper = k == len(routes) - 1 and len(routes) > WALKERS
        people.append(_walker(("Stopper%d" if stopper else "Walker%d") % k, root + "/Routes", k, pts[0],
                              2 if stopper else 0, k))
        if stopper:
            # Across the lane at 25 %: reached on the first way out, from 10 % to 40 %.
            x, z = s.point(0.25)
            size = [1, 2, L.SIDEWALK_W] if s.along_x else [L.SIDEWALK_W, 2, 1]
            areas.append(trigger("TalkHere%d" % k, "PlayAnimation", [x, KERB_TOP + 1, z], size))
    # The first watcher looks across the first walker's lane, ahead and out towards the road.
    s = used[0]
    look = (s.heading(True) + (30 if _turns_outward_clockwise(s) else -30)) % 360
    people.append(_watcher("Watcher0", s, 0.25, look, 0))
    # The second stands on a sidewalk without walkers and looks out over the road.
    if len(used) > len(routes):
        quiet = used[-1]
        people.append(_watcher("Watcher1", quiet, 0.5, quiet.yaw_outward(), 1))
    return node(name, children=[node("Routes", children=groups)] + areas + people)


def _turns_outward_clockwise(s):
    """Whether turning clockwise from the lane's forward heading faces the road side."""
    h = math.radians(s.heading(True))
    fx, fz = math.sin(h), math.cos(h)
    ox, oz = s.outward
    # Clockwise (seen from above, +yaw) turns forward (fx, fz) towards (fz, -fx).
    return fz * ox - fx * oz > 0


def _trail(index, design):
    """The footstep trail of an on-foot level: from the player's start to the bus or the cut-scene point."""
    level = "/Levels/Level%d" % (index + 1)
    root = "/World/Footsteps/Level%d" % (index + 1)
    (px, pz), _ = design["player"]
    gx, gz = design["board"] if "board" in design else design["intermediate"]
    agent = {"type": "NavMeshAgent", "speed": TRAIL_SPEED, "angularSpeed": 720, "acceleration": 16, "radius": 0.3,
             "height": 1.8}
    script = {"type": "footsteps_agent", "autoStartLevel": level, "startPos": root + "/Start",
              "endPos": root + "/End", "binFoots": root + "/Pool", "footPrefab": "/World/Footsteps/Template",
              "listAgents": [root + "/Agent"]}
    return node("Level%d" % (index + 1), components=[script], children=[
        node("Start", pos=[px, KERB_TOP, pz]), node("End", pos=[gx, KERB_TOP, gz]), node("Pool"),
        # Kept out of the crowd until its trail starts, so pedestrians don't step round it.
        node("Agent", pos=[px, KERB_TOP, pz], active=False, components=[agent])])


def build(city):
    walks = _sidewalks(city)
    by_district = {}
    for s in walks:
        by_district.setdefault(_district(s), []).append(s)
    districts = [_district_nodes(name, by_district[name]) for name, _ in DISTRICTS if by_district.get(name)]
    city.add("Pedestrians", districts)

    x0, z0, x1, z1 = L.DEPOT_LOT
    yard = node("DepotYard", pos=[(x0 + x1) / 2, -0.105, (z0 + z1) / 2],
                components=[{"type": "NavMeshSurface", "size": [x1 - x0, 0.2, z1 - z0], "area": YARD_AREA}])
    trails = [_trail(i, design) for i, design in sorted(LEVELS.items()) if design["start"] == "foot"]
    city.add("Footsteps", [node("Template", prefab="characters/footprint", active=False), yard] + trails)
