-- Kiln Colossus
Abilities {
  Trigger {
    on = EVC_SUMMON_SUCCESS,
    does = CATEGORY_DESTROY,
    when = SummonedBy(SUMT_TRIBUTE),
    target = Theirs(ZONE_ONFIELD),
    caption = CHOOSE_TO_DESTROY,
    effect = function(act) Duel.Destroy(act.target, WHY_EFFECT) end,
  },
}
