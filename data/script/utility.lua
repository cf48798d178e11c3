-- What card scripts are written in. A script lists its card's abilities:
--
--   Abilities {
--     Ignition {
--       once = true,
--       cost = PayLife(500),
--       target = Theirs(ZONE_MONSTER, FaceUp),
--       effect = function(act) Duel.Destroy(act.target, WHY_EFFECT) end,
--     },
--   }
--
-- data/README.md lists the abilities and their keys. Nothing here may walk a table with `pairs`: its order differs
-- from run to run, and a replay would no longer play.

-- The sets and counters that strings.conf names.
SET_KILN = 0x101
SET_BRINE = 0x102
SET_ORRERY = 0x103
COUNTER_EMBER = 0x1

-- Texts of strings.conf.
CHOOSE_TO_RELEASE = 500
CHOOSE_TO_DESTROY = 502
CHOOSE_TO_BANISH = 503
CHOOSE_TO_RETURN = 505
CHOOSE_TO_TAKE = 506
CHOOSE_TO_SUMMON = 509
CHOOSE_FUSION_MATERIALS = 511
CHOOSE_LINK_MATERIALS = 533
CHOOSE_TARGET = 551
local TEXT_USE_INSTEAD = 96
local TEXT_ACTIVATE = 1150

-- How long something that an effect gives to a card lasts.
WHILE_FACE_UP = RSTF_KIND_EVENT | RSTF_STANDARD
THIS_TURN = WHILE_FACE_UP | RSTF_AT_PHASE | STEP_END

local HINTS_PER_CARD = 16

local function AsList(value)
  return type(value) == "table" and not getmetatable(value) and value or {value}
end

function Caption(player, text)
  Duel.Hint(HINT_SELECT_TEXT, player, text)
end

-- Makes an effect of `card`. `settings` is a list of setter calls, such as {"SetCode", EFC_PIERCE}; one without a value
-- is left out.
function NewEffect(card, effect_type, settings)
  local effect = Effect.CreateEffect(card)
  effect:SetType(effect_type)
  for _, call in ipairs(settings) do
    if call[2] then effect[call[1]](effect, call[2], call[3]) end
  end
  return effect
end

function AddEffect(card, effect_type, settings)
  card:RegisterEffect(NewEffect(card, effect_type, settings))
end

------------------------------------------------------------------------------------------------------------------------
-- An act is one use of an ability: whose it is, and the event that it answers.

local Act = {}
Act.__index = Act

function ActOf(effect, player, event_cards, event_player, event_value, event_effect)
  player = player or effect:GetHandlerPlayer()
  return setmetatable({
    effect = effect, card = effect:GetHandler(), player = player, rival = 1 - player,
    event_cards = event_cards, event_player = event_player, event_value = event_value, event_effect = event_effect,
  }, Act)
end

-- Turns a function of an act into one that the core can call.
local function WithAct(body)
  return body and function(...) return body(ActOf(...)) end
end

-- The description id of one of the card's `hints`, counted from 1.
local function HintOf(card, number)
  return card:GetOriginalCode() * HINTS_PER_CARD + number - 1
end

function Act:Hint(number) return HintOf(self.card, number) end

-- Whether the card is still face-up where it was when the ability was activated.
function Act:CardRemains() return self.card:IsRelateToEffect(self.effect) and self.card:IsFaceup() end

function Act:Draw(count) return Duel.Draw(self.player, count, WHY_EFFECT) end
function Act:Heal(amount) return Duel.Recover(self.player, amount, WHY_EFFECT) end
function Act:Burn(amount) return Duel.Damage(self.rival, amount, WHY_EFFECT) end

-- Adds cards to their owner's hand and shows them to the opponent.
function Act:Fetch(cards)
  if Duel.SendtoHand(cards, nil, WHY_EFFECT) > 0 then Duel.ConfirmCards(self.rival, cards) end
end

function Act:Summon(cards, positions)
  if HasRoom(self) then Duel.SpecialSummon(cards, 0, self.player, self.player, false, false, positions or FACE_UP) end
end

function Act:SummonTokens(code, count)
  for _ = 1, math.min(count, (Duel.GetLocationCount(self.player, ZONE_MONSTER))) do
    Duel.SpecialSummonStep(Duel.CreateToken(self.player, code), 0, self.player, self.player, false, false, FACE_UP)
  end
  Duel.SpecialSummonComplete()
end

-- Puts an effect on a face-up card.
function Act:Give(card, code, value, duration)
  if card:IsFacedown() then return end
  card:RegisterEffect(NewEffect(self.card, EFT_OWN_CARD, {
    {"SetCode", code}, {"SetValue", value}, {"SetProperty", EFP_UNDISABLEABLE}, {"SetReset", duration},
  }))
