-- Orrery Meridian
Abilities {
  LinkMaterials(2, OfType(CTYPE_EFFECT)),
  Quick {
    once = true,
    does = CATEGORY_NEGATE_EFFECT,
    target = Theirs(ZONE_MONSTER, FaceUp, OfType(CTYPE_EFFECT), function(card) return not card:IsDisabled() end),
    effect = function(act)
      Duel.NegateRelatedChain(act.target, RSTF_TURN_SET)
      act:Give(act.target, EFC_DISABLE, nil, THIS_TURN)
      act:Give(act.target, EFC_DISABLE_ACTIVATED, RSTF_TURN_SET, THIS_TURN)
    end,
  },
}
