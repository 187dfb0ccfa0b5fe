"""What the content modules build into: the world's node groups and the rectangles (drivable,
walkable, obstacles) that the drivability check reads."""


class City:
    def __init__(self):
        self.groups = []       # (name, [NODE]) in build order, under /World
        self.drivable = []     # (name, x0, z0, x1, z1): roads, lots, driveways
        self.walkable = []     # (x0, z0, x1, z1): sidewalks, paths, plazas, halls
        self.obstacles = []    # (name, x0, z0, x1, z1): buildings and parked cars
        self.buildings = []    # what facades.py draws: {name, rect, height, wall, roof, gable, bands}
        self.clips = {}        # clip name -> clip data, written to assets/anim/<name>.clip.json

    def add(self, group, nodes):
        for g, lst in self.groups:
            if g == group:
                lst.extend(nodes)
                return
        self.groups.append((group, list(nodes)))

    def obstacle(self, name, x, z, sx, sz):
        self.obstacles.append((name, x - sx / 2, z - sz / 2, x + sx / 2, z + sz / 2))
