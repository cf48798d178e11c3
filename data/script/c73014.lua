-- Workshop Wager
Abilities {
  Activation {
    does = CATEGORY_DRAW,
    needs = CanDraw(2),
    effect = function() Duel.Draw(Duel.RockPaperScissors(), 2, WHY_EFFECT) end,
  },
}
