-- Brine Sounder
Abilities {
  Ignition {
    once = true,
    effect = function(act)
      if not act:CardRemains() then return end
      act:Give(act.card, EFC_CHANGE_LEVEL, Duel.AnnounceLevel(act.player, 1, 5), THIS_TURN)
    end,
  },
}
