-- Porcelain Saint
Abilities {
  RitualMonster(),
  Trigger {
    on = EVC_BATTLE_DAMAGE,
    forced = true,
    does = CATEGORY_RECOVER,
    when = ByRival,
    effect = function(act) act:Heal(act.event_value) end,
  },
}
