"""Draws the stock textures: make_textures.py GAME_FOLDER"""

import random
import sys
from pathlib import Path

import boards
from svg import *

CARD = (177, 254)
SCREEN = (1024, 640)
MARK = 128
HAND_SIGN = (89, 128)
CELL = 64
# The number atlas is read both in 64-pixel cells and in fixed fractions of its size; at this size the two agree.
NUMBER_ATLAS = (330, 264)
LIFE_BAR_COLOURS = (TEAL, "#5b9be0", "#a583dd", BRASS, CORAL)


def compass(colour):
    """The game's emblem, 120 units across."""
    return (group(circle(0, 0, 46), circle(0, 0, 39, stroke_width=0.8), **line_style(colour, 2)) +
            placed(0, 0, star(4, 36, 8, fill=colour, opacity=0.5), turn=45) + star(4, 60, 10, fill=colour) +
            circle(0, 0, 4, fill=NIGHT))


def card_frame(centre_colour, line_colour):
    width, height = CARD
    return (gradient("card", centre_colour, NIGHT, radial=True) + rect(0, 0, width, height, fill="url(#card)") +
            rect(6, 6, width - 12, height - 12, rx=7, **line_style(line_colour, 3)) +
            rect(13, 13, width - 26, height - 26, rx=3, **line_style(line_colour, 1), opacity=0.5))


def card_back(centre_colour):
    x, y = CARD[0] / 2, CARD[1] / 2
    studs = "".join(placed(x, y + offset, star(4, 9, 3, fill=BRASS)) for offset in (-90, 90))
    return card_frame(centre_colour, BRASS) + placed(x, y, compass(BRASS)) + studs


def night_sky(horizon_colour, star_count):
    dice = random.Random(star_count)
    stars = "".join(
        circle(dice.uniform(0, SCREEN[0]), dice.uniform(0, SCREEN[1] * 0.75), dice.uniform(0.4, 1.2), fill=PAPER,
               opacity=dice.uniform(0.1, 0.6)) for _ in range(star_count))
    return gradient("sky", NIGHT, SLATE, horizon_colour) + rect(0, 0, *SCREEN, fill="url(#sky)") + stars


def ridge(level, roughness, colour, opacity=1):
    dice = random.Random(level)
    peaks = "".join(f"L{x} {level + dice.uniform(-roughness, roughness):.1f}" for x in range(0, SCREEN[0] + 1, 64))
    return path(f"M0 {SCREEN[1]}{peaks}V{SCREEN[1]}Z", fill=colour, opacity=opacity)


def menu_background():
    title = text(545, 52, "VANTOR", 54, PAPER, letter_spacing=9) + placed(365, 52, compass(BRASS), scale=0.7)
    return (night_sky("#3f7c86", 220) + ridge(470, 42, STEEL, 0.7) + ridge(525, 32, SLATE) + ridge(585, 20, NIGHT) +
            title)


def mark(*shapes):
    return placed(MARK / 2, MARK / 2, *shapes)


def outlined(shapes, colour, width):
    """Lines with a dark edge, so that they show on any card."""
    return group(shapes, **line_style(NIGHT, width + 6), opacity=0.8) + group(shapes, **line_style(colour, width))


def forbidden_sign():
    return outlined(circle(0, 0, 50) + path("M-35 -35L35 35"), CORAL, 13)


def marks():
    sword = path("M0 -60L11 -44V18H27V28H6V52H-6V28H-27V18H-11V-44Z", **line_style(NIGHT, 4, fill=PAPER))
    links = "".join(rect(x, -13, 48, 26, rx=13) for x in (-42, -6))
    return {
        "act.png": outlined(circle(0, 0, 48, stroke_dasharray="26 24.3"), BRASS, 8) +
        star(4, 34, 10, **line_style(NIGHT, 3, fill=PAPER)),
        "attack.png": sword + path("M-27 23H27", **line_style(BRASS, 7)),
        "negated.png": forbidden_sign(),
        "chain.png": circle(0, 0, 50, fill=NIGHT, opacity=0.75) +
        outlined(circle(0, 0, 54, stroke_dasharray="26 16.4"), PAPER, 9),
        "equip.png": placed(0, 0, outlined(links, TEAL, 8), turn=-45, scale=1.2),
        "target.png": outlined(circle(0, 0, 40) + path("M0 -56V-24M0 56V24M-56 0H-24M56 0H24"), TEAL, 7),
        "chaintarget.png": outlined(path("M-50 -22V-50H-22M22 -50H50V-22M50 22V50H22M-22 50H-50V22") + circle(0, 0, 9),
                                    CORAL, 9),
    }


