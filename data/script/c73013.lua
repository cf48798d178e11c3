-- Wheel of Hours
Abilities {
  Activation {
    does = CATEGORY_DICE | CATEGORY_DAMAGE,
    effect = function(act)
      local first, second = Duel.TossDice(act.player, 2)
      act:Burn((first + second) * 100)
      if first == second and CanDraw(1)(act) and Duel.SelectYesNo(act.player, act:Hint(2)) then act:Draw(1) end
    end,
  },
}
