"""The merged city look: a palette read never bleeds into the next colour, what a facade adds
stands outside its walls and faces out, kerbs go only where a sidewalk meets a road, the land
meets the bank and stays off the city, and a tile past 16-bit indices is split into parts."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from content import citymesh, facades, horizon, roads_paint  # noqa: E402
from content import layout as L  # noqa: E402
from content.city import City  # noqa: E402


def _triangles(geo):
    for part in geo.parts:
        for i in range(0, len(part.indices), 3):
            yield [part.positions[v] for v in part.indices[i:i + 3]], part.normals[part.indices[i]], \
                [part.uvs[v] for v in part.indices[i:i + 3]]


class Palette(unittest.TestCase):
    def test_every_colour_reads_its_own_strip_from_dark_to_full(self):
        for key in citymesh.KEYS:
            k = citymesh.KEYS.index(key)
            r, g, b, _ = citymesh.COLOURS[key]
            for light, shade in ((0, citymesh.AO_DARK), (1, 1.0)):
                u, _ = citymesh.uv(key, light)
                texel = u * citymesh.TEX_W
                # A bilinear read takes the two nearest texels: both inside this colour's ramp.
                self.assertGreaterEqual(texel - 0.5, k * citymesh.PALETTE_W + 1, key)
                self.assertLessEqual(texel + 0.5, (k + 1) * citymesh.PALETTE_W - 1, key)
                expect = tuple(int(round(min(c * shade, 1.0) * 255)) for c in (r, g, b))
                self.assertEqual(citymesh._texel(int(texel), 0)[:3], expect, key)

    def test_an_unknown_colour_is_refused(self):
        with self.assertRaises(ValueError):
            citymesh.uv("no_such_colour")


class Facades(unittest.TestCase):
    def test_windows_doors_and_awnings_stand_outside_the_walls_and_face_out(self):
        x0, z0, x1, z1 = 0, 0, 30, 20
        cases = [("DowntownTower0", 30, "wall_brick", None, False),   # shop fronts and windows
                 ("House", 6, "wall_white", "roof", True),             # framed windows, a gable
                 ("Hall", 14, "glass", "concrete", False)]             # floor slabs
        for name, h, wall, roof, gable in cases:
            tiles = citymesh.Tiles("t")
            facades.draw(tiles, {"name": name, "rect": (x0, z0, x1, z1), "height": h, "wall": wall, "roof": roof,
                                 "gable": gable, "bands": True})
            wall_u = citymesh.uv(wall)[0]
            added = 0
            for (pts, n, uvs) in _triangles(tiles.at(15, 10)):
                if abs(n[1]) > 0.1 or any(abs(u - wall_u) < 0.01 for u, _ in uvs) or min(p[1] for p in pts) >= h - 0.2:
                    continue   # roofs, awning tops, the walls themselves and what stands on the roof
                cx, cz = sum(p[0] for p in pts) / 3, sum(p[2] for p in pts) / 3
                inside = x0 < cx < x1 and z0 < cz < z1
                self.assertFalse(inside, "%s: a facade piece at (%.1f, %.1f) is inside the walls" % (name, cx, cz))
                # It faces away from the building's middle.
                self.assertGreater((cx - 15) * n[0] + (cz - 10) * n[2], 0, name)
                added += 1
            self.assertGreater(added, 20, name)


class Kerbs(unittest.TestCase):
    def test_a_kerb_only_where_the_sidewalk_meets_a_road(self):
        city = City()
        city.drivable.append(("EW0", -50, -6, 50, 6))
        city.walkable += [(-50, 6, 50, 9),     # beside the road: one kerb, on its south side
                          (-50, 40, 50, 43)]   # out in the grass: none
        tiles = citymesh.Tiles("t")
        roads_paint._kerbs(city, tiles)
        kerb_u = citymesh.uv("kerb")[0]
        zs = {round(p[2], 2) for geo in tiles.tiles.values() for pts, _, uvs in _triangles(geo)
              for p in pts if abs(uvs[0][0] - kerb_u) < 0.01}
        self.assertTrue(zs)
        self.assertTrue(all(5.6 <= z <= 6.4 for z in zs), zs)


class Horizon(unittest.TestCase):
    def test_the_land_meets_the_bank_and_keeps_off_the_city(self):
        self.assertEqual(horizon.height(horizon.INNER, 0), horizon.BANK_TOP)
        self.assertGreater(horizon.height(0, horizon.INNER + 300), horizon.BANK_TOP + 10)   # hills to the north
        self.assertLess(horizon.height(300, -horizon.INNER - 400), horizon.SEA_LEVEL)       # the sea to the south-east
        geos = [citymesh.Geo() for _ in range(horizon.SECTORS)]
        horizon.build(geos)
        for geo in geos:
            self.assertGreater(geo.tri_count(), 0)
            for pts, _, _ in _triangles(geo):
                self.assertTrue(any(max(abs(p[0]), abs(p[2])) >= horizon.INNER - 0.01 for p in pts))
                self.assertTrue(all(max(abs(p[0]), abs(p[2])) >= L.CITY_MAX for p in pts))


class Parts(unittest.TestCase):
    def test_a_big_tile_is_split_without_breaking_a_quad(self):
        geo = citymesh.Geo()
        quads = citymesh.MAX_PART_VERTICES // 4 + 10
        for i in range(quads):
            geo.flat(i, 0, i + 1, 1, 0, "asphalt")
        self.assertEqual(len(geo.parts), 2)
        self.assertEqual(geo.tri_count(), 2 * quads)
        for part in geo.parts:
            self.assertLessEqual(len(part.positions), citymesh.MAX_PART_VERTICES)
            self.assertLess(max(part.indices), len(part.positions))
        data = citymesh.glb(geo, (0, 0))
        self.assertEqual(data[:4], b"glTF")


if __name__ == "__main__":
    unittest.main()
