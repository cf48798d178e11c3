-- The Great Kiln
local function OwnKilnMonster(card, act)
  return card:IsControler(act.player) and card:IsLocation(ZONE_MONSTER) and card:IsFaceup() and card:IsSetCard(SET_KILN)
end

Abilities {
  Activation {},
  HoldsCounters(COUNTER_EMBER),
  Aura {code = EFC_UPDATE_ATTACK, value = 300, over = Either(ZONE_MONSTER, OfAttribute(ATTRIBUTE_FLAME))},
  Reaction {
    on = EVC_SUMMON_SUCCESS,
    effect = function(act) act.card:AddCounter(COUNTER_EMBER, 1) end,
  },
  Safeguard {covers = OwnKilnMonster, cost = SpendCounters(COUNTER_EMBER, 3)},
}
