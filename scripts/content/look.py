"""The city's merged look: facades and roofs (facades.py), street paint, kerbs and drains
(roads_paint.py) and the land to the horizon (horizon.py), written as the models
models/city/<tile> and placed under /World/Look, one node per tile at the tile's centre."""

from . import citymesh, facades, horizon, roads_paint
from .scene import node

MODEL_DIR = "city"


def build(city):
    """Adds /World/Look and returns {model file name (below assets/models): .glb bytes}."""
    tiles = citymesh.Tiles("tile")
    facades.build(city, tiles)
    roads_paint.build(city, tiles)
    land = [citymesh.Geo() for _ in range(horizon.SECTORS)]
    horizon.build(land)
    models = tiles.models() + [("horizon%d" % i, citymesh.centroid(g), g) for i, g in enumerate(land) if g.tri_count()]
    files, nodes = {}, []
    for name, (cx, cz), geo in models:
        files["%s/%s.glb" % (MODEL_DIR, name)] = citymesh.glb(geo, (cx, cz))
        nodes.append(node(name, pos=[cx, 0, cz], components=[
            {"type": "MeshRenderer", "mesh": "models/%s/%s" % (MODEL_DIR, name)}]))
    city.add("Look", nodes)
    city.triangles = sum(geo.tri_count() for _, _, geo in models)
    return files
