"""Where things are: the road grid and the named places every other module builds on.

Axes: x east, z north, y up; the city spans about -300..300 m on x and z. A yaw of 0 faces
north (+z), 90 east, 180 south, 270 west; a vehicle's right-hand side (its doors) is +x local."""

ROAD_W = 12.0      # two lanes
SIDEWALK_W = 3.0
HALF = ROAD_W / 2

# Centre lines of the grid.
XS = [-250, -120, 20, 150, 260]          # north-south roads
ZS = [-240, -140, 0, 130, 200]           # east-west roads (130: the ring road, 200: Airport Road)
APRON_Z = 290                            # the road round the back of the terminal
APRON_XS = [-120, 150]                   # the north-south roads that reach it

CITY_MIN, CITY_MAX = -300, 300
BUS_Y = 1.75   # a bus's node height with its wheels on a road at y = 0 (it settles about 0.1 m lower)
CAR_Y = 0.8

# Lots (drivable, flat at y = 0), as (x0, z0, x1, z1).
DEPOT_LOT = (165, 9, 250, 108)
DEPOT_DRIVEWAY = (195, 6, 235, 9)
AIRPORT_LOT = (35, 139, 135, 191)
AIRPORT_DRIVEWAY = (50, 191, 120, 194)
MALL_LOT = (-45, 139, 5, 191)
MALL_DRIVEWAY = (-30, 191, -10, 194)

# Parking bays: centre and yaw (entered heading south from Airport Road, north in the depot).
BAYS = {
    "A1": ((60, 166), 180),
    "A2": ((85, 166), 180),
    "A3": ((110, 166), 180),
    "M": ((-20, 166), 180),
    "D": ((205, 60), 0),
}

# Bus stops on the road: the kerb point, the side of the road the shelter stands on.
STOPS = {
    "boarding": ((-40, 200), "north"),
    "arrivals": ((-190, 200), "north"),
    "city": ((85, 0), "north"),
}

# Houses: door x on their street, the street's z, and which side of it they stand on.
HOUSES = {
    "H1": (-190, -140, "south"),
    "H2": (-60, -140, "south"),
    "H3": (90, -140, "south"),
    "H4": (-190, -240, "north"),
    "H5": (-60, -240, "north"),
    "H6": (200, -140, "south"),
}
HOUSE_SETBACK = 25.0  # road centre to front door

DRIVING_CLASS = (-120, 65)   # kerb point of the driving school on the x = -120 road
TERMINAL = (-105, 218, 135, 275)
ARRIVALS_HALL = (-235, 215, -150, 250)


def house_door(key, step_out=0.0):
    """The front door of house `key`, or the point `step_out` metres in front of it."""
    x, street_z, side = HOUSES[key]
    s = -1 if side == "south" else 1
    return (x, street_z + s * (HOUSE_SETBACK - step_out))


def road_rects():
    """Every road as (name, x0, z0, x1, z1)."""
    out = []
    x0, x1 = XS[0] - HALF, XS[-1] + HALF
    for z in ZS:
        out.append(("EW%d" % z, x0, z - HALF, x1, z + HALF))
    for x in XS:
        top = APRON_Z + HALF if x in APRON_XS else ZS[-1] + HALF
        out.append(("NS%d" % x, x - HALF, ZS[0] - HALF, x + HALF, top))
    out.append(("Apron", APRON_XS[0] - HALF, APRON_Z - HALF, APRON_XS[1] + HALF, APRON_Z + HALF))
    return out


def lot_rects():
    return [("DepotLot", *DEPOT_LOT), ("DepotDriveway", *DEPOT_DRIVEWAY),
            ("AirportLot", *AIRPORT_LOT), ("AirportDriveway", *AIRPORT_DRIVEWAY),
            ("MallLot", *MALL_LOT), ("MallDriveway", *MALL_DRIVEWAY)]


def blocks():
    """The areas between roads as (name, x0, z0, x1, z1) of their inside (road edges)."""
    out = []
    for i in range(len(XS) - 1):
        for j in range(len(ZS) - 1):
            out.append(("B%d%d" % (i, j), XS[i] + HALF, ZS[j] + HALF, XS[i + 1] - HALF, ZS[j + 1] - HALF))
    # North of Airport Road: the terminal inside the apron loop.
    out.append(("Terminal", APRON_XS[0] + HALF, ZS[-1] + HALF, APRON_XS[1] - HALF, APRON_Z - HALF))
    return out
