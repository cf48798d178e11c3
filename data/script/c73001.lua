-- Orrery Dawnhand
Abilities {
  PendulumScale(),
  Aura {from = ZONE_PENDULUM, code = EFC_UPDATE_ATTACK, value = 200, over = Own(ZONE_MONSTER, InSet(SET_ORRERY))},
}
