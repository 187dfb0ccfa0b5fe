#!/usr/bin/env python3
"""Writes assets/models/person.glb: a 1.8 m person, skinned to a skeleton of seven joints
(hips, spine, head, legs, arms) with a looping one-second walk; and the street outfits
(OUTFITS), each as person_<outfit>_walk.glb with the walk and person_<outfit>_still.glb without.

The origin is between the feet; the person faces +z. Each body part follows one joint fully,
so the walk swings legs and arms about the hips and shoulders.

    python3 scripts/models/make_person.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import generated_files  # noqa: E402
from gltf import Mesh, Writer, axis_rotation, translation_inverse  # noqa: E402

OUT = os.path.join(generated_files.ROOT, "assets", "models")

# Joints: name, parent, bind position in the model.
JOINTS = [("Hips", None, (0, 0.95, 0)), ("Spine", 0, (0, 1.1, 0)), ("Head", 1, (0, 1.55, 0)),
          ("LeftLeg", 0, (-0.11, 0.92, 0)), ("RightLeg", 0, (0.11, 0.92, 0)),
          ("LeftArm", 1, (-0.27, 1.45, 0)), ("RightArm", 1, (0.27, 1.45, 0))]


# The people of the streets: file name, shirt, trousers, hair. Each comes walking and still
# (the rest pose), so a figure that stops can show the still one.
OUTFITS = [
    ("person_blue", (0.2, 0.45, 0.8, 1), (0.18, 0.18, 0.22, 1), (0.2, 0.13, 0.08, 1)),
    ("person_red", (0.78, 0.2, 0.16, 1), (0.25, 0.27, 0.4, 1), (0.1, 0.08, 0.06, 1)),
    ("person_green", (0.28, 0.58, 0.3, 1), (0.42, 0.36, 0.28, 1), (0.62, 0.45, 0.2, 1)),
    ("person_grey", (0.6, 0.6, 0.62, 1), (0.15, 0.15, 0.17, 1), (0.35, 0.33, 0.3, 1)),
    ("person_driver", (0.16, 0.32, 0.62, 1), (0.12, 0.14, 0.2, 1), (0.12, 0.1, 0.08, 1)),
]


def person(out, file_name="person", shirt_rgba=(0.2, 0.45, 0.8, 1), trousers_rgba=(0.18, 0.18, 0.22, 1),
           hair_rgba=None, walk=True):
    w = Writer()
    shirt = w.material("Shirt", shirt_rgba)
    trousers = w.material("Trousers", trousers_rgba)
    skin = w.material("Skin", (0.93, 0.76, 0.62, 1))

    top = Mesh(shirt, skinned=True)
    top.box((0, 1.22, 0), (0.46, 0.56, 0.26), joint=1)     # torso
    top.box((-0.31, 1.18, 0), (0.12, 0.52, 0.14), joint=5)  # arms
    top.box((0.31, 1.18, 0), (0.12, 0.52, 0.14), joint=6)
    legs = Mesh(trousers, skinned=True)
    legs.box((0, 0.95, 0), (0.42, 0.16, 0.24), joint=0)     # hips
    legs.box((-0.11, 0.46, 0), (0.16, 0.9, 0.2), joint=3)
    legs.box((0.11, 0.46, 0), (0.16, 0.9, 0.2), joint=4)
    head = Mesh(skin, skinned=True)
    head.box((0, 1.66, 0.01), (0.24, 0.26, 0.24), joint=2)
    head.box((-0.31, 0.88, 0), (0.1, 0.1, 0.1), joint=5)   # hands
    head.box((0.31, 0.88, 0), (0.1, 0.1, 0.1), joint=6)
    parts = [top, legs, head]
    if hair_rgba:
        hair = Mesh(w.material("Hair", hair_rgba), skinned=True)
        hair.box((0, 1.8, -0.01), (0.26, 0.06, 0.26), joint=2)
        hair.box((0, 1.7, -0.12), (0.26, 0.2, 0.04), joint=2)
        parts.append(hair)
    mesh = w.mesh("Person", parts)

    root = w.node("Person")
    nodes = []
    for name, parent, at in JOINTS:
        base = JOINTS[parent][2] if parent is not None else (0, 0, 0)
        local = tuple(a - b for a, b in zip(at, base))
        nodes.append(w.node(name, parent=nodes[parent] if parent is not None else root, translation=local))
    w.node("Body", parent=root, mesh=mesh, skin=w.skin(nodes, [translation_inverse(j[2]) for j in JOINTS]))

    if walk:
        times = [0.0, 0.25, 0.5, 0.75, 1.0]
        swing = [0, 28, 0, -28, 0]
        x = (1, 0, 0)
        w.animation("Walk", [
            (nodes[3], "rotation", times, [axis_rotation(x, a) for a in swing]),
            (nodes[4], "rotation", times, [axis_rotation(x, -a) for a in swing]),
            (nodes[5], "rotation", times, [axis_rotation(x, -a * 0.8) for a in swing]),
            (nodes[6], "rotation", times, [axis_rotation(x, a * 0.8) for a in swing]),
            (nodes[0], "translation", times, [(0, 0.95 + (0.03 if a == 0 else 0), 0) for a in swing]),
        ])
    w.write(os.path.join(out, file_name + ".glb"))


def write(out):
    os.makedirs(out, exist_ok=True)
    person(out)
    for outfit, shirt_rgba, trousers_rgba, hair_rgba in OUTFITS:
        person(out, outfit + "_walk", shirt_rgba, trousers_rgba, hair_rgba)
        person(out, outfit + "_still", shirt_rgba, trousers_rgba, hair_rgba, walk=False)


if __name__ == "__main__":
    sys.exit(generated_files.main(write, OUT))
