-- Bellows Drake
Abilities {
  Passive(EFC_PIERCE),
}
