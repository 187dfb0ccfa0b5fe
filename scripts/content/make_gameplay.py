#!/usr/bin/env python3
"""Writes the world of the "Gameplay" scene: the city (ground, roads, sidewalks, districts), the
driveable vehicles, the on-foot character and the fifteen levels' data, with the materials and
animation clips they name. Standard library only; the same output on every run.

    python3 scripts/content/make_gameplay.py           rewrite the files
    python3 scripts/content/make_gameplay.py --check   compare them with a fresh generation and
                                                       check the levels' routes; exit 1 on a fault

Only the generated top-level nodes of assets/scenes/Gameplay.scene.json ("World", "Vehicles",
"Characters", "Levels") are rewritten, and the switchboard's lists of cars and characters; the
HUD canvas and every other hand-made node keep their text as it is.

Optional content modules (OPTIONAL_MODULES) are picked up when their file exists in this
package: each has build(city) and adds its node groups under /World."""

import importlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.dirname(HERE))

from content import buildings, check, edge, levels, materials, roads, vehicles  # noqa: E402
from content.city import City  # noqa: E402
from content.scene import node, write_json, write_node  # noqa: E402

OPTIONAL_MODULES = ["pedestrians"]
SCENE = os.path.join("assets", "scenes", "Gameplay.scene.json")
GENERATED = ["World", "Vehicles", "Characters", "Levels"]
DRIVER_PREFAB = os.path.join("assets", "prefabs", "characters", "driver.prefab.json")


def _split_nodes(text):
    """The top-level node entries of a scene file as (name, original text)."""
    start = text.index("[", text.index('"nodes"')) + 1
    dec = json.JSONDecoder()
    out, pos = [], start
    while True:
        while text[pos] in " \t\r\n,":
            pos += 1
        if text[pos] == "]":
            return out
        obj, end = dec.raw_decode(text, pos)
        out.append((obj["name"], text[pos:end], obj))
        pos = end


def _optional(city):
    for name in OPTIONAL_MODULES:
        if os.path.exists(os.path.join(HERE, name + ".py")):
            importlib.import_module("content." + name).build(city)


def generate():
    """Every generated file as {relative path: text}, and the levels' plans."""
    city = City()
    roads.build(city)
    edge.build(city)
    buildings.build(city)
    vehicle_root = vehicles.build(city)
    level_root, plans = levels.build(city)
    _optional(city)
    world = node("World", children=[node(g, children=nodes) for g, nodes in city.groups])
    generated = {"World": world, "Vehicles": vehicle_root, "Levels": level_root}
    characters = []
    if os.path.exists(os.path.join(ROOT, DRIVER_PREFAB)):
        characters = [levels.CHARACTER]
        generated["Characters"] = node("Characters", children=[
            node("Driver", prefab="characters/driver", active=False, pos=[-12, 0.2, 7.5])])

    with open(os.path.join(ROOT, SCENE), encoding="utf-8") as f:
        old = f.read()
    pieces = []
    seen = set()
    for name, text, obj in _split_nodes(old):
        if name in GENERATED:
            if name in generated:
                pieces.append(write_node(generated[name], 4))
                seen.add(name)
            continue
        if name == "Switchboard":
            for c in obj["components"]:
                if c["type"] == "SwitchState":
                    c["currentCars"] = list(vehicles.PATHS)
                    c["currentCharacters"] = characters
                    c["carPoint"] = vehicles.PATHS[vehicles.BUS] + "/ExitPoint"
            pieces.append(write_node(obj, 4))
            continue
        pieces.append("    " + text)
    for name in GENERATED:
        if name in generated and name not in seen:
            pieces.append(write_node(generated[name], 4))
    files = {SCENE: '{\n  "nodes": [\n' + ",\n".join(pieces) + "\n  ]\n}\n"}
    for key in sorted(materials.PALETTE):
        files[os.path.join("assets", "materials", "city", key + ".material.json")] = write_json(
            {"color": materials.PALETTE[key]})
    for clip in sorted(city.clips):
        files[os.path.join("assets", "anim", clip + ".clip.json")] = write_json(city.clips[clip])
    return files, city, plans, [generated[n] for n in GENERATED if n in generated]


def count_nodes(n):
    return 1 + sum(count_nodes(c) for c in n.get("children", []))


def main(argv):
    check_only = "--check" in argv
    files, city, plans, tops = generate()
    errors = check.check_plans(city, plans) + check.check_triggers(tops, plans) + check.check_names(tops)
    if check_only:
        for path, text in sorted(files.items()):
            full = os.path.join(ROOT, path)
            current = open(full, encoding="utf-8").read() if os.path.exists(full) else None
            if current != text:
                errors.append("%s: differs from what make_gameplay.py writes (run it and commit the result)" % path)
        mat_dir = os.path.join(ROOT, "assets", "materials", "city")
        for f in sorted(os.listdir(mat_dir)) if os.path.isdir(mat_dir) else []:
            if os.path.join("assets", "materials", "city", f) not in files:
                errors.append("assets/materials/city/%s: not in the palette any more" % f)
    else:
        for path, text in files.items():
            full = os.path.join(ROOT, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        print("wrote %d files; %d generated nodes" % (len(files), sum(count_nodes(t) for t in tops)))
    for e in errors:
        print("make_gameplay: " + e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
