-- Brine Piper
local crew = Own(ZONE_HAND | ZONE_GRAVE, InSet(SET_BRINE), UpToLevel(4), CanBeSummoned)

Abilities {
  Trigger {
    on = EVC_SUMMON_SUCCESS,
    does = CATEGORY_SPECIAL_SUMMON,
    needs = {HasRoom, crew},
    effect = function(act) act:Summon(crew:Choose(act, CHOOSE_TO_SUMMON), FACE_UP_DEFENSE) end,
  },
}
