-- Sealed Writ
Abilities {
  Activation {
    on = EVC_CHAINING,
    does = CATEGORY_NEGATE_ACTIVATION | CATEGORY_DESTROY,
    when = function(act) return ByRival(act) and act.event_effect:IsActiveType(CTYPE_MONSTER | CTYPE_TRAP) end,
    cost = PayLife(900),
    effect = function(act) act:Counter() end,
  },
}
