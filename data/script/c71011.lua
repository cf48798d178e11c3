-- Glazed Kiln Warden
Abilities {
  FusionMaterials(Named(71002), OfAttribute(ATTRIBUTE_FLAME)),
  Passive(EFC_INDESTRUCTIBLE_BY_EFFECT, 1),
}
