-- Kiln Stoker
Abilities {
  HoldsCounters(COUNTER_EMBER),
  Trigger {
    on = {EVC_SUMMON_SUCCESS, EVC_SPSUMMON_SUCCESS},
    forced = true,
    does = CATEGORY_COUNTER,
    effect = function(act) if act:CardRemains() then act.card:AddCounter(COUNTER_EMBER, 2) end end,
  },
  Ignition {
    once = true,
    does = CATEGORY_DAMAGE,
    cost = SpendCounters(COUNTER_EMBER, 2),
    effect = function(act) act:Burn(600) end,
  },
}
