"""The driveable vehicles (the city bus, a second bus, the passenger's car) as scene entries on
the vehicle prefabs, with what the game needs on them: the "Player" tag the checkpoints test,
the trigger handler with its guide arrow, boarding marker, driver and seated characters, the
passenger seats, the bus livery, and the point where the driver steps out. Also the airplane
that takes off when a marked checkpoint is passed.

Vehicles start inactive: a level activates and places the ones it uses."""

from . import layout as L
from .materials import name as mat
from .scene import node, visual

# Index in the switchboard's currentCars = a level record's _carGMIndex.
BUS, BUS2, CAR = 0, 1, 2
PATHS = ["/Vehicles/Bus", "/Vehicles/Bus2", "/Vehicles/Car"]

# Bus liveries by the garage's vehicle index: blue, red, green, coach.
LIVERIES = [[0.15, 0.35, 0.8, 1], [0.78, 0.14, 0.12, 1], [0.16, 0.55, 0.25, 1], [0.85, 0.85, 0.8, 1]]


# The seated figures' outfits (scripts/models/make_person.py) by the colours they had.
OUTFIT = {"person_a": "red", "person_b": "green", "person_c": "grey", "person_d": "blue", "person_driver": "driver"}


def _person(name, x, feet_y, z, material, active=None, scale=1.0):
    """A seated figure: its hips over (x, z), a little forward of the seat's back."""
    return node(name, pos=[x, feet_y, z - 0.1], scale=[scale] * 3, active=active,
                components=[{"type": "MeshRenderer", "mesh": "models/person_%s_sit" % OUTFIT[material]}])


def _arrow(height, back=0.0, size=1.0):
    # Tipped nose-up: the chase camera sits only a few metres above the arrow, and a flat arrow
    # seen from there is a thin edge; tipped, it shows its face and still points the way. It
    # stays below the chase camera's line to the road 30 m ahead, which passes over the roof.
    return node("Arrow", pos=[0, height, -back], active=False, components=[{"type": "ArrowPointing"}], children=[
        node("Tilt", rot=[-20, 0, 0], scale=[size, size, size], children=[
            visual("Shaft", "box", mat("arrow"), [0, 0, -0.2], [0.7, 0.3, 2.6]),
            visual("Head", "box", mat("arrow"), [0, 0, 1.45], [1.5, 0.3, 1.5], rot=[0, 45, 0])])])


def _common(half_w, half_h, front_z, seat_rows, driver_pos, exit_pos, seated_h=1.0, seat_floor=0.6, arrow_h=2.5,
            arrow_back=0.0, arrow_size=1.0):
    """Children every driveable vehicle has: arrow, markers, driver, seats and passengers."""
    # Seated figures (1.33 m tall seated, the seat 0.45 m up) stay below the roof: their feet
    # on the floor, scaled by seated_h.
    scale = seated_h
    sy = max(-half_h + seat_floor - 0.45 * scale, -half_h + 0.15)
    # Hidden until a level starts with them aboard (its _seatedAtStart).
    seats = [_person("S%d" % i, x, sy, z, "person_c", active=False, scale=scale)
             for i, (x, z) in enumerate(seat_rows[:3])]
    passengers = [_person("P%d" % i, x, sy, z, m, scale=scale) for i, ((x, z), m) in
                  enumerate(zip(seat_rows[3:7], ["person_a", "person_b", "person_c", "person_d"]))]
    return [
        _arrow(half_h + arrow_h, arrow_back, arrow_size),
        node("BoardingMarker", pos=[half_w + 1.2, -half_h + 0.05, front_z], children=[
            visual("Ring", "cylinder", mat("checkpoint"), [0, 0, 0], [1.6, 0.04, 1.6])]),
        _person("Driver", driver_pos[0], sy, driver_pos[1], "person_driver", active=False, scale=scale),
        node("Seats", children=seats),
        node("Passengers", active=False, children=passengers),
        node("ExitPoint", pos=exit_pos),
    ]


def _lights():
    """The lamps' behaviour over the prefab's lit-lamp groups."""
    return node("Lights", components=[{"type": "VehicleLights", "brake": "Brake", "reverse": "Reverse",
                                       "left": "Left", "right": "Right"}])


def _bus_parts():
    """The game's part of the bus prefab's doors, sounds and boarding figures."""
    offsets = {"Front0": [0.12, 0, -0.55], "Front1": [0.12, 0, 0.5], "Rear0": [0.12, 0, -0.55], "Rear1": [0.12, 0, 0.5]}
    sounds = {"engine": "Engine", "horn": "Horn", "turnTick": "TurnTick", "airBrake": "AirBrake",
              "reverseBeep": "ReverseBeep", "tyres": "Tyres", "door": "Door", "ambience": "Ambience"}
    return [_lights(),
            node("Doors", components=[{"type": "VehicleDoors", "leaves": [
                {"node": n, "openOffset": o} for n, o in offsets.items()]}]),
            node("Sounds", components=[dict({"type": "VehicleSounds"}, **sounds)])]


