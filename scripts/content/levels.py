"""The fifteen levels as data: for each, where it starts, which vehicles it uses, its chain of
checkpoints (each one a straight drive from the one before, corners at junction centres), bus
stops, vehicle change, the point where the driver gets out, its end (a destination volume or a
parking bay), cut-scenes and footprint guides.

The guide arrow first points at the level's end; the first checkpoint of every chain stands
where the vehicle starts, so it is passed at once and turns the arrow onto the route. The last
checkpoint names the end as its successor, which shows the end and points the arrow at it."""

import math

from . import layout as L
from . import vehicles as V
from .materials import name as mat
from .scene import node, offset, trigger, visual, look_rotation

CHARACTER = "/Characters/Driver"

# `aboard`: how many seated passengers ride from the start (a drop-off level's).
# Route steps: (kind, (x, z)) with kind "cp" (a corner or gate), "stop" (passengers board),
# "change" (the next vehicle, waiting at `changes_to`), "exit" (the driver gets out), "plane"
# (a checkpoint that starts the airplane).
LEVELS = {
    0: dict(start="foot", vehicle=V.BUS, pose=((-40, 0), 270), player=((-12, 7.5), 270), board=(-43, 7.5),
            route=[("cp", (-120, 0)), ("cp", (-250, 0)), ("cp", (-250, 130)), ("cp", (-120, 130)),
                   ("cp", (-120, 95))],
            end=("destination", L.DRIVING_CLASS), cut=("school", None)),
    1: dict(start="wheel", vehicle=V.BUS, pose=((225, 60), 180),
            route=[("cp", (225, 0)), ("cp", (260, 0)), ("cp", (260, 200)), ("plane", (60, 200))],
            end=("bay", "A1")),
    2: dict(start="wheel", vehicle=V.BUS, pose=((-200, 200), 90),
            route=[("stop", L.STOPS["boarding"][0]), ("cp", (150, 200)), ("cp", (150, 0)), ("cp", (205, 0))],
            end=("bay", "D")),
    3: dict(aboard=3, start="wheel", vehicle=V.BUS, pose=((100, 0), 270),
            route=[("cp", (20, 0)), ("cp", (20, -140))],
            end=("destination", (L.HOUSES["H1"][0], L.HOUSES["H1"][1])), cut=("house", "H1")),
    4: dict(start="wheel", vehicle=V.BUS, pose=((45, 200), 270),
            route=[("stop", L.STOPS["boarding"][0]), ("cp", (-120, 200)), ("cp", (-120, 290)), ("cp", (150, 290)),
                   ("cp", (150, 200)), ("cp", (85, 200))],
            end=("bay", "A2")),
    5: dict(aboard=1, start="wheel", vehicle=V.BUS, pose=((150, 60), 180),
            route=[("cp", (150, -140))],
            end=("destination", (L.HOUSES["H2"][0], L.HOUSES["H2"][1])), cut=("house", "H2")),
    6: dict(start="wheel", vehicle=V.BUS, pose=((-250, 100), 0),
            route=[("cp", (-250, 200)), ("stop", L.STOPS["arrivals"][0]), ("cp", (110, 200))],
            end=("bay", "A3")),
    7: dict(start="wheel", vehicle=V.BUS, pose=((135, 0), 270),
            route=[("stop", L.STOPS["city"][0]), ("cp", (20, 0)), ("change", (20, 60)), ("cp", (20, 200)),
                   ("cp", (-20, 200))],
            changes_to=(V.CAR, ((20, 88), 0)), end=("bay", "M")),
    8: dict(start="wheel", vehicle=V.BUS, pose=((150, -60), 180),
            route=[("cp", (150, -140)), ("stop", (L.HOUSES["H3"][0], -140)), ("cp", (20, -140)), ("cp", (20, 0))],
            end=("destination", L.STOPS["city"][0])),
    9: dict(start="wheel", vehicle=V.BUS, pose=((-60, 0), 90),
            route=[("stop", L.STOPS["city"][0]), ("cp", (150, 0)), ("cp", (150, 130)), ("cp", (20, 130)),
                   ("cp", (20, 200)), ("cp", (60, 200))],
            end=("bay", "A1")),
    10: dict(start="wheel", vehicle=V.BUS, pose=((135, 0), 270),
             route=[("stop", L.STOPS["city"][0]), ("cp", (-120, 0)), ("cp", (-120, -240))],
             end=("destination", (L.HOUSES["H4"][0], L.HOUSES["H4"][1])), cut=("house", "H4")),
    11: dict(start="foot", vehicle=V.BUS, pose=((-100, 200), 90), player=((-70, 214), 270),
             intermediate=(-97, 207.5),
             route=[("stop", L.STOPS["boarding"][0]), ("cp", (150, 200)), ("cp", (150, 0)), ("cp", (205, 0))],
             end=("bay", "D")),
    12: dict(aboard=3, start="foot", vehicle=V.BUS, pose=((20, -60), 180), player=((12.5, -35), 180), board=(12.5, -63),
             route=[("cp", (20, -140)), ("cp", (-120, -140)), ("cp", (-120, -240))],
             end=("destination", (L.HOUSES["H5"][0], L.HOUSES["H5"][1])), cut=("house", "H5")),
    13: dict(start="foot", vehicle=V.BUS2, pose=((225, 60), 180), player=((221.5, 95), 180), board=(221.5, 57),
             waiting_by_bus=True,
             route=[("cp", (225, 0)), ("cp", (260, 0)), ("cp", (260, -140)), ("stop", (L.HOUSES["H6"][0], -140)),
                    ("cp", (150, -140)), ("cp", (150, 0)), ("cp", (205, 0))],
             end=("destination", (205, 40))),
    14: dict(aboard=1, start="wheel", vehicle=V.BUS, pose=((100, 0), 90),
             route=[("cp", (150, 0)), ("cp", (150, -140)), ("exit", (L.HOUSES["H6"][0] + 6, -140))],
             end=("door", "H6")),
}

