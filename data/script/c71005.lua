-- Slagback Tortoise
Abilities {
  Flip {
    does = CATEGORY_DESTROY,
    target = Theirs(ZONE_MONSTER, FaceUp, function(card) return card:IsAttackBelow(2000) end),
    caption = CHOOSE_TO_DESTROY,
    effect = function(act) Duel.Destroy(act.target, WHY_EFFECT) end,
  },
}