def numbers():
    cells = []
    for i in range(20):
        x, y = (i % 5 + 0.5) * CELL, (i // 5 + 0.5) * CELL
        cells += [text(x, y, i + 1, 46, NIGHT, stroke=NIGHT, stroke_width=7), text(x, y, i + 1, 46, PAPER)]
    return "".join(cells)


def limit_badges():
    def badge(count):
        return circle(0, 0, 27, **line_style(BRASS, 6, fill=NIGHT)) + text(0, 0, count, 42, PAPER)

    banned = placed(CELL / 2, CELL / 2, circle(0, 0, 50, fill=NIGHT), forbidden_sign(), scale=0.5)
    return banned + placed(1.5 * CELL, CELL / 2, badge(1)) + placed(CELL / 2, 1.5 * CELL, badge(2))


def pool_badges():
    """A card of pool A or B only: first as a warning that it lies outside the chosen pool, then as a plain note."""
    return "".join(
        rect(4, row * CELL + 4, 120, 56, rx=16, **line_style(NIGHT, 6, fill=colour)) +
        text(64, (row + 0.5) * CELL, pool, 52, NIGHT)
        for row, (pool, colour) in enumerate((("A", CORAL), ("B", CORAL), ("A", TEAL), ("B", TEAL))))


def life_bars():
    return "".join(
        gradient(f"bar{row}", colour, colour, STEEL) + rect(0, 16 * row, 16, 16, fill=f"url(#bar{row})")
        for row, colour in enumerate(LIFE_BAR_COLOURS))


def wipe_mask():
    glow = "".join(tag("stop", offset=at, stop_color=PAPER, stop_opacity=opacity)
                   for at, opacity in ((0, 0), (0.5, 0.85), (1, 0)))
    return tag("linearGradient", glow, id="glow") + rect(0, 0, 254, 254, fill="url(#glow)")


def hand_sign(name, drawing):
    width, height = HAND_SIGN
    return (rect(0, 0, width, height, fill=SLATE) + rect(3, 3, width - 6, height - 6, rx=5, **line_style(BRASS, 2)) +
            placed(width / 2, 52, drawing, **line_style(PAPER, 3)) + text(width / 2, 107, name, 15, PAPER))


# In the order of the signs' values: each beats the one before it.
HAND_SIGNS = (
    ("Scissors", path("M-18 -32L9 14M18 -32L-9 14") + circle(-14, 23, 9) + circle(14, 23, 9)),
    ("Rock", path("M-28 8L-18 -18L6 -26L26 -10L28 14L12 25H-16Z", fill=STEEL) + path("M-18 -18L-2 -2L26 -10M-2 -2L12 25")),
    ("Paper", path("M-22 -30H8L22 -16V30H-22Z", fill=STEEL) + path("M8 -30V-16H22M-12 -4H12M-12 7H12M-12 18H4")),
)


def main(folder):
    render(folder / "cover.jpg", *CARD, card_back("#24507a"), zoom=2)
    render(folder / "cover2.jpg", *CARD, card_back("#6b3440"), zoom=2)
    render(folder / "unknown.jpg", *CARD, card_frame(STEEL, MIST), text(CARD[0] / 2, CARD[1] / 2, "?", 110, MIST), zoom=2)
    render(folder / "bg.jpg", *SCREEN, night_sky(SLATE, 90), zoom=1.5)
    render(folder / "bg_menu.jpg", *SCREEN, menu_background(), zoom=1.5)
    render(folder / "bg_deck.jpg", *SCREEN, night_sky(STEEL, 40), ridge(585, 20, SLATE, 0.6), zoom=1.5)
    for name, drawing in marks().items():
        render(folder / name, MARK, MARK, mark(drawing))
    render(folder / "number.png", *NUMBER_ATLAS, numbers())
    render(folder / "lim.png", 2 * CELL, 2 * CELL, limit_badges())
    render(folder / "ot.png", 2 * CELL, 4 * CELL, pool_badges())
    render(folder / "lpf.png", 200, 20, rect(1, 1, 198, 18, rx=3, **line_style(BRASS, 1.5, fill=NIGHT)))
    render(folder / "lp.png", 16, 16 * len(LIFE_BAR_COLOURS), life_bars())
    render(folder / "mask.png", 254, 254, wipe_mask())
    for value, (name, drawing) in enumerate(HAND_SIGNS, start=1):
        render(folder / f"f{value}.jpg", *HAND_SIGN, hand_sign(name, drawing))
    for number, with_shared_zones in ((2, False), (3, True)):
        render(folder / f"field{number}.png", *boards.SIZE, boards.board(with_shared_zones, with_cloth=True))
        render(folder / f"field-transparent{number}.png", *boards.SIZE, boards.board(with_shared_zones, with_cloth=False))


if __name__ == "__main__":
    main(Path(sys.argv[1]) / "textures")