ROAD_VOLUME_H = 4.0
DOORSTEP = 1.2  # the on-foot destination stands on the doorstep, clear of the wall
BUS_HALF_W = 1.25


def heading(a, b):
    """Yaw (degrees, 0 = north) of the direction from a to b."""
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360


def _is_junction(p):
    return any(abs(p[0] - x) < 1e-6 for x in L.XS) and any(abs(p[1] - z) < 1e-6 for z in L.ZS + [L.APRON_Z])


def _passengers_group(name, at, yaw_deg, count, active=True, y=1.05):
    # Standing people (scripts/models/make_person.py); `y` is where their middle is, 0.9 m up.
    kids = [node("W%d" % i, pos=offset([at[0], y - 0.9, at[1]], yaw_deg, [i * 1.2 - (count - 1) * 0.6, 0, 0]),
                 components=[{"type": "MeshRenderer",
                              "mesh": "models/person_%s_still" % ["red", "green", "grey", "blue"][i % 4]}])
            for i in range(count)]
    return node(name, active=active, children=kids)


# A stop's waiting group stands below its volume (which stands 2 m up, turned along the road),
# on the sidewalk on the vehicle's right (its doors); the stop hides it when it is served.
STOP_WAITING = "Waiting"
_KERB_LOCAL = (L.HALF + L.SIDEWALK_W / 2, 0)


def _footprints(name, points, every, size, material, active):
    out = []
    for a, b in zip(points, points[1:]):
        d = math.hypot(b[0] - a[0], b[1] - a[1])
        y = heading(a, b)
        t = every / 2
        while t < d:
            x = a[0] + (b[0] - a[0]) * t / d
            z = a[1] + (b[1] - a[1]) * t / d
            out.append(visual("F%d" % len(out), "box", mat(material), [x, 0.17, z], size, rot=[0, y, 0]))
            t += every
    return node(name, active=active, children=out)


def _walk_clip(city):
    """Two figures walk 18 m forward (local +z), from the kerb to a door, in 5 seconds."""
    city.clips["city/walk_to_door"] = {"length": 5, "loop": False, "tracks": [
        {"path": "Walker%d" % i, "property": "position",
         "keys": [{"time": 0, "value": [x, 1.05, -3]}, {"time": 4.5, "value": [x, 1.05, 15]}]}
        for i, x in enumerate([-0.6, 0.6])]}
    city.clips["city/board_bus"] = {"length": 5, "loop": False, "tracks": [
        {"path": "Walker0", "property": "position",
         "keys": [{"time": 0, "value": [0, 1.05, -8]}, {"time": 4, "value": [0, 1.05, 0]}]},
        {"path": "Walker0", "property": "active",
         "keys": [{"time": 0, "value": True}, {"time": 4.2, "value": False}]}]}
    city.clips["city/change_car"] = {"length": 5, "loop": False, "tracks": [
        {"path": "Walker0", "property": "position",
         "keys": [{"time": 0, "value": [0, 1.05, 0]}, {"time": 4.5, "value": [0, 1.05, 20]}]}]}


