-- Tide Tables
Abilities {
  Activation {
    does = CATEGORY_DRAW,
    needs = CanDraw(3),
    effect = function(act)
      Duel.SortDecktop(act.player, act.player, 3)
      Duel.BreakEffect()
      act:Draw(1)
    end,
  },
}
