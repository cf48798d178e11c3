--[[message
Nothing you have is a match for the Kiln Colossus. Win this turn all the same.
]]
Puzzle {
  hint = "Win this turn. What cannot be beaten can still be sent home.",
  player = {
    life = 300,
    hand = {72001, 72002}, -- Brine Piper, Brine Bellringer
    graveyard = {72003, 72006}, -- Brine Pikeman, Brine Sounder
    extra = {72009, 72010, 72012}, -- Brine Commodore, Undertow Serpent, Pearl Matron
  },
  rival = {
    name = "The Potter",
    life = 2400,
    attackers = {71007}, -- Kiln Colossus
  },
}
