-- Siren's Bargain
Abilities {
  Activation {
    does = CATEGORY_CONTROL | CATEGORY_RECOVER,
    target = Theirs(ZONE_MONSTER, FaceUp, CanChangeSides),
    effect = function(act)
      if Duel.GetControl(act.target, act.player, STEP_END, 1) > 0 then Duel.Recover(act.rival, 1000, WHY_EFFECT) end
    end,
  },
}
