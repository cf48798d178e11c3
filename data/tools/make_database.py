"""Makes the card database from the card list: make_database.py GAME_FOLDER"""

import sqlite3
import sys
from contextlib import closing
from pathlib import Path

from card_list import read_cards
from constants import read_constants

HINT_COUNT = 16
DATA_COLUMNS = ("ot", "alias", "setcode", "type", "atk", "def", "level", "race", "attribute", "category")
TEXT_COLUMNS = ("name", "desc", *(f"str{i + 1}" for i in range(HINT_COUNT)))
CONSTANTS = read_constants()


def bits(prefix, *names):
    return sum(CONSTANTS[prefix + name.upper()] for name in names if name)


def data_row(card):
    set_codes = sum(code << 16 * slot for slot, code in enumerate(card.sets))
    # A link monster has no defence, and keeps its markers in that column.
    defense = bits("MARKER_", *card.markers) if "link" in card.type else card.defense
    level_word = card.scales[0] << 24 | card.scales[1] << 16 | card.level
    return (card.pools, card.alias, set_codes, bits("CTYPE_", *card.type), card.attack, defense, level_word,
            bits("RACE_", card.race), bits("ATTRIBUTE_", card.attribute), sum(1 << bit for bit in card.categories))


def text_row(card):
    return (card.name, card.text.strip(), *card.hints, *[""] * (HINT_COUNT - len(card.hints)))


def write_table(database, name, columns, column_type, rows):
    database.execute(f"create table {name} (id integer primary key, {', '.join(f'[{c}] {column_type}' for c in columns)})")
    database.executemany(f"insert into {name} values (?{', ?' * len(columns)})", rows)


def main(target):
    cards = read_cards()
    target.parent.mkdir(parents=True, exist_ok=True)
    target.unlink(missing_ok=True)
    with closing(sqlite3.connect(target)) as database, database:
        write_table(database, "datas", DATA_COLUMNS, "integer", [(card.code, *data_row(card)) for card in cards])
        write_table(database, "texts", TEXT_COLUMNS, "text", [(card.code, *text_row(card)) for card in cards])


if __name__ == "__main__":
    main(Path(sys.argv[1]) / "cards.cdb")
