-- Orrery Moonwheel
Abilities {
  PendulumScale(),
}
