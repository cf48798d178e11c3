-- Loose Flagstone
local function JustSummoned(card, act) return act.event_cards:IsContains(card) end

Abilities {
  Activation {
    on = EVC_SUMMON_SUCCESS,
    does = CATEGORY_POSITION | CATEGORY_CHANGE_STATS,
    when = ByRival,
    target = Theirs(ZONE_MONSTER, JustSummoned),
    effect = function(act)
      if act.target:IsFacedown() then return end
      Duel.ChangePosition(act.target, FACE_UP_DEFENSE)
      act:Give(act.target, EFC_UPDATE_DEFENSE, -500, WHILE_FACE_UP)
    end,
  },
}
