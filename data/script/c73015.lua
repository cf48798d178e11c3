-- Spare Parts
local COG_TOKEN = 73006

Abilities {
  Activation {
    does = CATEGORY_SPECIAL_SUMMON | CATEGORY_TOKEN,
    timing = HTIME_ATTACK | HTIME_END_PHASE,
    needs = CanSummonToken(COG_TOKEN),
    effect = function(act) act:SummonTokens(COG_TOKEN, 2) end,
  },
}
