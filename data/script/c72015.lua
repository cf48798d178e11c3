-- Silted Channel
Abilities {
  Activation {
    needs = function(act) return Duel.GetLocationCount(act.rival, ZONE_MONSTER) > 0 end,
  },
  Aura {
    code = EFC_DISABLE_ZONES,
    effect = function(act) return Duel.SelectDisableField(act.player, 2, 0, ZONE_MONSTER, 0) end,
  },
}
