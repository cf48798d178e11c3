-- Orrery Tinker
local COG_TOKEN = 73006

Abilities {
  Trigger {
    on = {EVC_SUMMON_SUCCESS, EVC_SPSUMMON_SUCCESS},
    does = CATEGORY_SPECIAL_SUMMON | CATEGORY_TOKEN,
    needs = CanSummonToken(COG_TOKEN),
    effect = function(act) act:SummonTokens(COG_TOKEN, 1) end,
  },
}
