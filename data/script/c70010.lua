-- Ashen Shroud
Abilities {
  Activation {},
  Aura {
    code = EFC_TO_GRAVE_REDIRECT,
    value = ZONE_REMOVED,
    over = Theirs(ZONE_MONSTER),
    properties = EFP_FACEDOWN_TOO | EFP_PIERCES_IMMUNITY,
  },
}
