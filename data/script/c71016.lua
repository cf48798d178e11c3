-- Clay Decoy
local TYPE = CTYPE_MONSTER | CTYPE_NORMAL | CTYPE_TRAP
local LEVEL, ATTACK, DEFENSE = 4, 900, 2100

local function MayTakeShape(act)
  return Duel.IsPlayerCanSpecialSummonMonster(act.player, act.card:GetCode(), 0, TYPE, ATTACK, DEFENSE, LEVEL,
                                              RACE_GOLEM, ATTRIBUTE_STONE)
end

Abilities {
  Activation {
    does = CATEGORY_SPECIAL_SUMMON,
    timing = HTIME_ATTACK | HTIME_END_PHASE,
    needs = {HasRoom, MayTakeShape},
    effect = function(act)
      if not (act:CardRemains() and HasRoom(act) and MayTakeShape(act)) then return end
      act.card:AddMonsterAttribute(TYPE, ATTRIBUTE_STONE, RACE_GOLEM, LEVEL, ATTACK, DEFENSE)
      Duel.SpecialSummon(act.card, 0, act.player, act.player, true, false, FACE_UP)
    end,
  },
}
