-- Almanac Reader
Abilities {
  Ignition {
    once = true,
    does = CATEGORY_TO_HAND | CATEGORY_TO_GRAVE,
    needs = Own(ZONE_DECK),
    effect = function(act)
      local top = Duel.GetDecktopGroup(act.player, 1):GetFirst()
      if not top then return end
      local declared = Duel.AnnounceCard(act.player, CTYPE_EXTRA_DECK, AOP_HAS_TYPE, AOP_NOT)
      Duel.ConfirmDecktop(act.player, 1)
      Duel.DisableShuffleCheck()
      if top:IsCode(declared) then act:Fetch(top) else Duel.SendtoGrave(top, WHY_EFFECT) end
    end,
  },
}