end

function Act:AtEndPhase(body)
  Duel.RegisterEffect(NewEffect(self.card, EFT_AREA | EFT_CONTINUOUS, {
    {"SetCode", EVC_PHASE_WINDOW_BASE + STEP_END}, {"SetCountLimit", 1}, {"SetReset", RSTF_AT_PHASE | STEP_END},
    {"SetOperation", body},
  }), self.player)
end

-- Negates the activation that the ability answers, and destroys its card.
function Act:Counter()
  local card = self.event_effect:GetHandler()
  if Duel.NegateActivation(self.event_value) and card:IsRelateToEffect(self.event_effect) then
    Duel.Destroy(card, WHY_EFFECT)
  end
end

------------------------------------------------------------------------------------------------------------------------
-- Tests of an act, for `when` and `needs`.

function HasRoom(act) return Duel.GetLocationCount(act.player, ZONE_MONSTER) > 0 end
function OwnTurn(act) return Duel.GetTurnPlayer() == act.player end
function RivalsTurn(act) return Duel.GetTurnPlayer() == act.rival end
function ByRival(act) return act.event_player == act.rival end
function CanDraw(count) return function(act) return Duel.IsPlayerCanDraw(act.player, count) end end
function SummonedBy(summon_type) return function(act) return act.card:IsSummonType(summon_type) end end

function CanSummonToken(code)
  return function(act)
    return HasRoom(act) and Duel.IsPlayerCanSpecialSummonMonster(act.player, code, nil, nil, nil, nil, nil, nil, nil)
  end
end

local function AllHold(tests, ...)
  for i = 1, #tests do
    if not tests[i](...) then return false end
  end
  return true
end

------------------------------------------------------------------------------------------------------------------------
-- Filters. Each takes a card, and the act on whose behalf it is asked.

function AnyCard() return true end
function FaceUp(card) return card:IsFaceup() end
function Another(card, act) return card ~= act.card end
function CanGoToHand(card) return card:IsAbleToHand() end
function CanChangeSides(card) return card:IsControlerCanBeChanged() end
function CanBeSummoned(card, act) return card:IsCanBeSpecialSummoned(act.effect, 0, act.player, false, false) end
function Named(code) return function(card) return card:IsCode(code) end end
function InSet(set) return function(card) return card:IsSetCard(set) end end
function OfType(types) return function(card) return card:IsType(types) end end
function OfAttribute(attribute) return function(card) return card:IsAttribute(attribute) end end
function UpToLevel(level) return function(card) return card:IsLevelBelow(level) end end

------------------------------------------------------------------------------------------------------------------------
-- A query names the cards in some places that pass some filters. As a test it asks whether there is any.

local Query = {}
Query.__index = Query

local function NewQuery(own, theirs, ...)
  local filters = {...}
  return setmetatable({
    own = own, theirs = theirs,
    filter = #filters > 1 and function(card, act) return AllHold(filters, card, act) end or filters[1],
  }, Query)
end

function Own(zones, ...) return NewQuery(zones, 0, ...) end
function Theirs(zones, ...) return NewQuery(0, zones, ...) end
function Either(zones, ...) return NewQuery(zones, zones, ...) end

function Query:__call(act)
  return Duel.IsExistingMatchingCard(self.filter, act.player, self.own, self.theirs, 1, nil, act)
end

function Query:Cards(act)
  return Duel.GetMatchingGroup(self.filter, act.player, self.own, self.theirs, nil, act)
end

-- A group of one card, or an empty one when there is none to choose.
function Query:Choose(act, caption)
  local cards = self:Cards(act)
  if #cards == 0 then return cards end
  Caption(act.player, caption)
  return cards:Select(act.player, 1, 1, nil)
end

------------------------------------------------------------------------------------------------------------------------
-- Costs.

function PayLife(amount)
  return {
    possible = function(act) return Duel.CheckLPCost(act.player, amount) end,
    pay = function(act) Duel.PayLPCost(act.player, amount) end,
  }
end

local function Discardable(card) return card:IsDiscardable() end
local discardable_cards = Own(ZONE_HAND, Another, Discardable)

DiscardACard = {
  possible = discardable_cards,
  pay = function(act) Duel.DiscardHand(act.player, Discardable, 1, 1, WHY_COST | WHY_DISCARD, act.card) end,
}

DiscardThisCard = {
  possible = function(act) return act.card:IsDiscardable() end,
  pay = function(act) Duel.SendtoGrave(act.card, WHY_COST | WHY_DISCARD) end,
}

