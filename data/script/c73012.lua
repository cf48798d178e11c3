-- Orrery Pinion
Abilities {
  LinkMaterials(1, UpToLevel(2)),
  Trigger {
    on = EVC_TO_GRAVE,
    forced = true,
    does = CATEGORY_RECOVER,
    effect = function(act) act:Heal(500) end,
  },
}
