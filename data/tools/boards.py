"""The duel board in its two layouts. The zones lie exactly under the quads of client/field/field_geometry.cpp."""

from svg import *

# The board covers the world from (-1, -4) to (9, 4), a hundred units of the drawing to one of the world.
UNITS = 100
SIZE = (10 * UNITS, 8 * UNITS)
CENTRE = (3.95, 0)  # the far side is the near side turned about this point
ZONE_MARGIN = 4

LEFT, RIGHT, OUTER = (0.2, 1.0), (6.9, 7.7), (7.9, 8.7)
FRONT, MIDDLE, BACK = (0.1, 1.3), (1.4, 2.6), (2.7, 3.9)
MONSTER_ROW, SPELL_ROW, SHARED_ROW = (0.8, 2.0), (2.0, 3.2), (-0.6, 0.6)

MONSTER = (BRASS, star(4, 22, 7))
SHARED_MONSTER = (PAPER, star(8, 24, 11))
SPELL = (TEAL, circle(0, 0, 17) + circle(0, 0, 6))
PENDULUM = (TEAL, path("M-14 -20H14M0 -20V4") + circle(0, 13, 9))
FIELD = (TEAL, path("M-22 14L-8 -14L2 4L9 -6L22 14Z"))
DECK = (MIST, path("M-16 -12H8V20H-16ZM-8 -12V-20H16V12H8"))
EXTRA_DECK = (MIST, path("M-14 -19H14V19H-14Z") + star(4, 10, 3))
GRAVEYARD = (MIST, path("M-13 18V-6A13 13 0 0 1 13 -6V18M-20 18H20"))
BANISHED = (MIST, circle(0, 0, 17, stroke_dasharray="4 8"))


def to_drawing(x, y):
    return (x + 1) * UNITS, (y + 4) * UNITS


def column(n):
    return 1.2 + 1.1 * n, 2.3 + 1.1 * n


def zone(across, down, kind):
    colour, emblem = kind
    (left, top), (right, bottom) = to_drawing(across[0], down[0]), to_drawing(across[1], down[1])
    margin = ZONE_MARGIN if across not in (LEFT, RIGHT, OUTER) else 0
    frame = rect(left + margin, top + margin, right - left - 2 * margin, bottom - top - 2 * margin, rx=7,
                 **line_style(colour, 2.5, fill=NIGHT), fill_opacity=0.35, stroke_opacity=0.65)
    return frame + placed((left + right) / 2, (top + bottom) / 2, emblem, **line_style(colour, 2.5), opacity=0.4)


def near_side(with_shared_zones):
    zones = [zone(RIGHT, BACK, DECK), zone(LEFT, BACK, EXTRA_DECK)]
    for n in range(5):
        holds_scale = with_shared_zones and n in (0, 4)
        zones += [zone(column(n), MONSTER_ROW, MONSTER), zone(column(n), SPELL_ROW, PENDULUM if holds_scale else SPELL)]
    if with_shared_zones:
        zones += [zone(LEFT, MIDDLE, FIELD), zone(RIGHT, MIDDLE, GRAVEYARD), zone(RIGHT, FRONT, BANISHED),
                  zone(column(1), SHARED_ROW, SHARED_MONSTER)]
    else:
        zones += [zone(LEFT, FRONT, FIELD), zone(RIGHT, FRONT, GRAVEYARD), zone(OUTER, FRONT, BANISHED),
                  zone(LEFT, MIDDLE, PENDULUM), zone(RIGHT, MIDDLE, PENDULUM)]
    return "".join(zones)


def cloth():
    left, _ = to_drawing(0.08, 0)
    right, _ = to_drawing(2 * CENTRE[0] - 0.08, 0)
    return gradient("cloth", STEEL, SLATE, radial=True) + rect(
        left, 2, right - left, SIZE[1] - 4, rx=14, **line_style(MIST, 2, fill="url(#cloth)"), stroke_opacity=0.3,
        fill_opacity=0.9)


def board(with_shared_zones, with_cloth):
    """Without its cloth the board lets the picture of a field spell show through."""
    x, y = to_drawing(*CENTRE)
    side = near_side(with_shared_zones)
    rose = placed(x, y, circle(0, 0, 36), star(4, 48, 10), **line_style(MIST, 2), opacity=0.25)
    return (cloth() if with_cloth else "") + rose + side + group(side, transform=f"rotate(180 {x} {y})")