ReleaseAnotherMonster = {
  possible = function(act) return Duel.CheckReleaseGroup(act.player, nil, 1, act.card) end,
  pay = function(act) Duel.Release(Duel.SelectReleaseGroup(act.player, nil, 1, 1, act.card), WHY_COST) end,
}

DetachAMaterial = {
  possible = function(act) return act.card:CheckRemoveOverlayCard(act.player, 1, WHY_COST) end,
  pay = function(act) act.card:RemoveOverlayCard(act.player, 1, 1, WHY_COST) end,
}

-- From anywhere on the player's side of the field.
function SpendCounters(counter, count)
  return {
    possible = function(act) return Duel.IsCanRemoveCounter(act.player, 1, 0, counter, count, WHY_COST) end,
    pay = function(act) Duel.RemoveCounter(act.player, 1, 0, counter, count, WHY_COST) end,
  }
end

------------------------------------------------------------------------------------------------------------------------
-- Abilities. Each is a function that gives a card its effects; `next_hint` hands out the card's hints in order.

function Abilities(abilities)
  function self_table.initial_effect(card)
    local hints_used = 0
    local function next_hint()
      hints_used = hints_used + 1
      return HintOf(card, hints_used)
    end
    for _, ability in ipairs(abilities) do ability(card, next_hint) end
  end
end

local function HomeZone(card)
  local card_type = card:GetOriginalType()
  if card_type & CTYPE_MONSTER ~= 0 then return ZONE_MONSTER end
  return card_type & CTYPE_FIELD ~= 0 and ZONE_FIELD_SPELL or ZONE_SPELL
end

-- The core calls a cost or target function twice: to ask whether it can be done (stage 0), and then to do it.
local function InTwoStages(possible, perform)
  return function(effect, player, cards, event_player, value, event_effect, _, _, stage)
    return (stage == 0 and possible or perform)(ActOf(effect, player, cards, event_player, value, event_effect))
  end
end

local function Targeting(spec)
  local needs, query = AsList(spec.needs), spec.target
  if not spec.needs and not query then return nil end
  return InTwoStages(function(act)
    return AllHold(needs, act) and
        (not query or Duel.IsExistingTarget(query.filter, act.player, query.own, query.theirs, 1, nil, act))
  end, function(act)
    if not query then return end
    Caption(act.player, spec.caption or CHOOSE_TARGET)
    Duel.SelectTarget(act.player, query.filter, act.player, query.own, query.theirs, 1, 1, nil, act)
  end)
end

-- An ability whose target has gone does nothing.
local function Resolving(spec)
  if not spec.target then return WithAct(spec.effect) end
  return WithAct(function(act)
    act.target = Duel.GetTargetsRelateToChain():GetFirst()
    if act.target then spec.effect(act) end
  end)
end

local function Activated(spec, effect_type, default_event, properties)
  properties = (properties or 0) | (spec.target and EFP_CARD_TARGET or 0) |
      (spec.in_damage_step and EFP_DURING_DAMAGE_STEP or 0)
  local condition, targeting, resolving = WithAct(spec.when), Targeting(spec), Resolving(spec)
  local cost = spec.cost and InTwoStages(spec.cost.possible, spec.cost.pay)
  local needs_range = effect_type & (EFT_CARD_ACTIVATION | EFT_OWN_CARD) == 0
  return function(card, next_hint)
    local description = spec.effect and next_hint() or TEXT_ACTIVATE
    for _, event in ipairs(AsList(spec.on or default_event)) do
      AddEffect(card, effect_type, {
        {"SetDescription", description}, {"SetCode", event}, {"SetProperty", properties}, {"SetCategory", spec.does},
        {"SetRange", spec.from or needs_range and HomeZone(card)}, {"SetCountLimit", spec.once and 1},
        {"SetHintTiming", spec.timing}, {"SetCondition", condition}, {"SetCost", cost}, {"SetTarget", targeting},
        {"SetOperation", resolving},
      })
    end
  end
end

function Activation(spec) return Activated(spec, EFT_CARD_ACTIVATION, EVC_FREE_CHAIN) end
function Ignition(spec) return Activated(spec, EFT_IGNITION, 0) end
function Quick(spec) return Activated(spec, EFT_QUICK_OPTIONAL, EVC_FREE_CHAIN) end
function Flip(spec) return Activated(spec, EFT_OWN_CARD | EFT_ON_FLIP, EVC_FLIP) end

function Trigger(spec)
  local scope = spec.from and EFT_AREA or EFT_OWN_CARD
  if spec.forced then return Activated(spec, scope | EFT_TRIGGER_FORCED) end
  return Activated(spec, scope | EFT_TRIGGER_OPTIONAL, nil, EFP_DELAYED)
end

