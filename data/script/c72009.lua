-- Brine Commodore
Abilities {
  SynchroMaterials(),
  Trigger {
    on = EVC_SPSUMMON_SUCCESS,
    does = CATEGORY_TO_HAND,
    when = SummonedBy(SUMT_SYNCHRO),
    target = Theirs(ZONE_ONFIELD, CanGoToHand),
    caption = CHOOSE_TO_RETURN,
    effect = function(act) Duel.SendtoHand(act.target, nil, WHY_EFFECT) end,
  },
}
