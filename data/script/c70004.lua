-- Crossroads Inn
local guests = Own(ZONE_GRAVE, OfType(CTYPE_MONSTER), CanGoToHand)

Abilities {
  Activation {
    does = CATEGORY_RECOVER | CATEGORY_TO_HAND,
    effect = function(act)
      if guests(act) and Duel.SelectOption(act.player, act:Hint(2), act:Hint(3)) == 1 then
        act:Fetch(guests:Choose(act, CHOOSE_TO_TAKE))
      else
        act:Heal(1200)
      end
    end,
  },
}
