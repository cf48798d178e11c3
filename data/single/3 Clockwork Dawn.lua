--[[message
An empty field, five cards in hand, and 4600 life points to go. Win this turn.
]]
Puzzle {
  hint = "Win this turn. Mind which two monsters become your scales, and what you do first.",
  player = {
    life = 100,
    hand = {73001, 73002, 73003, 73004, 70008}, -- Dawnhand, Duskhand, Moonwheel, Comet Rider, Landslide
  },
  rival = {
    name = "The Tollkeeper",
    life = 4600,
    defenders = {70007, 72004}, -- Old Tollkeeper, Mudflat Heron
  },
}
