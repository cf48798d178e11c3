-- Brine Skiff Runner
Abilities {
  SummonFromHand {when = Own(ZONE_MONSTER, FaceUp, OfAttribute(ATTRIBUTE_TIDE))},
}
