-- Oathbound Squire
Abilities {
  Ignition {
    once = true,
    does = CATEGORY_CHANGE_STATS,
    cost = ReleaseAnotherMonster,
    effect = function(act) if act:CardRemains() then act:Give(act.card, EFC_UPDATE_ATTACK, 900, THIS_TURN) end end,
  },
}