-- Answers an event anywhere at once, without a chain link.
function Reaction(spec)
  local condition, operation = WithAct(spec.when), WithAct(spec.effect)
  return function(card)
    AddEffect(card, EFT_AREA | EFT_CONTINUOUS, {
      {"SetCode", spec.on}, {"SetRange", HomeZone(card)}, {"SetCondition", condition}, {"SetOperation", operation},
    })
  end
end

-- Applies to the card itself.
function Passive(code, value)
  return function(card) AddEffect(card, EFT_OWN_CARD, {{"SetCode", code}, {"SetValue", value}}) end
end

-- Applies to the monster that the card is equipped to.
function Worn(code, value)
  return function(card) AddEffect(card, EFT_EQUIPPED, {{"SetCode", code}, {"SetValue", value}}) end
end

-- Applies to the cards of the query `over`. Without a value, `effect` works it out once, and may ask the player.
function Aura(spec)
  local over = spec.over or NewQuery()
  local filter = over.filter and function(effect, card) return over.filter(card, ActOf(effect)) end
  return function(card)
    AddEffect(card, EFT_AREA, {
      {"SetCode", spec.code}, {"SetValue", spec.value}, {"SetProperty", spec.properties},
      {"SetRange", spec.from or HomeZone(card)}, {"SetTargetRange", over.own, over.theirs}, {"SetTarget", filter},
      {"SetOperation", WithAct(spec.effect)},
    })
  end
end

-- Offers to pay `cost` instead when battle or an effect would destroy cards that pass the filter `covers`.
function Safeguard(spec)
  local function Covered(card, act)
    return card:IsReason(WHY_BATTLE | WHY_EFFECT) and not card:IsReason(WHY_SUBSTITUTE) and spec.covers(card, act)
  end
  local offer = InTwoStages(
    function(act) return act.event_cards:IsExists(Covered, 1, nil, act) and spec.cost.possible(act) end,
    function(act) return Duel.SelectEffectYesNo(act.player, act.card, TEXT_USE_INSTEAD) end)
  return function(card)
    AddEffect(card, EFT_AREA | EFT_CONTINUOUS, {
      {"SetCode", EFC_DESTROY_REPLACE}, {"SetRange", HomeZone(card)}, {"SetTarget", offer},
      {"SetValue", function(effect, doomed) return Covered(doomed, ActOf(effect)) end},
      {"SetOperation", WithAct(spec.cost.pay)},
    })
  end
end

function HoldsCounters(counter)
  return function(card) card:EnableCounterPermit(counter) end
end

-- The activation of an equip spell, which any face-up monster may wear.
function Equipment()
  local activation = Activation {
    does = CATEGORY_EQUIP,
    target = Either(ZONE_MONSTER, FaceUp),
    effect = function(act)
      if act:CardRemains() and act.target:IsFaceup() then Duel.Equip(act.player, act.card, act.target) end
    end,
  }
  return function(card, next_hint)
    activation(card, next_hint)
    AddEffect(card, EFT_OWN_CARD, {{"SetCode", EFC_EQUIP_LIMIT}, {"SetValue", 1}, {"SetProperty", EFP_UNDISABLEABLE}})
  end
end

------------------------------------------------------------------------------------------------------------------------
-- Puzzles.

local function LayOut(player, side)
  Debug.SetPlayerInfo(player, side.life, 0, 0)
  local function Place(codes, zone, position, first_slot)
    for i, code in ipairs(codes or {}) do
      Debug.AddCard(code, player, player, zone, first_slot and first_slot + i - 1 or 0, position, true)
    end
  end
  Place(side.attackers, ZONE_MONSTER, FACE_UP_ATTACK, 1)
  Place(side.defenders, ZONE_MONSTER, FACE_UP_DEFENSE, 1 + #(side.attackers or {}))
  Place(side.hand, ZONE_HAND, FACE_DOWN)
  Place(side.graveyard, ZONE_GRAVE, FACE_UP)
  Place(side.extra, ZONE_EXTRA, FACE_DOWN_DEFENSE)
end

-- Lays out a position that the player has to win in one turn.
function Puzzle(spec)
  Debug.SetAIName(spec.rival.name)
  Debug.ReloadFieldBegin(DOPT_FIRST_TURN_BATTLE | DOPT_AUTO_ANSWER_SECOND)
  LayOut(0, spec.player)
  LayOut(1, spec.rival)
  Debug.ReloadFieldEnd()
  Debug.ShowHint(spec.hint)

  local time_is_up = Effect.GlobalEffect()
  time_is_up:SetType(EFT_AREA | EFT_CONTINUOUS)
  time_is_up:SetCode(EVC_TURN_END)
  time_is_up:SetOperation(function() Duel.SetLP(0, 0) end)
  Duel.RegisterEffect(time_is_up, 0)
end
