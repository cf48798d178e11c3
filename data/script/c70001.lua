-- Fresh Supplies
Abilities {
  Activation {
    does = CATEGORY_DRAW | CATEGORY_DISCARD,
    needs = CanDraw(2),
    effect = function(act)
      if act:Draw(2) == 0 then return end
      Duel.BreakEffect()
      Duel.DiscardHand(act.player, nil, 1, 1, WHY_EFFECT | WHY_DISCARD)
    end,
  },
}
