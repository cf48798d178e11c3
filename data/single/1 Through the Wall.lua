--[[message
A heron stands between you and the last 1400 life points. Win this turn.
]]
Puzzle {
  hint = "Win this turn. A monster in defence position does not stop every attacker.",
  player = {
    life = 500,
    attackers = {71003}, -- Cinder Newt
    hand = {71002, 71006, 71013}, -- Kiln Sentry, Bellows Drake, Tempered Maul
  },
  rival = {
    name = "The Ferryman",
    life = 1400,
    defenders = {72004}, -- Mudflat Heron
  },
}
