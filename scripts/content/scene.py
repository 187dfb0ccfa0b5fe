"""Scene-data building blocks shared by the content modules: nodes, primitives, triggers,
materials and clips, and the compact JSON writer the generated files use.

Everything here is deterministic: numbers are rounded to millimetres and written the same way
on every run, so the committed files can be compared with a fresh generation byte for byte."""

import json
import math


def num(v):
    """A number rounded to 3 decimals, written as an integer when it is one."""
    r = round(float(v), 3)
    if r == 0:
        return 0
    return int(r) if r == int(r) else r


def vec(v):
    return [num(x) for x in v]


def node(name, pos=None, rot=None, scale=None, tag=None, active=None, components=None,
         children=None, prefab=None):
    """A scene NODE entry with its keys in the order scene files use."""
    n = {"name": name}
    if prefab is not None:
        n["prefab"] = prefab
    if tag is not None:
        n["tag"] = tag
    if active is not None:
        n["active"] = active
    if pos is not None:
        n["position"] = vec(pos)
    if rot is not None and any(num(r) != 0 for r in rot):
        n["rotation"] = vec(rot)
    if scale is not None:
        n["scale"] = vec(scale)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def yaw(deg):
    return [0, deg, 0]


def mesh(kind, material):
    return {"type": "MeshRenderer", "mesh": kind, "material": material}


def box_size_to_scale(kind, size):
    """The node scale that makes primitive `kind` span `size` metres (x, y, z)."""
    sx, sy, sz = size
    if kind == "plane":  # 10 x 10 in x and z
        return [sx / 10.0, 1, sz / 10.0]
    if kind == "cylinder":  # radius 0.5, height 2 along y
        return [sx, sy / 2.0, sz]
    return [sx, sy, sz]  # box, sphere (diameter 1), capsule


def visual(name, kind, material, pos, size, rot=None, active=None):
    """A drawn primitive with no collider."""
    return node(name, pos=pos, rot=rot, scale=box_size_to_scale(kind, size), active=active,
                components=[mesh(kind, material)])


def solid(name, material, pos, size, rot=None, walkable=False, area=None, kind="box"):
    """A static box collider drawn as a box; `walkable` marks its top for navigation."""
    comps = [{"type": "BoxCollider", "size": [1, 1, 1]}, mesh(kind, material)]
    if walkable:
        surface = {"type": "NavMeshSurface", "size": [1, 1, 1]}
        if area is not None:
            surface["area"] = area
        comps.append(surface)
    return node(name, pos=pos, rot=rot, scale=size, components=comps)


def trigger(name, tag, pos, size, rot=None, active=None, extra=None, children=None):
    """A trigger volume of `size` metres (the node is not scaled, so its children are not)."""
    comps = [{"type": "BoxCollider", "isTrigger": True, "size": vec(size)}]
    comps += extra or []
    return node(name, pos=pos, rot=rot, tag=tag, active=active, components=comps, children=children)


def look_rotation(frm, to):
    """Euler degrees (pitch, yaw, 0) of a node at `frm` whose forward (+z) looks at `to`."""
    dx, dy, dz = (to[i] - frm[i] for i in range(3))
    yaw_deg = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return [pitch, yaw_deg, 0]


def rotate_y(local, yaw_deg):
    """`local` (x, y, z) turned by `yaw_deg` about the up axis, as a node's rotation does."""
    a = math.radians(yaw_deg)
    x, y, z = local
    return [x * math.cos(a) + z * math.sin(a), y, -x * math.sin(a) + z * math.cos(a)]


def offset(origin, yaw_deg, local):
    """The world point at `local` from a pose at `origin` facing `yaw_deg`."""
    d = rotate_y(local, yaw_deg)
    return [origin[0] + d[0], origin[1] + d[1], origin[2] + d[2]]


# ---- writing ----------------------------------------------------------------------------------

def _leaf(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def write_node(n, indent):
    """One node per line; its children follow, one more level in."""
    pad = " " * indent
    head = {k: v for k, v in n.items() if k != "children"}
    text = _leaf(head)
    if "children" not in n:
        return pad + text
    inner = ",\n".join(write_node(c, indent + 2) for c in n["children"])
    return pad + text[:-1] + ', "children": [\n' + inner + "\n" + pad + "]}"


def write_json(value):
    """Small files (materials, clips): keys on lines, short arrays inline."""
    return json.dumps(value, indent=1, separators=(",", ": ")) + "\n"
