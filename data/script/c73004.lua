-- Orrery Comet Rider
Abilities {
  PendulumScale(),
  Trigger {
    on = EVC_BATTLE_DESTROYING,
    forced = true,
    does = CATEGORY_DAMAGE,
    effect = function(act) act:Burn(400) end,
  },
}
