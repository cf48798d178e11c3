-- Chimney Blast
Abilities {
  Activation {
    on = EVC_ATTACK_DECLARED,
    does = CATEGORY_DESTROY | CATEGORY_DAMAGE,
    when = RivalsTurn,
    cost = DiscardACard,
    target = Theirs(ZONE_MONSTER, function(card) return card == Duel.GetAttacker() end),
    caption = CHOOSE_TO_DESTROY,
    effect = function(act) if Duel.Destroy(act.target, WHY_EFFECT) > 0 then act:Burn(400) end end,
  },
}
