-- Orrery Escapement
Abilities {
  LinkMaterials(2),
  Aura {
    code = EFC_UPDATE_ATTACK,
    value = 400,
    over = Either(ZONE_MONSTER, function(card, act) return act.card:GetLinkedGroup():IsContains(card) end),
  },
}
