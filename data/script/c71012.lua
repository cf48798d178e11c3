-- Twin-Flue Wyvern
Abilities {
  FusionMaterials(OfAttribute(ATTRIBUTE_FLAME), OfAttribute(ATTRIBUTE_FLAME)),
  Passive(EFC_EXTRA_ATTACK, 1),
}