def _cut_scene(name, at, yaw_deg, clip, walkers, extra=None):
    """A cut-scene rooted at `at` looking along `yaw_deg`: its walkers, a camera, an animator."""
    cam_local = [7, 5, -8]
    cam_world = offset([0, 0, 0], 0, cam_local)
    kids = [visual("Walker%d" % i, "capsule", mat(m), [0, 1.05, 0], [0.5, 0.9, 0.5]) for i, m in enumerate(walkers)]
    kids += extra or []
    # Tagged like the vehicles' cameras, so it takes the screen over the on-foot camera.
    kids.append(node("Camera", pos=cam_local, rot=look_rotation(cam_world, [0, 1, 6]), tag="MainCamera",
                     components=[{"type": "Camera"}]))
    return node(name, pos=[at[0], 0.15, at[1]], rot=[0, yaw_deg, 0], active=False,
                components=[{"type": "Animator", "states": [{"name": "play", "clip": clip}]}], children=kids)


def _end_cut_scene(kind, key):
    if kind == "school":
        x, z = L.DRIVING_CLASS
        at, y = (x - L.HALF - L.SIDEWALK_W, z), 270
        instructor = visual("Instructor", "capsule", mat("person_driver"), [0, 1.05, 16], [0.5, 0.9, 0.5])
        return _cut_scene("CutScene", at, y, "city/walk_to_door", ["person_driver", "person_c"], [instructor])
    x, street_z, side = L.HOUSES[key]
    f = 1 if side == "south" else -1
    at = (x, street_z - f * (L.HALF + L.SIDEWALK_W))
    return _cut_scene("CutScene", at, 0 if f < 0 else 180, "city/walk_to_door", ["person_a", "person_b"])


class Plan:
    """What the drivability check reads of one level."""

    def __init__(self, index):
        self.index = index
        self.legs = []        # (mode "drive" | "walk", (x, z), (x, z))
        self.bay = None       # (key, centre, yaw) when the level ends in a parking bay
        self.end_rect = None  # the end volume's footprint (x0, z0, x1, z1), axis-aligned
        self.triggers = []    # (path, tag or None, has CheckPointsScript)
        self.facing = []      # (what, yaw, index of the drive leg it starts) for the vehicles' start poses
        self.side_volumes = []  # (name, footprint, number of legs driven before it is meant to be met)


def _volume_rect(p, size, yaw_deg):
    sx, sz = size
    if round(yaw_deg) % 180 == 90:
        sx, sz = sz, sx
    return (p[0] - sx / 2, p[1] - sz / 2, p[0] + sx / 2, p[1] + sz / 2)


