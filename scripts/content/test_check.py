"""The route checks catch what would strand the autopilot: a leg over the grass, a leg into a
building, a bay entered short or sideways, an end volume lying on an earlier leg; and the
scene checks catch a hand-made Gameplay file that lost hold of the generated nodes."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from content import check  # noqa: E402
from content.city import City  # noqa: E402
from content.levels import Plan  # noqa: E402


def _city():
    """An L of road: east along z = 0 from x = 0 to 100, then north along x = 100 to z = 100."""
    c = City()
    c.drivable += [("EW", -6, -6, 106, 6), ("NS", 94, -6, 106, 106)]
    return c


def _plan(legs, bay=None, end_rect=None):
    p = Plan(99)
    p.legs = legs
    p.bay = bay
    p.end_rect = end_rect
    return p


class RouteChecks(unittest.TestCase):
    def test_cases(self):
        corner = [("drive", (0, 0), (100, 0)), ("drive", (100, 0), (100, 100))]
        cases = [
            ("along the roads", corner, None, None, []),
            ("cutting the corner", [("drive", (0, 0), (100, 100))], None, None, ["leaves the road"]),
            ("too close to the edge", [("drive", (0, 5), (90, 5))], None, None, ["leaves the road"]),
            ("a bay entered straight", corner, ("D", (100, 100), 0, 15.6, 3.75), None, []),
            ("a bay entered short", [("drive", (0, 0), (100, 0)), ("drive", (100, 0), (100, 20))],
             ("D", (100, 20), 0, 15.6, 3.75), None, ["a leg of 20.0 m"]),
            ("a bay entered sideways", corner, ("D", (100, 100), 90, 15.6, 3.75), None, ["faces 90"]),
            ("a leg not ending at the bay", corner, ("D", (100, 90), 0, 15.6, 3.75), None, ["not at bay D"]),
            ("the end on an earlier leg", corner, None, (40, -4, 52, 4), ["passes through the end volume"]),
            ("the end off the earlier legs", corner, None, (94, 92, 106, 100), []),
        ]
        for name, legs, bay, end_rect, expected in cases:
            with self.subTest(name):
                errors = check.check_plans(_city(), [_plan(legs, bay, end_rect)])
                self.assertEqual(len(errors), len(expected), errors)
                for e, want in zip(errors, expected):
                    self.assertIn(want, e)

    def test_a_stop_passed_before_its_turn(self):
        corner = [("drive", (0, 0), (100, 0)), ("drive", (100, 0), (100, 100))]
        cases = [("met in its turn", ("Stop", (94, 40, 106, 46), 1), []),
                 ("on the leg before", ("Stop", (30, -6, 36, 6), 1), ["passes through Stop before its turn"])]
        for name, side, expected in cases:
            with self.subTest(name):
                p = _plan(corner)
                p.side_volumes = [side]
                errors = check.check_plans(_city(), [p])
                self.assertEqual(len(errors), len(expected), errors)
                for e, want in zip(errors, expected):
                    self.assertIn(want, e)

    def test_vehicles_start_facing_their_first_leg(self):
        corner = [("drive", (0, 0), (100, 0)), ("drive", (100, 0), (100, 100))]
        for name, facing, expected in [("along", [("the start pose", 90, 0), ("the car", 0, 1)], 0),
                                       ("backwards", [("the start pose", 270, 0)], 1),
                                       ("across", [("the car", 90, 1)], 1)]:
            with self.subTest(name):
                p = _plan(corner)
                p.facing = facing
                self.assertEqual(len(check.check_plans(_city(), [p])), expected)

    def test_buildings_on_the_way(self):
        c = _city()
        c.obstacle("Kiosk", 50, 1, 2, 2)
        errors = check.check_plans(c, [_plan([("drive", (0, 0), (100, 0)), ("walk", (50, -10), (50, 10))])])
        self.assertEqual(len(errors), 2, errors)
        self.assertIn("drive leg (0, 0) -> (100, 0) runs into Kiosk", errors[0])
        self.assertIn("walk leg", errors[1])

    def test_lanes(self):
        """A loop on the L of road: east, north, and back west then south, 3 m right of centre."""
        def lane(points, nxt, junction=-1, light=-1, crossings=()):
            return {"points": points, "next": nxt, "junction": junction, "light": light, "phase": 0,
                    "crossings": list(crossings)}

        def graph(**change):
            lanes = [lane([[0, -3], [97, -3]], [1]), lane([[97, -3], [97, 100], [103, 100]], [2]),
                     lane([[103, 100], [103, 3], [0, 3], [0, -3]], [0], crossings=[[0, 140, 143]])]
            for i, edit in change.get("lanes", {}).items():
                lanes[i].update(edit)
            return {"lanes": lanes, "junctions": [{"centre": [100, 0], "light": change.get("light", -1)}],
                    "crossings": [{"from": [41, -6], "to": [41, 6]}] + change.get("crossings", [])}

        c = _city()
        c.obstacle("Kiosk", 30, -4, 2, 2)
        bay = ("D", (60, -3), 90, 15.6, 3.75)
        cases = [
            ("a closed loop", graph(), [], []),
            ("over the grass", graph(lanes={1: {"points": [[97, -3], [90, 100], [103, 100]]}}), [], ["leaves the road"]),
            ("into a building", graph(), [], ["runs into Kiosk"]),
            ("through a parking bay", graph(), [bay], ["runs into bay D"]),
            ("a dead end", graph(lanes={2: {"next": []}}), [], ["goes nowhere"]),
            ("a jump to another lane", graph(lanes={0: {"next": [2]}}), [], ["starts at [103, 100]"]),
            ("a crossing on no lane", graph(crossings=[{"from": [10, 94], "to": [10, 106]}]), [],
             ["crossing 1 at [10, 94] lies across no lane"]),
        ]
        for name, g, bays, expected in cases:
            with self.subTest(name):
                errors = check.check_lanes(c if name == "into a building" else _city(), g, bays)
                self.assertEqual(len(errors), len(expected), errors)
                for e, want in zip(errors, expected):
                    self.assertIn(want, e)
        # Lanes that all join up but leave one out of the loop.
        g = graph()
        g["lanes"].append(lane([[0, 3], [0, -3]], [0]))
        self.assertEqual(check.check_lanes(_city(), g, []), ["lanes [3] are not reached from lane 0"])

    def test_triggers_need_their_tag_and_script(self):
        top = [{"name": "Levels", "children": [{"name": "Level1", "children": [
            {"name": "CP1", "components": [{"type": "BoxCollider", "isTrigger": True},
                                           {"type": "CheckPointsScript"}]},
            {"name": "Stop", "tag": "Destination", "components": [{"type": "BoxCollider", "isTrigger": True}]},
            {"name": "Solid", "tag": "CarPoint", "components": [{"type": "BoxCollider"}]},
        ]}]}]
        p = _plan([])
        p.triggers = [("/Levels/Level1/CP1", None, True), ("/Levels/Level1/Stop", "PassengersPoint", False),
                      ("/Levels/Level1/Solid", "CarPoint", False), ("/Levels/Level1/Gone", None, False)]
        errors = check.check_triggers(top, [p])
        self.assertEqual(errors, ["/Levels/Level1/Stop: tagged Destination, not PassengersPoint",
                                  "/Levels/Level1/Solid: not a trigger volume",
                                  "/Levels/Level1/Gone: no such node"])

    def test_siblings_need_names_of_their_own(self):
        level = {"name": "Level14", "children": [{"name": "Waiting"}, {"name": "CP1"}, {"name": "Waiting"}]}
        cases = [("two groups under one level", [{"name": "Levels", "children": [level]}],
                  ["/Levels/Level14: two children are named Waiting"]),
                 ("the same name in two levels", [{"name": "Levels", "children": [
                     {"name": "Level1", "children": [{"name": "Waiting"}]},
                     {"name": "Level2", "children": [{"name": "Waiting"}]}]}], []),
                 ("two top-level nodes", [{"name": "World"}, {"name": "World"}], ["/: two children are named World"])]
        for name, top, expected in cases:
            with self.subTest(name):
                self.assertEqual(check.check_names(top), expected)

    def test_the_hand_made_scene_holds_the_generated_nodes(self):
        prefabs = {"World": "city/world", "Levels": "city/levels"}
        switchboard = {"currentCars": ["/Vehicles/Bus"], "carPoint": "/Vehicles/Bus/ExitPoint"}

        def scene(world=None, cars=None, switch=True):
            comps = [{"type": "SwitchState", "currentCars": cars or ["/Vehicles/Bus"],
                      "carPoint": "/Vehicles/Bus/ExitPoint"}] if switch else []
            return {"nodes": [world or {"name": "World", "prefab": "city/world"},
                              {"name": "Switchboard", "components": comps},
                              {"name": "Levels", "prefab": "city/levels"}]}

        cases = [("as the generator has them", scene(), []),
                 ("the world written out", scene(world={"name": "World", "children": []}),
                  ['/World is not a use of the generated prefab: {"name": "World", "prefab": "city/world"}']),
                 ("a car the generator no longer makes", scene(cars=["/Vehicles/Bus", "/Vehicles/Tram"]),
                  ['/Switchboard SwitchState.currentCars is ["/Vehicles/Bus", "/Vehicles/Tram"]; '
                   'the generated nodes make it ["/Vehicles/Bus"] (edit it by hand)']),
                 ("no switchboard", scene(switch=False), ["no top-level node has a SwitchState"])]
        for name, data, expected in cases:
            with self.subTest(name):
                self.assertEqual(check.check_scene(data, prefabs, switchboard), expected)


if __name__ == "__main__":
    unittest.main()
