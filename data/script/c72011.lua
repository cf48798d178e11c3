-- Brine Dredger
Abilities {
  XyzMaterials(2),
  Ignition {
    once = true,
    does = CATEGORY_POSITION,
    cost = DetachAMaterial,
    target = Theirs(ZONE_MONSTER, FaceUp, function(card) return card:IsCanTurnSet() end),
    effect = function(act) Duel.ChangePosition(act.target, FACE_DOWN_DEFENSE) end,
  },
}
