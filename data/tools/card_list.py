"""Reads the starter cards from data/cards/*.toml. data/README.md explains the keys."""

import tomllib
from dataclasses import dataclass, field
from pathlib import Path

CARD_FOLDER = Path(__file__).resolve().parents[1] / "cards"
BOTH_POOLS = 3


@dataclass
class Card:
    code: int
    name: str
    type: list
    text: str
    level: int = 0
    attribute: str = ""
    race: str = ""
    attack: int = 0
    defense: int = 0
    scales: tuple = (0, 0)
    markers: list = field(default_factory=list)
    sets: list = field(default_factory=list)
    alias: int = 0
    pools: int = BOTH_POOLS
    categories: list = field(default_factory=list)
    hints: list = field(default_factory=list)


def read_cards():
    return [Card(**entry) for file in sorted(CARD_FOLDER.glob("*.toml")) for entry in tomllib.loads(file.read_text())["card"]]