BOARDING = {"type": "BoardingWalk", "figures": ["Boarders/F%d" % i for i in range(4)], "door": "DoorPoint",
            "inside": "DoorInside"}


def _chase_mount(pivot):
    """The game's part of the prefab's chase camera: kept out of walls, looking over the roof."""
    return node("Cameras", children=[node("Follow", components=[{"type": "CameraMount", "pivot": pivot}])])


def _handler(with_livery):
    comps = [
        {"type": "VECarTriggerHandler", "driver": "Driver", "arrow": "Arrow", "carPoint": "BoardingMarker",
         "sittingCharactersInBuggy": ["Seats/S0", "Seats/S1", "Seats/S2"]},
        {"type": "PassengerHandler", "passengers": "Passengers",
         "passengersArray": ["Passengers/P0", "Passengers/P1", "Passengers/P2", "Passengers/P3"]},
    ]
    if with_livery:
        comps.append({"type": "ChangeBusMaterial", "useColor": True, "colors": LIVERIES,
                      "mats": [mat("bus_livery")]})
    return comps


def _bus(name, pos, livery):
    # The prefab's chassis is 2.5 x 2.6 x 12 m, its front at +z.
    # On the model's seats (scripts/models/make_bus.py: rows a metre apart).
    rows = [(-0.7, 2.0), (0.7, 0.0), (-0.7, -2.0), (0.7, 2.0), (-0.7, 1.0), (0.7, -1.0), (-0.7, -3.0)]
    # The prefab draws the bus model and its wheels; the second bus only repaints the body.
    kids = [] if livery else [node("Model", components=[{"type": "MeshRenderer", "material": mat("bus_livery2")}])]
    kids += _common(1.25, 1.3, 3.0, rows, (-0.7, 4.8), [2.6, -1.0, 3.0], arrow_h=0.85, arrow_back=1.5)
    kids.append(_chase_mount([0, 3.0, 0]))
    kids += _bus_parts()
    return node(name, prefab="vehicles/city_bus", tag="Player", active=False, pos=pos,
                components=_handler(livery) + [BOARDING], children=kids)


def _car(name, pos):
    rows = [(-0.4, -0.6), (0.4, -0.6), (0, -1.2), (0.4, 0.3), (-0.4, -0.6), (0.4, -0.6), (0, -1.2)]
    kids = []  # the prefab draws the car model and its wheels
    kids += _common(0.9, 0.55, 0.6, rows, (-0.4, 0.3), [1.6, -0.4, 0.4], seated_h=0.7, seat_floor=0.2,
                    arrow_h=0.55, arrow_size=0.7)
    kids.append(_chase_mount([0, 1.2, 0]))
    kids.append(_lights())
    # Seated figures are smaller in the car.
    return node(name, prefab="vehicles/passenger_car", tag="Player", active=False, pos=pos,
                components=_handler(False), children=kids)


def _airplane(city):
    city.clips["city/airplane_takeoff"] = {
        "length": 12, "loop": False,
        "tracks": [{"path": "Plane", "property": "position", "keys": [
            {"time": 0, "value": [0, 3, 0]}, {"time": 6, "value": [0, 3, 160]}, {"time": 12, "value": [0, 90, 420]}]},
            {"path": "Plane", "property": "rotation", "keys": [
                {"time": 0, "value": [0, 0, 0]}, {"time": 6, "value": [0, 0, 0]}, {"time": 8, "value": [-12, 0, 0]}]}]}
    plane = node("Plane", pos=[0, 3, 0], children=[
        visual("Fuselage", "capsule", mat("airplane"), [0, 0, 0], [4, 14, 4], rot=[90, 0, 0]),
        visual("Wings", "box", mat("airplane"), [0, 0, 1], [30, 0.5, 4]),
        visual("Tail", "box", mat("airplane"), [0, 3, -12], [0.5, 5, 3])])
    airplane = node("Airplane", pos=[200, 0, 215], active=False, components=[
        {"type": "Animator", "states": [{"name": "takeoff", "clip": "city/airplane_takeoff"}]}], children=[plane])
    stand = node("AirplaneStand", components=[{"type": "ActiveAirplaneAnim", "airplane": "/World/Airport/Airplane"}])
    city.add("Airport", [stand, airplane])


def build(city):
    """The vehicles root (its own top-level node) and the airplane prop."""
    _airplane(city)
    # Kept in the depot until a level places them.
    return node("Vehicles", children=[
        _bus("Bus", [240, L.BUS_Y, 40], True),
        _bus("Bus2", [240, L.BUS_Y, 80], False),
        _car("Car", [180, L.CAR_Y, 80]),
    ])
