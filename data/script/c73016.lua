-- Eclipse Shutter
Abilities {
  Activation {
    does = CATEGORY_BANISH,
    timing = HTIME_ATTACK,
    target = Either(ZONE_MONSTER, FaceUp, function(card) return card:IsAbleToRemove() end),
    caption = CHOOSE_TO_BANISH,
    effect = function(act)
      local monster = act.target
      if Duel.Remove(monster, FACE_UP, WHY_EFFECT | WHY_TEMPORARY) == 0 then return end
      act:AtEndPhase(function()
        if monster:IsLocation(ZONE_REMOVED) then Duel.ReturnToField(monster) end
      end)
    end,
  },
}
