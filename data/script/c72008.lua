-- Sandbar Lurker
Abilities {
  Quick {
    on = EVC_ATTACK_DECLARED,
    from = ZONE_HAND,
    when = RivalsTurn,
    cost = DiscardThisCard,
    effect = function() Duel.NegateAttack() end,
  },
}
