-- Sudden Squall
Abilities {
  Activation {
    does = CATEGORY_DESTROY | CATEGORY_RECOVER,
    timing = HTIME_END_PHASE | HTIME_EQUIP,
    target = Theirs(ZONE_ONFIELD, OfType(CTYPE_SPELL | CTYPE_TRAP)),
    caption = CHOOSE_TO_DESTROY,
    effect = function(act) if Duel.Destroy(act.target, WHY_EFFECT) > 0 then act:Heal(200) end end,
  },
}
