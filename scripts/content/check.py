"""Checks of the generated levels that keep them playable by a simple pursuit driver, one that
steers straight at whatever the guide arrow points at:

- every drive between two consecutive arrow targets is a straight line whose whole width (the
  bus's half width and a margin on each side) lies on roads or lots and clear of buildings and
  parked cars;
- a vehicle starts (and the next vehicle waits) facing along its first leg;
- a parking bay is entered straight, along its length, at the end of a leg of at least 25 m;
- a level's end volume is off every earlier leg, so nothing arrives before the route is done,
  and so are its bus stops and the point where the driver gets out, until their turn;
- walks (to the bus, to a door) run into no building or parked car;
- every trigger the levels name exists, is a trigger collider and carries its tag;
- the traffic's lane graph: every lane keeps a car's width on the roads, clear of buildings,
  parked cars and parking bays; each lane goes on where it ends, into lanes that start there;
  every lane can be reached from every other; a light holds every lane that ends at its
  junction; every zebra crossing lies across some lane;
- no two siblings share a name (a level finds its parts by name: the second would never be
  found);
- the hand-made scene uses each generated prefab for its top-level node, and its switchboard
  names the generated cars, character and exit point."""

import json
import math

MARGIN = 2.0          # bus half width (1.25) and some room to wander
MIN_BAY_LEG = 25.0
STEP = 0.5


def _inside(p, rects, grow=0.0):
    x, z = p
    return any(r[-4] - grow - 1e-6 <= x <= r[-2] + grow + 1e-6 and r[-3] - grow - 1e-6 <= z <= r[-1] + grow + 1e-6
               for r in rects)


def _samples(a, b, lateral):
    d = math.hypot(b[0] - a[0], b[1] - a[1])
    if d == 0:
        return
    ux, uz = (b[0] - a[0]) / d, (b[1] - a[1]) / d
    k = int(d / STEP)
    for i in range(k + 1):
        t = min(i * STEP, d)
        for s in lateral:
            yield (a[0] + ux * t - uz * s, a[1] + uz * t + ux * s)


def _crosses(a, b, rect, lateral):
    return any(_inside(p, [rect]) for p in _samples(a, b, lateral))


def check_plans(city, plans):
    errors = []
    drive_lateral = [-MARGIN, 0.0, MARGIN]
    for plan in plans:
        lvl = "level index %d" % plan.index
        drives = [leg for leg in plan.legs if leg[0] == "drive"]
        for mode, a, b in plan.legs:
            where = "%s: %s leg %s -> %s" % (lvl, mode, a, b)
            if mode == "drive":
                off = [p for p in _samples(a, b, drive_lateral) if not _inside(p, city.drivable)]
                if off:
                    errors.append("%s leaves the road at %s" % (where, tuple(round(v, 1) for v in off[0])))
                for ob in city.obstacles:
                    if _crosses(a, b, ob, drive_lateral):
                        errors.append("%s runs into %s" % (where, ob[0]))
            else:
                for ob in city.obstacles:
                    if _crosses(a, b, ob, [0.0]):
                        errors.append("%s runs into %s" % (where, ob[0]))
        for what, yaw, leg in plan.facing:
            if leg < len(drives):
                _, a, b = drives[leg]
                leg_yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360
                if abs(((leg_yaw - yaw) + 180) % 360 - 180) > 1:
                    errors.append("%s: %s faces %.0f degrees, its first leg heads %.0f" % (lvl, what, yaw, leg_yaw))
        if plan.bay:
            key, centre, yaw, _, _ = plan.bay
            _, a, b = drives[-1]
            length = math.hypot(b[0] - a[0], b[1] - a[1])
            leg_yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360
            if tuple(b) != tuple(centre):
                errors.append("%s: the last leg ends at %s, not at bay %s's centre %s" % (lvl, b, key, centre))
            if length < MIN_BAY_LEG:
                errors.append("%s: bay %s is entered after a leg of %.1f m (at least %.0f)" % (lvl, key, length, MIN_BAY_LEG))
            if abs(((leg_yaw - yaw) + 180) % 360 - 180) > 1:
                errors.append("%s: bay %s faces %.0f degrees but is entered heading %.0f" % (lvl, key, yaw, leg_yaw))
        for name, rect, before in plan.side_volumes:
            for mode, a, b in drives[:before]:
                if _crosses(a, b, (name,) + tuple(rect), drive_lateral):
                    errors.append("%s: the leg %s -> %s passes through %s before its turn" % (lvl, a, b, name))
        if plan.end_rect:
            for mode, a, b in drives[:-1]:
                if _crosses(a, b, ("end",) + tuple(plan.end_rect), drive_lateral):
                    errors.append("%s: the leg %s -> %s passes through the end volume" % (lvl, a, b))
    return errors


CAR_HALF = 1.0  # a car's half width and a little


def _reach(edges, start):
    seen, todo = {start}, [start]
    while todo:
        for n in edges[todo.pop()]:
            if n not in seen:
                seen.add(n)
                todo.append(n)
    return seen


