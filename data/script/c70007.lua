-- Old Tollkeeper
Abilities {
  Trigger {
    on = EVC_PHASE_WINDOW_BASE + STEP_STANDBY,
    from = ZONE_MONSTER,
    forced = true,
    once = true,
    does = CATEGORY_DAMAGE | CATEGORY_RECOVER,
    when = OwnTurn,
    effect = function(act)
      act:Burn(200)
      act:Heal(200)
    end,
  },
}
