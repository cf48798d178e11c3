-- Flashover
Abilities {
  Activation {
    does = CATEGORY_CHANGE_STATS,
    in_damage_step = true,
    timing = HTIME_DAMAGE_STEP,
    when = function(act) return not Duel.IsPhase(STEP_DAMAGE) or not Duel.IsDamageCalculated() end,
    target = Own(ZONE_MONSTER, FaceUp),
    effect = function(act) act:Give(act.target, EFC_UPDATE_ATTACK, 800, THIS_TURN) end,
  },
}
