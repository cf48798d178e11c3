-- Wicklight Angler
Abilities {
  Passive(EFC_DIRECT_ATTACK),
  Trigger {
    on = EVC_BATTLE_DAMAGE,
    forced = true,
    does = CATEGORY_DISCARD,
    when = ByRival,
    effect = function(act)
      Duel.SendtoGrave(Theirs(ZONE_HAND):Cards(act):RandomSelect(act.player, 1), WHY_EFFECT | WHY_DISCARD)
    end,
  },
}
