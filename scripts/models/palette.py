"""The colours every model is made of (docs/art.md): one palette, so the buses, cars and
people share a look. RGBA, linear 0..1, as glTF base colours.

Painted parts are white (PAINT) or a lighter grey (PAINT_BAND): the renderer multiplies them by
the vehicle's material colour, which is the livery or the car's paint."""

PAINT = (1.0, 1.0, 1.0, 1)
PAINT_BAND = (0.62, 0.62, 0.64, 1)
GLASS = (0.13, 0.18, 0.25, 1)
TRIM = (0.14, 0.15, 0.17, 1)
TYRE = (0.07, 0.07, 0.08, 1)
HUB = (0.7, 0.71, 0.73, 1)

HEAD_LAMP = (1.0, 0.96, 0.82, 1)
TAIL_OFF = (0.45, 0.06, 0.05, 1)
TAIL_LIT = (1.0, 0.12, 0.08, 1)
TURN_OFF = (0.5, 0.3, 0.06, 1)
TURN_LIT = (1.0, 0.62, 0.08, 1)
REVERSE_OFF = (0.55, 0.56, 0.58, 1)
REVERSE_LIT = (1.0, 1.0, 0.95, 1)
# The unpainted outside every vehicle model has, as (material name, colour): glass, trim, then the
# unlit lamps (the lit ones are nodes of their own, shown by the game), named alike in every model.
VEHICLE_OUTSIDE = (("Glass", GLASS), ("Trim", TRIM), ("HeadLamps", HEAD_LAMP), ("TailLamps", TAIL_OFF),
                   ("TurnLamps", TURN_OFF), ("ReverseLamps", REVERSE_OFF))

LINING = (0.82, 0.8, 0.74, 1)
SEAT = (0.2, 0.3, 0.52, 1)
RAIL = (0.85, 0.7, 0.15, 1)
INSTRUMENTS = (0.1, 0.35, 0.4, 1)
DASHBOARD = (0.3, 0.31, 0.34, 1)
SIGN_DARK = (12, 12, 14, 255)
SIGN_LIT = (255, 170, 20, 255)

SKIN = (0.93, 0.76, 0.62, 1)
