-- Muster Roll
Abilities {
  Activation {
    does = CATEGORY_SPECIAL_SUMMON,
    cost = PayLife(700),
    needs = HasRoom,
    target = Either(ZONE_GRAVE, CanBeSummoned),
    caption = CHOOSE_TO_SUMMON,
    effect = function(act) act:Summon(act.target) end,
  },
}
