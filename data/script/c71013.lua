-- Tempered Maul
Abilities {
  Equipment(),
  Worn(EFC_UPDATE_ATTACK, 700),
  Trigger {
    on = EVC_TO_GRAVE,
    forced = true,
    does = CATEGORY_DAMAGE,
    when = function(act) return act.card:IsPreviousLocation(ZONE_ONFIELD) end,
    effect = function(act) act:Burn(300) end,
  },
}