def check_lanes(city, graph, bays):
    """The lane graph of content/lanes.py against the city; `bays` are the levels' plan.bay
    entries (key, centre, yaw, length, width)."""
    errors = []
    lanes = graph["lanes"]
    bay_rects = []
    for key, (bx, bz), yaw, blen, bwid in bays:
        along_z = round(yaw) % 180 == 0
        hx, hz = (bwid / 2, blen / 2) if along_z else (blen / 2, bwid / 2)
        bay_rects.append(("bay " + key, bx - hx, bz - hz, bx + hx, bz + hz))
    for i, lane in enumerate(lanes):
        pts = [tuple(p) for p in lane["points"]]
        where = "lane %d %s -> %s" % (i, pts[0], pts[-1])
        if len(pts) < 2:
            errors.append("%s: fewer than two points" % where)
            continue
        samples = [p for a, b in zip(pts, pts[1:]) for p in _samples(a, b, [-CAR_HALF, 0.0, CAR_HALF])]
        off = [p for p in samples if not _inside(p, city.drivable)]
        if off:
            errors.append("%s leaves the road at %s" % (where, tuple(round(v, 1) for v in off[0])))
        for ob in list(city.obstacles) + bay_rects:
            if any(_inside(p, [ob]) for p in samples):
                errors.append("%s runs into %s" % (where, ob[0]))
        if not lane["next"]:
            errors.append("%s goes nowhere" % where)
        for n in lane["next"]:
            if not 0 <= n < len(lanes):
                errors.append("%s: next lane %d does not exist" % (where, n))
            elif math.hypot(lanes[n]["points"][0][0] - pts[-1][0], lanes[n]["points"][0][1] - pts[-1][1]) > 0.01:
                errors.append("%s: next lane %d starts at %s, not where it ends" % (where, n, lanes[n]["points"][0]))
        j = lane["junction"]
        for c in lane.get("conflicts", []):
            if not 0 <= c < len(lanes) or lanes[c]["junction"] != j:
                errors.append("%s: conflict %d is not a connector of junction %d" % (where, c, j))
        if j < 0:
            ends_at = [k for k, jn in enumerate(graph["junctions"])
                       if any(lanes[n]["junction"] == k for n in lane["next"] if 0 <= n < len(lanes))]
            for k in ends_at:
                if graph["junctions"][k]["light"] != lane["light"]:
                    errors.append("%s: ends at junction %d (light %d) but is held by light %d" %
                                  (where, k, graph["junctions"][k]["light"], lane["light"]))
    if errors:
        return errors
    forward = [lane["next"] for lane in lanes]
    backward = [[] for _ in lanes]
    for i, lane in enumerate(lanes):
        for n in lane["next"]:
            backward[n].append(i)
    for name, edges in (("reached from", forward), ("able to reach", backward)):
        missing = sorted(set(range(len(lanes))) - _reach(edges, 0))
        if missing:
            errors.append("lanes %s are not %s lane 0" % (missing[:5], name))
    crossed = {c[0] for lane in lanes for c in lane["crossings"]}
    for k in range(len(graph["crossings"])):
        if k not in crossed:
            errors.append("crossing %d at %s lies across no lane" % (k, graph["crossings"][k]["from"]))
    return errors


def _find(root_nodes, path):
    parts = path.strip("/").split("/")
    nodes = root_nodes
    found = None
    for part in parts:
        found = next((n for n in nodes if n["name"] == part), None)
        if found is None:
            return None
        nodes = found.get("children", [])
    return found


def check_triggers(top_nodes, plans):
    errors = []
    for plan in plans:
        for path, tag, has_script in plan.triggers:
            n = _find(top_nodes, path)
            if n is None:
                errors.append("%s: no such node" % path)
                continue
            comps = n.get("components", [])
            if n.get("prefab") == "level/parking_bay":
                pass  # the prefab gives the trigger collider and the tag
            elif not any(c["type"] == "BoxCollider" and c.get("isTrigger") for c in comps):
                errors.append("%s: not a trigger volume" % path)
            if tag and n.get("tag", "Parking" if n.get("prefab") == "level/parking_bay" else None) != tag:
                errors.append("%s: tagged %s, not %s" % (path, n.get("tag"), tag))
            if has_script and not any(c["type"] == "CheckPointsScript" for c in comps):
                errors.append("%s: no CheckPointsScript" % path)
    return errors


def check_names(top_nodes, path=""):
    """Siblings of one name anywhere below the generated top-level nodes."""
    errors = []
    seen = set()
    for n in top_nodes:
        if n["name"] in seen:
            errors.append("%s: two children are named %s" % (path or "/", n["name"]))
        seen.add(n["name"])
        errors += check_names(n.get("children", []), path + "/" + n["name"])
    return errors


def check_scene(scene, prefabs, switchboard):
    """The hand-made scene's hold on the generated nodes: each top-level node of `prefabs`
    ({name: prefab}) is a use of its prefab, and the SwitchState component has the fields of
    `switchboard` with those values."""
    errors = []
    tops = {n.get("name"): n for n in scene.get("nodes", [])}
    for name, prefab in prefabs.items():
        if tops.get(name, {}).get("prefab") != prefab:
            errors.append('/%s is not a use of the generated prefab: {"name": "%s", "prefab": "%s"}' % (name, name, prefab))
    switches = [(n["name"], c) for n in tops.values() for c in n.get("components", []) if c.get("type") == "SwitchState"]
    if not switches:
        errors.append("no top-level node has a SwitchState")
    for name, comp in switches:
        for field, value in switchboard.items():
            if comp.get(field) != value:
                errors.append("/%s SwitchState.%s is %s; the generated nodes make it %s (edit it by hand)"
                              % (name, field, json.dumps(comp.get(field)), json.dumps(value)))
    return errors
