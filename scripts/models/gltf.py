"""A small glTF 2.0 binary (.glb) writer for the game's models, so they are made by script.

Meshes are lists of triangles with per-vertex position, normal and texture coordinate, and
optionally joints and weights (skinned); materials a base colour and an optional PNG texture;
nodes a tree with translation, rotation (x, y, z, w) and scale; animations linear channels.
Everything goes into one binary buffer inside the .glb. Units are metres, +y up, +z forward.
"""
import json
import math
import struct
import zlib


def png(width, height, pixel):
    """A PNG of RGBA pixels from pixel(x, y) -> (r, g, b, a), top row first."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


class Mesh:
    """Triangles of one material; box() and cylinder() add shapes."""

    def __init__(self, material, skinned=False):
        self.material = material
        self.skinned = skinned
        self.positions, self.normals, self.uvs, self.joints, self.weights, self.indices = [], [], [], [], [], []

    def quad(self, a, b, c, d, normal, uv=((0, 1), (1, 1), (1, 0), (0, 0)), joint=0):
        base = len(self.positions)
        for p, t in zip((a, b, c, d), uv):
            self.positions.append(p)
            self.normals.append(normal)
            self.uvs.append(t)
            self.joints.append((joint, 0, 0, 0))
            self.weights.append((1.0, 0.0, 0.0, 0.0))
        self.indices += [base, base + 1, base + 2, base, base + 2, base + 3]

    def box(self, centre, size, joint=0, side_uv=None):
        """An axis-aligned box; side_uv gives the texture rectangle (u0, v0, u1, v1) of its +x
        and -x faces (the others take the texture's corner)."""
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        lo = ((0.01, 0.99), (0.01, 0.99), (0.01, 0.99), (0.01, 0.99))

        def side(flip):
            if not side_uv:
                return lo
            u0, v0, u1, v1 = side_uv
            if flip:
                u0, u1 = u1, u0
            return ((u0, v1), (u1, v1), (u1, v0), (u0, v0))

        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1), lo, joint)
        self.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (0, 0, -1), lo, joint)
        self.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (1, 0, 0), side(False), joint)
        self.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (-1, 0, 0), side(True), joint)
        self.quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0), (0, 1, 0), lo, joint)
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), (0, -1, 0), lo, joint)

    def cylinder_x(self, centre, radius, width, sides=16, joint=0):
        """A cylinder along x (a wheel)."""
        cx, cy, cz = centre
        h = width / 2
        for i in range(sides):
            a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
            p0 = (math.cos(a0), math.sin(a0))
            p1 = (math.cos(a1), math.sin(a1))
            ring = lambda p, x: (x, cy + radius * p[1], cz + radius * p[0])
            n0, n1 = (0, p0[1], p0[0]), (0, p1[1], p1[0])
            base = len(self.positions)
            for p, n in ((ring(p0, cx - h), n0), (ring(p0, cx + h), n0), (ring(p1, cx + h), n1), (ring(p1, cx - h), n1)):
                self.positions.append(p)
                self.normals.append(n)
                self.uvs.append((0.5, 0.5))
                self.joints.append((joint, 0, 0, 0))
                self.weights.append((1.0, 0.0, 0.0, 0.0))
            self.indices += [base, base + 1, base + 2, base, base + 2, base + 3]
            for x, nx in ((cx + h, 1), (cx - h, -1)):
                base = len(self.positions)
                for p in ((cx, cy, cz), ring(p0, x), ring(p1, x)):
                    self.positions.append((x, p[1], p[2]))
                    self.normals.append((nx, 0, 0))
                    self.uvs.append((0.5, 0.5))
                    self.joints.append((joint, 0, 0, 0))
                    self.weights.append((1.0, 0.0, 0.0, 0.0))
                self.indices += [base, base + 2, base + 1] if nx > 0 else [base, base + 1, base + 2]


    def _vertex(self, p, n, uv=(0.5, 0.5), joint=0):
        self.positions.append(tuple(p))
        self.normals.append(tuple(n))
        self.uvs.append(uv)
        self.joints.append((joint, 0, 0, 0))
        self.weights.append((1.0, 0.0, 0.0, 0.0))

    def face(self, *corners, joint=0, uv=None):
        """A flat convex polygon wound counter-clockwise seen from outside (its normal from the
        first three corners), fanned into triangles; `uv` gives one coordinate per corner."""
        n = normal_of(corners[0], corners[1], corners[2])
        base = len(self.positions)
        for i, c in enumerate(corners):
            self._vertex(c, n, uv[i] if uv else (0.5, 0.5), joint)
        for i in range(1, len(corners) - 1):
            self.indices += [base, base + i, base + i + 1]

    def tapered_box(self, bottom_centre, bottom, top, height, joint=0, shift=(0, 0)):
        """A box whose bottom (x, z size) and top differ, standing on `bottom_centre`; the top
        may be moved by `shift` (x, z): torsos, limbs, seat backs."""
        cx, cy, cz = bottom_centre
        bx, bz, tx, tz = bottom[0] / 2, bottom[1] / 2, top[0] / 2, top[1] / 2
        y1 = cy + height
        sx, sz = cx + shift[0], cz + shift[1]
        b = [(cx - bx, cy, cz - bz), (cx + bx, cy, cz - bz), (cx + bx, cy, cz + bz), (cx - bx, cy, cz + bz)]
        t = [(sx - tx, y1, sz - tz), (sx + tx, y1, sz - tz), (sx + tx, y1, sz + tz), (sx - tx, y1, sz + tz)]
        for i in range(4):
            j = (i + 1) % 4
            self.face(b[j], b[i], t[i], t[j], joint=joint)
        self.face(t[3], t[2], t[1], t[0], joint=joint)
        self.face(b[0], b[1], b[2], b[3], joint=joint)

    def ellipsoid(self, centre, radii, rings=4, sides=8, joint=0):
        """A faceted ellipsoid (heads, hands): `rings` bands from pole to pole."""
        def at(r, s):
            lat = math.pi * r / rings - math.pi / 2
            lon = 2 * math.pi * s / sides
            return (centre[0] + radii[0] * math.cos(lat) * math.sin(lon), centre[1] + radii[1] * math.sin(lat),
                    centre[2] + radii[2] * math.cos(lat) * math.cos(lon))
        for r in range(rings):
            for s in range(sides):
                a, b, c, d = at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)
                if r == 0:
                    self.face(a, c, d, joint=joint)
                elif r == rings - 1:
                    self.face(a, b, c, joint=joint)
                else:
                    self.face(a, b, c, d, joint=joint)

    def append(self, other, transform):
        """Adds `other`'s triangles moved by `transform(point) -> point` (a rotation and a
        move; normals are turned by the same rotation)."""
        base = len(self.positions)
        origin = transform((0, 0, 0))
        for p, n, t, j, w in zip(other.positions, other.normals, other.uvs, other.joints, other.weights):
            self.positions.append(transform(p))
            tn = transform(n)
            self.normals.append(tuple(tn[i] - origin[i] for i in range(3)))
            self.uvs.append(t)
            self.joints.append(j)
            self.weights.append(w)
        self.indices += [base + i for i in other.indices]

    def triangles(self):
        return len(self.indices) // 3


