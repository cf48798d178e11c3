-- Slack Water
Abilities {
  Activation {
    on = {EVC_SUMMONING, EVC_FLIP_SUMMONING, EVC_SPSUMMONING},
    does = CATEGORY_NEGATE_SUMMON | CATEGORY_TO_HAND,
    when = function(act) return ByRival(act) and Duel.GetCurrentChain() == 0 end,
    cost = DiscardACard,
    effect = function(act)
      Duel.NegateSummon(act.event_cards)
      Duel.SendtoHand(act.event_cards, nil, WHY_EFFECT)
    end,
  },
}
