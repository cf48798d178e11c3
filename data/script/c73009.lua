-- Masked Taxonomist
local specimens = Theirs(ZONE_MONSTER, FaceUp)

Abilities {
  Trigger {
    on = EVC_SUMMON_SUCCESS,
    needs = specimens,
    effect = function(act)
      local races = Duel.AnnounceRace(act.player, 2, RACE_ALL)
      specimens:Cards(act):ForEach(function(card)
        if card:IsRace(races) then act:Give(card, EFC_CANNOT_ATTACK, nil, WHILE_FACE_UP) end
      end)
    end,
  },
}
