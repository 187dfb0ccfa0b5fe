#!/usr/bin/env python3
"""Writes the people to assets/models/ (docs/art.md holds the look): a 1.75 m figure skinned to
a skeleton of eleven joints (hips, spine, head, legs, knees, arms, elbows), in three forms:

  person.glb and person_<outfit>_walk.glb   with a looping one-second walk (the first
                                            animation, which the renderer plays)
  person_<outfit>_still.glb                 standing (the rest pose)
  person_<outfit>_sit.glb                   seated: hips 0.53 m up, thighs level, shins down,
                                            hands on the knees; the seat's top is 0.45 m up

The origin is on the ground between the feet (seated: under the hips); the figure faces +z.
Each body part follows one joint fully, so limbs swing about hips, knees, shoulders and elbows.

    python3 scripts/models/make_person.py [--check | OUTPUT_DIR]   (scripts/generated_files.py)
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import generated_files  # noqa: E402
from gltf import Mesh, Writer, axis_rotation, translation_inverse  # noqa: E402
import palette as P  # noqa: E402

OUT = os.path.join(generated_files.ROOT, "assets", "models")

# Joints: name, parent, bind position in the model. Left is -x.
JOINTS = [("Hips", None, (0, 0.95, 0)), ("Spine", 0, (0, 1.1, 0)), ("Head", 1, (0, 1.5, 0)),
          ("LeftLeg", 0, (-0.1, 0.92, 0)), ("RightLeg", 0, (0.1, 0.92, 0)),
          ("LeftArm", 1, (-0.23, 1.42, 0)), ("RightArm", 1, (0.23, 1.42, 0)),
          ("LeftKnee", 3, (-0.1, 0.5, 0)), ("RightKnee", 4, (0.1, 0.5, 0)),
          ("LeftElbow", 5, (-0.25, 1.15, 0)), ("RightElbow", 6, (0.25, 1.15, 0))]
HIPS, SPINE, HEAD, LEG, ARM, KNEE, ELBOW = 0, 1, 2, (3, 4), (5, 6), (7, 8), (9, 10)

# The people of the streets: file name, shirt, trousers, hair.
OUTFITS = [
    ("person_blue", (0.2, 0.45, 0.8, 1), (0.18, 0.18, 0.22, 1), (0.2, 0.13, 0.08, 1)),
    ("person_red", (0.78, 0.2, 0.16, 1), (0.25, 0.27, 0.4, 1), (0.1, 0.08, 0.06, 1)),
    ("person_green", (0.28, 0.58, 0.3, 1), (0.42, 0.36, 0.28, 1), (0.62, 0.45, 0.2, 1)),
    ("person_grey", (0.6, 0.6, 0.62, 1), (0.15, 0.15, 0.17, 1), (0.35, 0.33, 0.3, 1)),
    ("person_driver", (0.16, 0.32, 0.62, 1), (0.12, 0.14, 0.2, 1), (0.12, 0.1, 0.08, 1)),
]


def body(w, shirt_rgba, trousers_rgba, hair_rgba):
    shirt = Mesh(w.material("Shirt", shirt_rgba), skinned=True)
    trousers = Mesh(w.material("Trousers", trousers_rgba), skinned=True)
    skin = Mesh(w.material("Skin", P.SKIN), skinned=True)
    shoes = trousers  # in the trousers' colour: a fifth material would be a draw more per person
    hair = Mesh(w.material("Hair", hair_rgba), skinned=True)
    shirt.tapered_box((0, 1.0, 0), (0.32, 0.19), (0.42, 0.22), 0.46, joint=SPINE)   # torso, shoulders wider
    skin.box((0, 1.49, 0), (0.09, 0.08, 0.09), joint=HEAD)                          # neck
    skin.ellipsoid((0, 1.63, 0.01), (0.1, 0.12, 0.11), joint=HEAD)
    hair.ellipsoid((0, 1.67, -0.015), (0.106, 0.095, 0.118), rings=3, joint=HEAD)
    trousers.box((0, 0.95, 0), (0.33, 0.14, 0.2), joint=HIPS)
    for side, sgn in enumerate((-1, 1)):
        x = sgn * 0.1
        trousers.tapered_box((x, 0.5, 0), (0.13, 0.15), (0.16, 0.18), 0.44, joint=LEG[side])   # thigh
        trousers.tapered_box((x, 0.08, 0), (0.1, 0.11), (0.13, 0.14), 0.43, joint=KNEE[side])  # shin
        shoes.box((x, 0.04, 0.04), (0.11, 0.08, 0.25), joint=KNEE[side])
        ax = sgn * 0.25
        shirt.tapered_box((ax, 1.15, 0), (0.09, 0.09), (0.11, 0.12), 0.29, joint=ARM[side],
                          shift=(-sgn * 0.02, 0))                                               # upper arm
        skin.tapered_box((ax, 0.9, 0), (0.065, 0.065), (0.08, 0.08), 0.26, joint=ELBOW[side])    # forearm
        skin.ellipsoid((ax, 0.86, 0.0), (0.04, 0.055, 0.045), rings=3, sides=6, joint=ELBOW[side])
    return [shirt, trousers, skin, hair]


def walk_channels(nodes):
    x = (1, 0, 0)
    times = [i / 8 for i in range(9)]
    out = []
    for side in (0, 1):
        phase = [2 * math.pi * (t + 0.5 * side) for t in times]
        # Negative turns about x swing a limb forward.
        out.append((nodes[LEG[side]], "rotation", times, [axis_rotation(x, -26 * math.cos(p)) for p in phase]))
        out.append((nodes[KNEE[side]], "rotation", times,
                    [axis_rotation(x, 6 + 42 * max(0.0, -math.sin(p))) for p in phase]))
        out.append((nodes[ARM[side]], "rotation", times, [axis_rotation(x, 22 * math.cos(p)) for p in phase]))
        out.append((nodes[ELBOW[side]], "rotation", times,
                    [axis_rotation(x, -18 - 12 * max(0.0, -math.cos(p))) for p in phase]))
    out.append((nodes[HIPS], "translation", times,
                [(0, 0.95 + 0.025 * abs(math.sin(2 * math.pi * t)), 0) for t in times]))
    return out


# The seated pose: joint -> rotation about x in degrees; the hips come down to the seat.
SIT = {LEG[0]: -90, LEG[1]: -90, KNEE[0]: 90, KNEE[1]: 90, ARM[0]: -25, ARM[1]: -25, ELBOW[0]: -45, ELBOW[1]: -45}
SIT_HIPS = 0.53


def person(out, file_name="person", shirt_rgba=(0.2, 0.45, 0.8, 1), trousers_rgba=(0.18, 0.18, 0.22, 1),
           hair_rgba=(0.2, 0.13, 0.08, 1), pose="walk"):
    w = Writer()
    mesh = w.mesh("Person", body(w, shirt_rgba, trousers_rgba, hair_rgba))
    root = w.node("Person")
    nodes = []
    for i, (name, parent, at) in enumerate(JOINTS):
        base = JOINTS[parent][2] if parent is not None else (0, 0, 0)
        local = tuple(round(a - b, 6) for a, b in zip(at, base))
        rotation = None
        if pose == "sit":
            if i == HIPS:
                local = (0, SIT_HIPS, 0)
            if i in SIT:
                rotation = axis_rotation((1, 0, 0), SIT[i])
        nodes.append(w.node(name, parent=nodes[parent] if parent is not None else root, translation=local,
                            rotation=rotation))
    w.node("Body", parent=root, mesh=mesh, skin=w.skin(nodes, [translation_inverse(j[2]) for j in JOINTS]))
    if pose == "walk":
        w.animation("Walk", walk_channels(nodes))
    w.write(os.path.join(out, file_name + ".glb"))


def write(out):
    os.makedirs(out, exist_ok=True)
    person(out)
    for outfit, shirt_rgba, trousers_rgba, hair_rgba in OUTFITS:
        person(out, outfit + "_walk", shirt_rgba, trousers_rgba, hair_rgba)
        person(out, outfit + "_still", shirt_rgba, trousers_rgba, hair_rgba, pose="still")
        person(out, outfit + "_sit", shirt_rgba, trousers_rgba, hair_rgba, pose="sit")


if __name__ == "__main__":
    sys.exit(generated_files.main(write, OUT))
