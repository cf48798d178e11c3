"""Draws a picture for each starter card, with its name, its kind, its values and a sigil of its own:
make_pictures.py GAME_FOLDER"""

import random
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from card_list import read_cards
from svg import *

WIDTH, HEIGHT = 177, 254
MIDDLE = WIDTH / 2
ART_TOP, ART_BOTTOM = 54, 190
ART_MIDDLE = (ART_TOP + ART_BOTTOM) / 2
FIELD_PICTURE = 512

# The first of these kinds that a card has colours it.
KIND_COLOURS = {
    "token": "#a9b1b8", "link": "#6fd3e8", "xyz": "#e89ad0", "synchro": "#a9d977", "fusion": "#f08f7a",
    "ritual": "#d9d2f5", "pendulum": "#7fe0c0", "effect": "#8fb4ee", "monster": "#cfd8de", "spell": "#f0cf74",
    "trap": "#b59af0",
}
SUBKINDS = ("token", "link", "xyz", "synchro", "fusion", "ritual", "pendulum", "tuner", "flip", "quick_play",
            "continuous", "equip", "field", "counter")
ATTRIBUTE_COLOURS = {
    "stone": "#8a6a42", "tide": "#2a6fb0", "flame": "#b8452c", "gale": "#3d8f62", "dawn": "#b8963a",
    "dusk": "#5e4499", "void": "#55606c",
}
MARKER_TURNS = {"top": 0, "top_right": 45, "right": 90, "bottom_right": 135, "bottom": 180, "bottom_left": 225,
                "left": 270, "top_left": 315}


def kind_colour(card):
    return next(colour for kind, colour in KIND_COLOURS.items() if kind in card.type)


def kind_line(card):
    words = [kind for kind in SUBKINDS if kind in card.type][:1]
    words = [card.race, *words] if "monster" in card.type else [*words, "spell" if "spell" in card.type else "trap"]
    return " ".join(words).replace("_", "-").title()


def sigil(card, colour):
    """A figure 100 units across that depends on the card's code alone."""
    dice = random.Random(card.code)
    arms = dice.randint(3, 8)
    reach, girth = dice.uniform(38, 48), dice.uniform(8, 24)
    petal = path(f"M0 -8Q{girth:.1f} {-reach / 2:.1f} 0 {-reach:.1f}Q{-girth:.1f} {-reach / 2:.1f} 0 -8Z", fill=colour,
                 fill_opacity=dice.choice((0.15, 0.5, 0.85)))
    bead = placed(0, 0, circle(0, -dice.uniform(30, 42), dice.uniform(2, 6), fill=PAPER), turn=180 / arms)
    ring = dice.choice((circle(0, 0, 48), circle(0, 0, 46, stroke_dasharray="2 7"), star(arms, 50, 30), star(2 * arms, 50, 42)))
    return group(ring, *(placed(0, 0, petal, bead, turn=360 * i / arms) for i in range(arms)),
                 circle(0, 0, 5, fill=PAPER), **line_style(colour, 1.8))


def title(card):
    lines = textwrap.wrap(card.name, 15)
    size = min(19, 280 / max(map(len, lines)), 38 / len(lines))
    top = ART_TOP / 2 + 2 - (len(lines) - 1) * size * 0.55
    return "".join(text(MIDDLE, top + i * size * 1.1, line, size, NIGHT) for i, line in enumerate(lines))


def badge(x, y, words, colour):
    return circle(x, y, 13, **line_style(colour, 2, fill=NIGHT)) + text(x, y, words, 17, colour)


def art(card):
    glow = ATTRIBUTE_COLOURS.get(card.attribute, STEEL)
    shapes = [gradient("glow", glow, NIGHT, radial=True),
              rect(8, ART_TOP, WIDTH - 16, ART_BOTTOM - ART_TOP, rx=5, fill="url(#glow)"),
              placed(MIDDLE, ART_MIDDLE, sigil(card, kind_colour(card)), scale=0.9 if card.markers else 1.15)]
    shapes += [placed(MIDDLE, ART_MIDDLE, path("M0 -66L13 -50H-13Z", fill=BRASS), turn=MARKER_TURNS[marker])
               for marker in card.markers]
    if "monster" in card.type:
        shapes.append(badge(24, ART_TOP + 16, card.level, PAPER))
    if "pendulum" in card.type:
        shapes += [badge(x, ART_BOTTOM - 16, scale, TEAL) for x, scale in zip((24, WIDTH - 24), card.scales)]
    return "".join(shapes)


def values(card):
    if "monster" not in card.type:
        return text(MIDDLE, 220, kind_line(card), 18, NIGHT)
    attack, defense = ("?" if value < 0 else value for value in (card.attack, card.defense))
    return (text(MIDDLE, 201, kind_line(card), 12, NIGHT) + rect(8, 213, WIDTH - 16, 33, rx=5, fill=NIGHT) +
            text(MIDDLE, 229.5, attack if "link" in card.type else f"{attack} / {defense}", 23, PAPER))


def draw(folder, card):
    face = rect(0, 0, WIDTH, HEIGHT, fill=NIGHT) + rect(3, 3, WIDTH - 6, HEIGHT - 6, rx=8, fill=kind_colour(card))
    render(folder / f"{card.code}.jpg", WIDTH, HEIGHT, face, title(card), art(card), values(card), zoom=2)
    if "field" in card.type:
        size = FIELD_PICTURE
        render(folder / "field" / f"{card.code}.jpg", size, size, gradient("glow", "#3f7c86", NIGHT, radial=True),
               rect(0, 0, size, size, fill="url(#glow)"), placed(size / 2, size / 2, sigil(card, MIST), scale=4.5, opacity=0.3))


def main(folder):
    with ThreadPoolExecutor() as pool:
        list(pool.map(lambda card: draw(folder, card), read_cards()))


if __name__ == "__main__":
    main(Path(sys.argv[1]) / "pics")
