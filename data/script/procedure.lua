-- The ways of special summoning that the core leaves to scripts. Each is an ability, as in utility.lua.

local RULE_OF_THE_CARD = EFP_UNDISABLEABLE | EFP_NEVER_COPIED
local TEXT_PENDULUM_SUMMON = 1163
local PENDULUM_SUMMON_COUNT = 2 -- the key of the count limit that all scales share

local function ListOf(group)
  local cards, card = {}, group:GetFirst()
  while card do
    cards[#cards + 1] = card
    card = group:GetNext()
  end
  return cards
end

local function GroupOf(cards) return Group.FromCards(table.unpack(cards)) end

------------------------------------------------------------------------------------------------------------------------
-- Choosing cards that only make sense together. A choice has a `pool` (a list of cards), the `most` cards that may be
-- taken, and a test `accepts` of a list of cards.

-- Whether adding cards of the pool, from index `first` on, can make `taken` acceptable.
local function CanComplete(choice, taken, is_taken, first)
  if #taken > 0 and choice.accepts(taken) then return true end
  if #taken >= choice.most then return false end
  for i = first, #choice.pool do
    local card = choice.pool[i]
    if not is_taken[card] then
      taken[#taken + 1] = card
      local completes = CanComplete(choice, taken, is_taken, i + 1)
      taken[#taken] = nil
      if completes then return true end
    end
  end
  return false
end

local function CanChoose(choice, taken)
  local is_taken = {}
  for _, card in ipairs(taken) do is_taken[card] = true end
  return #taken <= choice.most and CanComplete(choice, taken, is_taken, 1)
end

-- Lets the player pick and unpick until the cards are acceptable. Answers nil when the player backs out.
local function Choose(choice, player, caption, required, cancelable)
  local picked = Group.CreateGroup()
  while true do
    local taken = required and picked + required or picked
    local open = (GroupOf(choice.pool) - taken):Filter(function(card)
      return CanChoose(choice, ListOf(taken + card))
    end, nil)
    local acceptable = #taken > 0 and choice.accepts(ListOf(taken))
    if acceptable and #open == 0 then return taken end
    Caption(player, caption)
    local card = open:SelectUnselect(picked, player, acceptable, cancelable and #picked == 0, 1, choice.most)
    if not card then return acceptable and taken or nil end
    picked = picked ~ card
  end
end

local function LeavesRoomFor(monster, player, materials)
  return Duel.GetLocationCountFromEx(player, player, GroupOf(materials), monster) > 0
end

------------------------------------------------------------------------------------------------------------------------
-- Summons that a player makes by rule.

-- Lets the monster be special summoned from the hand, once a turn for all its copies, while the test `when` holds.
function SummonFromHand(spec)
  local function Possible(effect, monster)
    if not monster then return true end
    local act = ActOf(effect)
    return HasRoom(act) and spec.when(act)
  end
  return function(card)
    AddEffect(card, EFT_AREA, {
      {"SetCode", EFC_SPSUMMON_PROC}, {"SetProperty", EFP_NEVER_COPIED}, {"SetRange", ZONE_HAND},
      {"SetCountLimit", 1, card:GetOriginalCode()}, {"SetCondition", Possible},
    })
  end
end

-- A summon from the extra deck. `possible` and `choose` get the monster and whatever limits an effect has set on the
-- materials; `spend` takes the materials away.
local function ExtraDeckProcedure(summon_type, possible, choose, spend)
  return function(card)
    local materials
    card:EnableReviveLimit()
    AddEffect(card, EFT_AREA, {
      {"SetCode", EFC_SPSUMMON_PROC}, {"SetProperty", RULE_OF_THE_CARD}, {"SetRange", ZONE_EXTRA},
      {"SetValue", summon_type},
      -- The core also asks without a monster, to learn whether the effect is in force at all.
      {"SetCondition", function(_, monster, ...) return not monster or possible(monster, ...) end},
      {"SetTarget", function(_, player, _, _, _, _, _, _, _, monster, ...)
        local chosen = choose(player, monster, ...)
        materials = chosen and ListOf(chosen)
        return chosen ~= nil
      end},
      {"SetOperation", function()
        local group = GroupOf(materials)
        card:SetMaterial(group)
        spend(card, group)
      end},
    })
  end
end

local function ToGraveAs(reason)
  return function(_, materials) Duel.SendtoGrave(materials, WHY_MATERIAL | reason) end
end

-- One tuner and any number of non-tuners, whose levels add up to the monster's.
function SynchroMaterials()
  local function NonTuner(card, monster) return card:IsNotTuner(monster) end
  local function NonTunerCount(least, most)
    return math.max((least or 0) - 1, 1), most and most - 1 or MONSTER_SLOT_COUNT
  end
  return ExtraDeckProcedure(SUMT_SYNCHRO, function(monster, required, pool, ...)
    local least, most = NonTunerCount(...)
    return Duel.CheckSynchroMaterial(monster, nil, NonTuner, least, most, required, pool)
  end, function(player, monster, required, pool, ...)
    local least, most = NonTunerCount(...)
    return Duel.SelectSynchroMaterial(player, monster, nil, NonTuner, least, most, required, pool)
  end, ToGraveAs(WHY_SYNCHRO))
end

-- `count` monsters whose level is the monster's rank.
function XyzMaterials(count)
  return ExtraDeckProcedure(SUMT_XYZ, function(monster, pool, least, most)
    return count >= (least or count) and count <= (most or count) and
        Duel.CheckXyzMaterial(monster, nil, monster:GetOriginalRank(), count, count, pool)
  end, function(player, monster, pool)
    return Duel.SelectXyzMaterial(player, monster, nil, monster:GetOriginalRank(), count, count, pool)
  end, function(monster, materials)
    for _, material in ipairs(ListOf(materials)) do
      local underneath = material:GetOverlayGroup()
      if #underneath > 0 then Duel.SendtoGrave(underneath, WHY_RULE) end
    end
    Duel.Overlay(monster, materials)
  end)
end

-- A link monster counts as one material, or as many as its rating.
local function RatingsReach(rating, materials, first)
  if first > #materials then return rating == 0 end
  local own_rating = materials[first]:GetLink()
  return RatingsReach(rating - 1, materials, first + 1) or
      own_rating > 1 and RatingsReach(rating - own_rating, materials, first + 1)
end

-- At least `fewest` monsters that pass the filter, and that add up to the monster's link rating.
function LinkMaterials(fewest, filter)
  local function Usable(card, monster)
    return card:IsFaceup() and card:IsCanBeLinkMaterial(monster) and (not filter or filter(card))
  end
  local function ChoiceFor(monster, pool, least, most)
    local player, rating = monster:GetControler(), monster:GetLink()
    least = math.max(fewest, least or 0)
    return {
      pool = ListOf(pool and pool:Filter(Usable, nil, monster) or
                    Duel.GetMatchingGroup(Usable, player, ZONE_MONSTER, 0, nil, monster)),
      most = math.min(rating, most or rating),
      accepts = function(materials)
        return #materials >= least and RatingsReach(rating, materials, 1) and LeavesRoomFor(monster, player, materials)
      end,
    }
  end
  return ExtraDeckProcedure(SUMT_LINK, function(monster, pool, required, ...)
    return (not required or Usable(required, monster)) and CanChoose(ChoiceFor(monster, pool, ...), {required})
  end, function(player, monster, pool, required, ...)
    return Choose(ChoiceFor(monster, pool, ...), player, CHOOSE_LINK_MATERIALS, required, Duel.IsSummonCancelable())
  end, ToGraveAs(WHY_LINK))
end

------------------------------------------------------------------------------------------------------------------------
-- Pendulum summons.

local function BetweenScales(card, effect, player, low, high)
  local level = card:GetLevel()
  return level > low and level < high and (card:IsLocation(ZONE_HAND) or card:IsFaceup()) and
      card:IsCanBeSpecialSummoned(effect, SUMT_PENDULUM, player, false, false)
end

-- The left scale offers the summon for both. Nil while the other is missing.
local function PendulumChoice(effect, scale)
  local player = scale:GetControler()
  local right = Duel.GetFieldCard(player, ZONE_PENDULUM, 1)
  if not right or right == scale then return nil end
  local low, high = scale:GetLeftScale(), right:GetRightScale()
  if low > high then low, high = high, low end
  local room_from_hand = Duel.GetLocationCount(player, ZONE_MONSTER)
  local room_from_extra = Duel.GetLocationCountFromEx(player, player, nil, CTYPE_PENDULUM)
  local zones = (room_from_hand > 0 and ZONE_HAND or 0) | (room_from_extra > 0 and ZONE_EXTRA or 0)
  return {
    pool = ListOf(Duel.GetMatchingGroup(BetweenScales, player, zones, 0, nil, effect, player, low, high)),
    most = Duel.GetUsableMZoneCount(player),
    accepts = function(monsters)
      local from_hand = 0
      for _, monster in ipairs(monsters) do
        if monster:IsLocation(ZONE_HAND) then from_hand = from_hand + 1 end
      end
      return from_hand <= room_from_hand and #monsters - from_hand <= room_from_extra
    end,
  }
end

local function CanPendulumSummon(effect, scale)
  if not scale then return true end
  local choice = PendulumChoice(effect, scale)
  return choice ~= nil and CanChoose(choice, {})
end

local function PendulumSummon(effect, player, _, _, _, _, _, _, scale, summoned)
  summoned:Merge(Choose(PendulumChoice(effect, scale), player, CHOOSE_TO_SUMMON))
end

local place_as_scale = Activation {from = ZONE_HAND}

-- Lets the monster be placed in a pendulum zone, and summon between the scales from there.
function PendulumScale()
  return function(card)
    place_as_scale(card)
    AddEffect(card, EFT_AREA, {
      {"SetCode", EFC_SPSUMMON_GROUP_PROC}, {"SetDescription", TEXT_PENDULUM_SUMMON}, {"SetProperty", RULE_OF_THE_CARD},
      {"SetRange", ZONE_PENDULUM}, {"SetCountLimit", 1, PENDULUM_SUMMON_COUNT}, {"SetValue", SUMT_PENDULUM},
      {"SetCondition", CanPendulumSummon}, {"SetOperation", PendulumSummon},
    })
  end
end

------------------------------------------------------------------------------------------------------------------------
-- Summons that a spell makes.

local function SummonProperly(act, monster, summon_type)
  Duel.BreakEffect()
  if Duel.SpecialSummon(monster, summon_type, act.player, act.player, false, true, FACE_UP) > 0 then
    monster:CompleteProcedure()
  end
end

-- Whether each of the filters, from `first` on, can have a material of its own.
local function FitRecipe(recipe, materials, first, used)
  if first > #recipe then return true end
  for i, material in ipairs(materials) do
    local bit = 1 << i
    if used & bit == 0 and recipe[first](material) and FitRecipe(recipe, materials, first + 1, used | bit) then
      return true
    end
  end
  return false
end

-- One material for each filter.
function FusionMaterials(...)
  local recipe = {...}
  local function Usable(card, monster)
    for _, filter in ipairs(recipe) do
      if filter(card) then return card:IsCanBeFusionMaterial(monster) end
    end
    return false
  end
  -- `summoner` is the player who needs a zone for the monster, or PLAYER_NONE.
  local function ChoiceFor(monster, pool, summoner)
    return {
      pool = ListOf(pool:Filter(Usable, nil, monster)),
      most = #recipe,
      accepts = function(materials)
        return #materials == #recipe and FitRecipe(recipe, materials, 1, 0) and
            (summoner == PLAYER_NONE or LeavesRoomFor(monster, summoner, materials))
      end,
    }
  end
  return function(card)
    card:EnableReviveLimit()
    AddEffect(card, EFT_OWN_CARD, {
      {"SetCode", EFC_FUSION_MATERIAL}, {"SetProperty", RULE_OF_THE_CARD},
      {"SetCondition", function(_, pool, required, summoner)
        return not pool or CanChoose(ChoiceFor(card, pool, summoner), {required})
      end},
      {"SetOperation", function(_, player, pool, _, _, _, _, _, required, summoner)
        Duel.SetFusionMaterial(Choose(ChoiceFor(card, pool, summoner), player, CHOOSE_FUSION_MATERIALS, required))
      end},
    })
  end
end

local function FusionPool(act)
  return Duel.GetFusionMaterial(act.player):Filter(function(card) return not card:IsImmuneToEffect(act.effect) end, nil)
end

local fusion_monsters = Own(ZONE_EXTRA, OfType(CTYPE_FUSION), function(monster, act)
  act.materials = act.materials or FusionPool(act)
  return monster:IsCanBeSpecialSummoned(act.effect, SUMT_FUSION, act.player, false, false) and
      monster:CheckFusionMaterial(act.materials, nil, act.player)
end)

-- The activation of a spell that fuses monsters of the hand and the field.
function FusionSpell()
  return Activation {
    does = CATEGORY_SPECIAL_SUMMON,
    needs = fusion_monsters,
    effect = function(act)
      local monster = fusion_monsters:Choose(act, CHOOSE_TO_SUMMON):GetFirst()
      if not monster then return end
      local materials = Duel.SelectFusionMaterial(act.player, monster, act.materials, nil, act.player)
      monster:SetMaterial(materials)
      Duel.SendtoGrave(materials, WHY_EFFECT | WHY_MATERIAL | WHY_FUSION)
      SummonProperly(act, monster, SUMT_FUSION)
    end,
  }
end

function RitualMonster()
  return function(card) card:EnableReviveLimit() end
end

-- On a full field only monsters that give up a main zone will do.
local function RitualPool(act, monster)
  local has_room = HasRoom(act)
  return Duel.GetRitualMaterial(act.player):Filter(function(card)
    return card:IsCanBeRitualMaterial(monster) and (has_room or Duel.GetMZoneCount(act.player, card) > 0)
  end, monster)
end

-- The activation of a spell that summons a ritual monster of the hand that passes the filter, for monsters whose levels
-- reach its own.
function RitualSpell(filter)
  local monsters = Own(ZONE_HAND, OfType(CTYPE_RITUAL), filter, function(monster, act)
    return monster:IsCanBeSpecialSummoned(act.effect, SUMT_RITUAL, act.player, false, true) and
        RitualPool(act, monster):CheckWithSumGreater(Card.GetRitualLevel, monster:GetLevel(), monster)
  end)
  return Activation {
    does = CATEGORY_SPECIAL_SUMMON,
    needs = monsters,
    effect = function(act)
      local monster = monsters:Choose(act, CHOOSE_TO_SUMMON):GetFirst()
      if not monster then return end
      Caption(act.player, CHOOSE_TO_RELEASE)
      local materials =
          RitualPool(act, monster):SelectWithSumGreater(act.player, Card.GetRitualLevel, monster:GetLevel(), monster)
      monster:SetMaterial(materials)
      Duel.ReleaseRitualMaterial(materials)
      SummonProperly(act, monster, SUMT_RITUAL)
    end,
  }
end
