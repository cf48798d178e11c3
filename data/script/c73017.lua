-- Counterweight
-- The monster that comes in exchange needs a main zone.
local function Tradable(card)
  return card:IsAbleToChangeControler() and Duel.GetMZoneCount(card:GetControler(), card) > 0
end

local offerings = Own(ZONE_MONSTER, FaceUp, Tradable)

Abilities {
  Activation {
    does = CATEGORY_CONTROL,
    cost = PayLife(1000),
    needs = offerings,
    target = Theirs(ZONE_MONSTER, FaceUp, Tradable),
    effect = function(act)
      local offering = offerings:Choose(act, CHOOSE_TARGET):GetFirst()
      if offering then Duel.SwapControl(offering, act.target) end
    end,
  },
}
