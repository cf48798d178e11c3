-- Undertow Serpent
Abilities {
  SynchroMaterials(),
  Quick {
    on = EVC_CHAINING,
    once = true,
    does = CATEGORY_NEGATE_ACTIVATION | CATEGORY_DESTROY,
    when = function(act) return ByRival(act) and act.event_effect:IsActiveType(CTYPE_SPELL) end,
    cost = DiscardACard,
    effect = function(act) act:Counter() end,
  },
}
