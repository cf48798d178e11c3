-- Kiln Apprentice
local spells = Own(ZONE_DECK, InSet(SET_KILN), OfType(CTYPE_SPELL), CanGoToHand)

Abilities {
  Trigger {
    on = EVC_SUMMON_SUCCESS,
    does = CATEGORY_SEARCH | CATEGORY_TO_HAND,
    needs = spells,
    effect = function(act) act:Fetch(spells:Choose(act, CHOOSE_TO_TAKE)) end,
  },
}
