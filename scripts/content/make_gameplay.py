#!/usr/bin/env python3
"""Writes the world of the "Gameplay" scene: the city (ground, roads, sidewalks, districts,
pedestrians), the driveable vehicles, the on-foot character and the fifteen levels' data, with
the materials and animation clips they name, and the traffic's lane graph (content/lanes.py). Standard library only; the same output on every run.

    python3 scripts/content/make_gameplay.py           rewrite the files
    python3 scripts/content/make_gameplay.py --check   compare them with a fresh generation and
                                                       check the levels' routes; exit 1 on a fault
                                                       (scripts/generated_files.py)

Each generated top-level node of "Gameplay" ("World", "Vehicles", "Characters", "Levels") is a
prefab of its own, assets/prefabs/city/<name>.prefab.json. assets/scenes/Gameplay.scene.json
holds the HUD canvas and the other hand-made nodes, and uses those prefabs by name; it is
edited by hand and never written here. Its switchboard names generated nodes (the cars, the
character, the bus's exit point): --check says when those lists are out of date."""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import generated_files  # noqa: E402
from content import buildings, check, edge, lanes, levels, materials, pedestrians, roads, vehicles  # noqa: E402
from content.city import City  # noqa: E402
from content.scene import node, write_json, write_node  # noqa: E402
from content import look  # noqa: E402  (the merged city models)

ROOT = generated_files.ROOT
SCENE = os.path.join("assets", "scenes", "Gameplay.scene.json")
GENERATED = ["World", "Vehicles", "Characters", "Levels"]
PREFABS = {name: "city/" + name.lower() for name in GENERATED}
# The switchboard's fields that name generated nodes, as they must read.
SWITCHBOARD = {"currentCars": list(vehicles.PATHS), "currentCharacters": [levels.CHARACTER],
               "carPoint": vehicles.PATHS[vehicles.BUS] + "/ExitPoint"}


def generate():
    """Every generated file as {relative path: text}, the city, the levels' plans and the
    generated top-level nodes."""
    city = City()
    roads.build(city)
    edge.build(city)
    buildings.build(city)
    models = look.build(city)
    vehicle_root = vehicles.build(city)
    level_root, plans = levels.build(city)
    pedestrians.build(city)
    lanes.build(city, plans)
    tops = {
        "World": node("World", children=[node(g, children=nodes) for g, nodes in city.groups]),
        "Vehicles": vehicle_root,
        "Characters": node("Characters", children=[
            node("Driver", prefab="characters/driver", active=False, pos=[-12, 0.2, 7.5])]),
        "Levels": level_root,
    }
    files = {}
    for name in GENERATED:
        files[os.path.join("assets", "prefabs", PREFABS[name] + ".prefab.json")] = write_node(tops[name], 0) + "\n"
    for key in sorted(materials.PALETTE):
        files[os.path.join("assets", "materials", "city", key + ".material.json")] = write_json(
            {"color": materials.PALETTE[key]})
    city.lanes = lanes.graph()
    files[lanes.LANES_FILE] = write_lanes(city.lanes)
    for clip in sorted(city.clips):
        files[os.path.join("assets", "anim", clip + ".clip.json")] = write_json(city.clips[clip])
    for model in sorted(models):
        files[os.path.join("assets", "models", model)] = models[model]
    return files, city, plans, [tops[n] for n in GENERATED]


def write_lanes(graph):
    """The lane graph, one lane, junction, crossing or light a line."""
    def one(v):
        return json.dumps(v, separators=(",", ":"))
    parts = []
    for key in ("lanes", "junctions", "crossings", "lights"):
        parts.append('"%s": [\n%s\n]' % (key, ",\n".join(one(v) for v in graph[key])))
    return "{\n" + ",\n".join(parts) + "\n}\n"


def count_nodes(n):
    return 1 + sum(count_nodes(c) for c in n.get("children", []))


def stale_files(files):
    """Files left in the generated folders that the generator no longer writes."""
    out = []
    for folder, what in ((os.path.join("assets", "materials", "city"), "not in the palette any more"),
                         (os.path.join("assets", "models", look.MODEL_DIR), "not a city tile any more")):
        names = sorted(os.listdir(os.path.join(ROOT, folder))) if os.path.isdir(os.path.join(ROOT, folder)) else []
        out += ["%s: %s" % (os.path.join(folder, f), what) for f in names if os.path.join(folder, f) not in files]
    return out


def main(argv):
    files, city, plans, tops = generate()
    with open(os.path.join(ROOT, SCENE), encoding="utf-8") as f:
        scene = json.load(f)
    errors = check.check_plans(city, plans) + check.check_triggers(tops, plans) + check.check_names(tops)
    errors += check.check_lanes(city, city.lanes, [p.bay for p in plans if p.bay])
    errors += ["%s: %s" % (SCENE, e) for e in check.check_scene(scene, PREFABS, SWITCHBOARD)]
    if argv == ["--check"]:
        errors += stale_files(files)

    def write(out):
        for path, text in files.items():
            full = os.path.join(out, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            binary = isinstance(text, bytes)
            with open(full, "wb" if binary else "w", **({} if binary else {"encoding": "utf-8"})) as f:
                f.write(text)
        print("make_gameplay: wrote %d files; %d generated nodes; %d merged city triangles" %
              (len(files), sum(count_nodes(t) for t in tops), city.triangles))

    return generated_files.main(write, ROOT, argv, errors)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
