"""The city's palette: every material the generator names, written to
assets/materials/city/<name>.material.json as {"color": [r, g, b, a]}."""

PALETTE = {
    "grass": [0.33, 0.55, 0.27, 1],
    "asphalt": [0.22, 0.22, 0.24, 1],
    "lot": [0.3, 0.3, 0.32, 1],
    "lane_mark": [0.95, 0.95, 0.9, 1],
    "sidewalk": [0.72, 0.71, 0.68, 1],
    "path": [0.78, 0.7, 0.56, 1],
    "plaza": [0.8, 0.78, 0.72, 1],
    "wall_white": [0.92, 0.9, 0.86, 1],
    "wall_brick": [0.66, 0.36, 0.28, 1],
    "wall_blue": [0.55, 0.66, 0.8, 1],
    "wall_yellow": [0.9, 0.82, 0.55, 1],
    "roof": [0.42, 0.2, 0.17, 1],
    "wall_sand": [0.82, 0.72, 0.56, 1],
    "wall_teal": [0.42, 0.66, 0.64, 1],
    "glass": [0.45, 0.65, 0.8, 1],
    "concrete": [0.6, 0.6, 0.62, 1],
    "barrier_red": [0.78, 0.12, 0.1, 1],
    "door": [0.35, 0.22, 0.12, 1],
    "door_marker": [1, 0.8, 0.1, 1],
    "shelter": [0.2, 0.45, 0.7, 1],
    "cone": [1, 0.45, 0.05, 1],
    "tree_trunk": [0.4, 0.27, 0.15, 1],
    "tree_leaves": [0.2, 0.45, 0.18, 1],
    "bay_paint": [1, 1, 1, 1],
    "checkpoint": [1, 0.85, 0.1, 1],
    "footprint": [0.2, 0.8, 1, 1],
    "arrow": [1, 0.9, 0.1, 1],
    "bus_livery": [0.15, 0.35, 0.8, 1],
    "bus_livery2": [0.95, 0.62, 0.12, 1],
    "bus_window": [0.12, 0.16, 0.22, 1],
    "tyre": [0.08, 0.08, 0.08, 1],
    "car_red": [0.75, 0.12, 0.1, 1],
    "car_silver": [0.7, 0.72, 0.75, 1],
    "car_green": [0.15, 0.45, 0.25, 1],
    "car_white": [0.9, 0.9, 0.92, 1],
    "car_blue": [0.16, 0.3, 0.62, 1],
    "car_yellow": [0.92, 0.75, 0.15, 1],
    "light_off": [0.12, 0.12, 0.12, 1],
    "light_red": [1, 0.12, 0.08, 1],
    "light_amber": [1, 0.65, 0.05, 1],
    "light_green": [0.2, 1, 0.35, 1],
    "person_driver": [0.15, 0.2, 0.45, 1],
    "person_a": [0.8, 0.35, 0.3, 1],
    "person_b": [0.3, 0.6, 0.35, 1],
    "person_c": [0.75, 0.65, 0.3, 1],
    "person_d": [0.55, 0.35, 0.65, 1],
    "airplane": [0.95, 0.95, 0.97, 1],
    "runway": [0.18, 0.18, 0.2, 1],
}


def name(key):
    """The material name scene data uses for palette entry `key`."""
    if key not in PALETTE:
        raise KeyError("no material " + key + " in the city palette")
    return "city/" + key
