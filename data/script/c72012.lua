-- Pearl Matron
Abilities {
  XyzMaterials(2),
  Safeguard {covers = function(card, act) return card == act.card end, cost = DetachAMaterial},
}
