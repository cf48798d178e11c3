-- Rite of the Kiln
Abilities {
  RitualSpell(Named(71008)),
}