def build_level(index, design, city):
    root = "/Levels/Level%d" % (index + 1)
    plan = Plan(index)
    kids = []
    (sx, sz), syaw = design["pose"]
    vehicle_y = L.CAR_Y if design["vehicle"] == V.CAR else L.BUS_Y
    kids.append(node("StartPose", pos=[sx, vehicle_y, sz], rot=[0, syaw, 0]))
    records = [{"vehical": V.PATHS[design["vehicle"]], "_carGMIndex": design["vehicle"]}]
    plan.facing.append(("the start pose", syaw, 0))
    params = {"type": "VELevelParameters", "_startFromVehical": design["start"] == "wheel",
              "_haveCutScene": "cut" in design, "_havePassengers": bool(design.get("waiting_by_bus")),
              "cutSceneTime": 5, "_intermediateCutSceneTime": 5, "_changeCarCutSceneTime": 5.0}

    # The chain: the start, then the route's steps, each a checkpoint.
    points = [(sx, sz)] + [p for _, p in design["route"]]
    kinds = ["start"] + [k for k, _ in design["route"]]
    end_kind, end_arg = design["end"]
    if end_kind == "bay":
        (bx, bz), byaw = L.BAYS[end_arg]
        end_point = (bx, bz)
    elif end_kind == "door":
        end_point = L.house_door(end_arg, DOORSTEP)
    else:
        end_point = end_arg
    n = len(points)
    mode = "drive"
    at = (sx, sz)
    for i, (kind, p) in enumerate(zip(kinds, points)):
        name = "CP%d" % (i + 1)
        nxt = root + ("/CP%d" % (i + 2) if i + 1 < n else "/End")
        travel = syaw if i == 0 else heading(points[i - 1], p)
        size = [12, ROAD_VOLUME_H, 12] if (kind == "start" or _is_junction(p)) else [12, ROAD_VOLUME_H, 6]
        script = {"type": "CheckPointsScript", "nextCheckPoint": nxt}
        if kind == "plane":
            script["airplaneAnim"] = True
        # The vehicle change is a checkpoint too: its successor is where the arrow turns after it.
        tag = "ChangeCar" if kind == "change" else None
        marker = visual("Marker", "box", mat("checkpoint"), [0, -1.98, 0], [size[0], 0.02, size[2]])
        rot = [0, 0, 0] if size[0] == size[2] else [0, travel, 0]
        kids.append(trigger(name, tag, [p[0], 2, p[1]], size, rot=rot, active=(i == 0), extra=[script],
                            children=[marker]))
        plan.triggers.append((root + "/" + name, tag, True))
        if i > 0:
            plan.legs.append((mode, at, p))
        at = p
        if kind == "stop":
            stop = "Stop%d" % (i + 1)
            kids.append(trigger(stop, "PassengersPoint", [p[0], 2, p[1]], [12, ROAD_VOLUME_H, 6],
                                rot=[0, travel, 0], children=[_passengers_group(STOP_WAITING, _KERB_LOCAL, 0, 3,
                                                                                y=1.05 - 2)]))
            plan.triggers.append((root + "/" + stop, "PassengersPoint", False))
            plan.side_volumes.append((stop, _volume_rect(p, (12, 6), travel), len(plan.legs) - 1))
            params["_passengers"] = stop + "/" + STOP_WAITING
        if kind == "change":
            car, ((cx, cz), cyaw) = design["changes_to"]
            car_y = L.CAR_Y if car == V.CAR else L.BUS_Y
            kids.append(node("CarWaits", pos=[cx, car_y, cz], rot=[0, cyaw, 0]))
            records.append({"vehical": V.PATHS[car], "_carGMIndex": car})
            plan.facing.append(("the waiting " + V.PATHS[car], cyaw, len(plan.legs)))
            params["_changeCarPos"] = "CarWaits"
            params["_cutSceneChangeCar"] = "ChangeCarCutScene"
            walk_from = offset([p[0], 0, p[1]], travel, [L.HALF + 1, 0, -4])
            kids.append(_cut_scene("ChangeCarCutScene", (walk_from[0], walk_from[2]), heading(
                (walk_from[0], walk_from[2]), (cx + 2, cz)), "city/change_car", ["person_driver"]))
            at = (cx, cz)
        if kind == "exit":
            kids.append(trigger("GetOut", "PlayerPoint", [p[0], 2, p[1]], [12, ROAD_VOLUME_H, 6], rot=[0, travel, 0]))
            plan.triggers.append((root + "/GetOut", "PlayerPoint", False))
            plan.side_volumes.append(("GetOut", _volume_rect(p, (12, 6), travel), len(plan.legs) - 1))
            mode = "walk"
            # The bus meets the volume with its front: its centre is then about 9 m short of it.
            exit_at = offset([p[0], 0, p[1]], travel, [2.6, 0, 3 - 9])
            at = (exit_at[0], exit_at[2])
    # The end.
    last_yaw = heading(points[-1] if mode == "drive" else at, end_point)
    if end_kind == "bay":
        blen, bwid = (5.6, 2.8) if design.get("changes_to", (None,))[0] == V.CAR else (15.6, 3.75)
        end = node("End", prefab="level/parking_bay", pos=[bx, 1.5, bz], rot=[0, byaw, 0], active=False,
                   components=[{"type": "BoxCollider", "size": [bwid, 3, blen]}], children=[
                       visual("PaintLeft", "box", mat("bay_paint"), [-bwid / 2, -1.49, 0], [0.15, 0.02, blen]),
                       visual("PaintRight", "box", mat("bay_paint"), [bwid / 2, -1.49, 0], [0.15, 0.02, blen]),
                       visual("PaintEnd", "box", mat("bay_paint"), [0, -1.49, blen / 2], [bwid, 0.02, 0.15])])
        plan.bay = (end_arg, (bx, bz), byaw, blen, bwid)
        plan.end_rect = _volume_rect((bx, bz), (bwid, blen), byaw)
        plan.triggers.append((root + "/End", "Parking", False))
    elif end_kind == "door":
        door = L.house_door(end_arg, DOORSTEP)
        end = trigger("End", "Destination", [door[0], 1.5, door[1]], [3, 3, 3], active=False)
        plan.end_rect = _volume_rect(door, (3, 3), 0)
        plan.triggers.append((root + "/End", "Destination", False))
    else:
        end = trigger("End", "Destination", [end_point[0], 2, end_point[1]], [12, ROAD_VOLUME_H, 8],
                      rot=[0, last_yaw, 0], active=False,
                      children=[visual("Marker", "box", mat("door_marker"), [0, -1.98, 0], [12, 0.02, 8])])
        plan.end_rect = _volume_rect(end_point, (12, 8), last_yaw)
        plan.triggers.append((root + "/End", "Destination", False))
    kids.append(end)
    plan.legs.append((mode, at, end_point))
    params["_destination"] = "End"

    # Start on foot: the character, the boarding marker or the intermediate cut-scene point.
    if design["start"] == "foot":
        (px, pz), pyaw = design["player"]
        kids.append(node("PlayerStart", pos=[px, 0.2, pz], rot=[0, pyaw, 0]))
        params["_playerPos"] = "PlayerStart"
        params["_character"] = CHARACTER
        if "board" in design:
            bx_, bz_ = design["board"]
            kids.append(trigger("Boarding", "CarPoint", [bx_, 1.5, bz_], [2.5, 3, 2.5], children=[
                visual("Ring", "cylinder", mat("checkpoint"), [0, -1.33, 0], [2, 0.04, 2])]))
            plan.triggers.append((root + "/Boarding", "CarPoint", False))
            params["_carPoint"] = "Boarding"
            goal = (bx_, bz_)
        else:
            ix, iz = design["intermediate"]
            kids.append(trigger("BoardingCutScene", "PlayIntermediateCutScene", [ix, 1.5, iz], [2.5, 3, 2.5],
                                children=[visual("Ring", "cylinder", mat("checkpoint"), [0, -1.33, 0], [2, 0.04, 2])]))
            plan.triggers.append((root + "/BoardingCutScene", "PlayIntermediateCutScene", False))
            door = offset([sx, 0, sz], syaw, [L.HALF / 2 + 1.5, 0, 3])
            kids.append(_cut_scene("IntermediateCutScene", (door[0], door[2]), syaw + 270, "city/board_bus",
                                   ["person_driver"]))
            params["_intermediateCutScene"] = "IntermediateCutScene"
            goal = (ix, iz)
        plan.legs.insert(0, ("walk", (px, pz), goal))
        kids.append(_footprints("PlayerSteps", [(px, pz), goal], 2.5, [0.35, 0.02, 0.6], "footprint", True))
        params["_playerFootPrints"] = "PlayerSteps"
        if design.get("waiting_by_bus"):
            # Boarding on foot seats these; a stop later on hides its own group.
            kids.append(_passengers_group("WaitingByBus", (goal[0] - 1.5, goal[1] - 6), syaw, 3))
            params["_passengers"] = "WaitingByBus"
    if design["end"][0] == "door":
        params["_character"] = CHARACTER

    # The route's ground guide, shown once the player drives.
    route_pts = [leg[1] for leg in plan.legs if leg[0] == "drive"] + [
        [leg[2] for leg in plan.legs if leg[0] == "drive"][-1]]
    kids.append(_footprints("RouteGuide", route_pts, 20, [1.5, 0.02, 1.5], "footprint", design["start"] == "wheel"))
    params["_vehicleFootPrints"] = "RouteGuide"

    if "cut" in design:
        kids.append(_end_cut_scene(*design["cut"]))
        params["_cutScene"] = "CutScene"
    params["_carPos"] = "StartPose"
    params["_vehicles"] = records
    params["_activeVehicleIndex"] = 0
    params["_seatedAtStart"] = design.get("aboard", 0)  # passengers riding from the start
    order = ["type", "_startFromVehical", "_haveCutScene", "_havePassengers", "cutSceneTime",
             "_intermediateCutSceneTime", "_changeCarCutSceneTime", "_cutScene", "_intermediateCutScene",
             "_cutSceneChangeCar", "_playerPos", "_carPos", "_changeCarPos", "_carPoint", "_character",
             "_vehicles", "_destination", "_playerFootPrints", "_vehicleFootPrints", "_passengers",
             "_activeVehicleIndex", "_seatedAtStart"]
    params = {k: params[k] for k in order if k in params}
    return node("Level%d" % (index + 1), active=False, components=[params], children=kids), plan


def build(city, indices=None):
    _walk_clip(city)
    levels, plans = [], []
    for index in range(15):
        if indices is not None and index not in indices:
            levels.append(node("Level%d" % (index + 1), active=False, components=[
                {"type": "VELevelParameters", "_startFromVehical": True, "_vehicles": []}]))
            continue
        lv, plan = build_level(index, LEVELS[index], city)
        levels.append(lv)
        plans.append(plan)
    return node("Levels", children=levels), plans
