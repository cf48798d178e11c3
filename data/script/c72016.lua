-- Salvage Line
Abilities {
  Activation {},
  Quick {
    once = true,
    does = CATEGORY_SPECIAL_SUMMON,
    timing = HTIME_END_PHASE,
    cost = PayLife(600),
    needs = HasRoom,
    target = Own(ZONE_GRAVE, OfAttribute(ATTRIBUTE_TIDE), UpToLevel(4), CanBeSummoned),
    caption = CHOOSE_TO_SUMMON,
    effect = function(act) act:Summon(act.target, FACE_UP_DEFENSE) end,
  },
}
