-- Prism Moth
Abilities {
  Ignition {
    once = true,
    target = Either(ZONE_MONSTER, FaceUp),
    effect = function(act)
      act:Give(act.target, EFC_CHANGE_ATTRIBUTE, Duel.AnnounceAttribute(act.player, 1, ATTRIBUTE_ALL), THIS_TURN)
    end,
  },
}
