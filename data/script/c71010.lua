-- Kiln Welding
Abilities {
  FusionSpell(),
}
