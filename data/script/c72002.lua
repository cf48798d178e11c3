-- Brine Bellringer
Abilities {
  Trigger {
    on = EVC_USED_AS_MATERIAL,
    does = CATEGORY_DRAW,
    when = function(act) return act.card:IsLocation(ZONE_GRAVE) and act.card:IsReason(WHY_SYNCHRO) end,
    needs = CanDraw(1),
    effect = function(act) act:Draw(1) end,
  },
}