def normal_of(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = sum(x * x for x in n) ** 0.5 or 1.0
    return tuple(round(x / length, 6) for x in n)


def rotate_x(degrees, move=(0, 0, 0)):
    """A transform for Mesh.append: turn about x, then move."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return lambda p: (p[0] + move[0], p[1] * c - p[2] * s + move[1], p[1] * s + p[2] * c + move[2])


class Writer:
    def __init__(self):
        self.doc = {"asset": {"version": "2.0", "generator": "scripts/models/gltf.py"}, "scene": 0,
                    "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [], "accessors": [],
                    "bufferViews": [], "buffers": [{"byteLength": 0}]}
        self.blob = bytearray()

    def _view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.blob += data
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def _accessor(self, fmt, kind, component, values, target=None, bounds=False):
        data = b"".join(struct.pack("<" + fmt, *(v if isinstance(v, (tuple, list)) else (v,))) for v in values)
        acc = {"bufferView": self._view(data, target), "componentType": component, "count": len(values), "type": kind}
        if bounds:
            acc["min"] = [min(v[i] for v in values) for i in range(3)]
            acc["max"] = [max(v[i] for v in values) for i in range(3)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def material(self, name, colour, texture_png=None):
        m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colour), "metallicFactor": 0.0,
                                                      "roughnessFactor": 0.9}}
        if texture_png:
            self.doc.setdefault("images", []).append({"bufferView": self._view(texture_png), "mimeType": "image/png"})
            self.doc.setdefault("samplers", [{"magFilter": 9729, "minFilter": 9987}])
            self.doc.setdefault("textures", []).append({"sampler": 0, "source": len(self.doc["images"]) - 1})
            m["pbrMetallicRoughness"]["baseColorTexture"] = {"index": len(self.doc["textures"]) - 1}
        self.doc["materials"].append(m)
        return len(self.doc["materials"]) - 1

    def mesh(self, name, parts):
        prims = []
        for part in parts:
            attrs = {"POSITION": self._accessor("3f", "VEC3", 5126, part.positions, 34962, True),
                     "NORMAL": self._accessor("3f", "VEC3", 5126, part.normals, 34962),
                     "TEXCOORD_0": self._accessor("2f", "VEC2", 5126, part.uvs, 34962)}
            if part.skinned:
                attrs["JOINTS_0"] = self._accessor("4H", "VEC4", 5123, part.joints, 34962)
                attrs["WEIGHTS_0"] = self._accessor("4f", "VEC4", 5126, part.weights, 34962)
            prims.append({"attributes": attrs, "indices": self._accessor("H", "SCALAR", 5123, part.indices, 34963),
                          "material": part.material})
        self.doc["meshes"].append({"name": name, "primitives": prims})
        return len(self.doc["meshes"]) - 1

    def node(self, name, parent=None, translation=None, rotation=None, mesh=None, skin=None):
        n = {"name": name}
        if translation:
            n["translation"] = list(translation)
        if rotation:
            n["rotation"] = list(rotation)
        if mesh is not None:
            n["mesh"] = mesh
        if skin is not None:
            n["skin"] = skin
        self.doc["nodes"].append(n)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def skin(self, joints, inverse_bind):
        acc = self._accessor("16f", "MAT4", 5126, inverse_bind)
        self.doc.setdefault("skins", []).append({"joints": joints, "inverseBindMatrices": acc, "skeleton": joints[0]})
        return len(self.doc["skins"]) - 1

    def animation(self, name, channels):
        """channels: (node, "rotation" | "translation", times, values)."""
        anim = {"name": name, "channels": [], "samplers": []}
        for node, path, times, values in channels:
            inp = self._accessor("f", "SCALAR", 5126, times)
            acc = self.doc["accessors"][inp]
            acc["min"], acc["max"] = [min(times)], [max(times)]
            out = self._accessor("4f" if path == "rotation" else "3f", "VEC4" if path == "rotation" else "VEC3", 5126,
                                 values)
            anim["samplers"].append({"input": inp, "output": out, "interpolation": "LINEAR"})
            anim["channels"].append({"sampler": len(anim["samplers"]) - 1, "target": {"node": node, "path": path}})
        self.doc.setdefault("animations", []).append(anim)

    def write(self, path):
        while len(self.blob) % 4:
            self.blob.append(0)
        self.doc["buffers"][0]["byteLength"] = len(self.blob)
        text = json.dumps(self.doc, separators=(",", ":")).encode()
        text += b" " * (-len(text) % 4)
        body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(self.blob), 0x004E4942) + self.blob
        with open(path, "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


def axis_rotation(axis, degrees):
    """A quaternion (x, y, z, w) turning `degrees` about a unit axis."""
    h = math.radians(degrees) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def translation_inverse(t):
    """The inverse bind matrix of a joint at `t` (column-major)."""
    return (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -t[0], -t[1], -t[2], 1)
