-- Landslide
local buried = Either(ZONE_MONSTER, function(card) return card:IsFacedown() or card:IsDefenseAbove(1500) end)

Abilities {
  Activation {
    does = CATEGORY_DESTROY,
    needs = buried,
    effect = function(act) Duel.Destroy(buried:Cards(act), WHY_EFFECT) end,
  },
}
