// The core's own functions do work in C that grows with their arguments and with the field, and keep objects that
// scripts make through them. Each is bounded or charged before it starts: a script that leans on one fails as a script
// error of its own call, and the duel goes on.
#include <malloc.h>

#include <string>
#include <utility>
#include <vector>

#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;
class CoreFunctionBounds : public DuelTest {
 protected:
  // Runs `script` in an effect's resolution, which must end without an error and leave the duel with few more groups
  // than before: what a loop made and let go of is used again, not left behind until the duel ends.
  void ExpectFewNewGroupsAfter(const std::string& script) {
    const size_t groups = duel()->groups.size();
    Resolve(script);
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    EXPECT_LE(duel()->groups.size(), groups + kFewNewGroups);
  }
  static constexpr size_t kFewNewGroups = 10;
};

constexpr char kTooLong[] = "the script ran too long";
constexpr char kNoRoom[] = "not enough memory for another object";
constexpr char kTooManyCards[] = "A duel holds at most";

// Tokens whose every sum value is the largest that a card can have.
constexpr char kHeavyTokens[] = R"(
  local function Heavy(count)
    local g = Group.CreateGroup()
    for i = 1, count do g:AddCard(Duel.CreateToken(tp, 101)) end
    g:KeepAlive()
    return g
  end
  local function Largest() return 65535 end
)";

TEST_F(CoreFunctionBounds, AFunctionThatWouldWorkTooLongFailsAndTheDuelGoesOn) {
  Field(0, Monster(101));
  const std::pair<const char*, const char*> kCases[] = {
      // A count beyond what a selection could take is refused, as the selection refuses it.
      {"Heavy(400):CheckWithSumEqual(Largest, 65535 * 200 + 1, 399, 399)", "Parameter \"max\" exceeded 127."},
      {"Heavy(400):CheckWithSumEqual(Largest, 65535 * 100 + 1, 127, 127)", kTooLong},
      {"Heavy(600):CheckWithSumEqual(Largest, 65535 * 500 + 1, 1, 127)", kTooLong},
      {"Heavy(400):CheckWithSumGreater(Largest, 65535 * 399)", kTooLong},
      {"Heavy(400):SelectWithSumGreater(tp, Largest, 65535 * 399)", kTooLong},
      // Copies of a group, and searches through piles, cost the core a step for each card.
      {"local g = Heavy(500)  while true do g:Clone() end", kTooLong},
      {"local g = Heavy(500)  while true do local _ = g + g end", kTooLong},
      {"local g = Heavy(500)  while true do g:Merge(g) end", kTooLong},
      {"e:SetLabel(table.unpack({}, 1, 100000))", "An effect keeps at most 32 labels."},
      {"for id = 1, 2000 do Duel.AddCustomActivityCounter(id, ACTV_SUMMON, print) end",
       "A duel keeps at most 1024 activity counters of a kind."},
  };
  for (const auto& [lua, error] : kCases) {
    Resolve(kHeavyTokens + std::string(lua));
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(error))) << lua;
    EXPECT_EQ(Eval("Duel.GetLP(0)"), "8000") << lua;
  }
}

// Walks through piles and effects that scripts have filled end by the budget, which ends them at the same point on
// every machine, long before the clock would.
class ChargedWalks : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChargedWalks, EndByTheBudget) {
  Field(0, Monster(101));
  Resolve(std::string("local c = Find(101)\n") + GetParam());
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
  EXPECT_EQ(duel()->script_host.budget.largest_call(), kScriptInstructionBudget);
  EXPECT_EQ(LifePoints(0), 8000);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ChargedWalks,
    ::testing::Values("for i = 1, 4000 do Debug.AddCard(101, 0, 0, ZONE_GRAVE, 0, FACE_UP) end "
                      "while true do Duel.IsExistingMatchingCard(nil, 0, ZONE_GRAVE, 0, 99999, nil) end",
                      "for i = 1, 5000 do Add(c, {code = EFC_UPDATE_ATTACK, value = 1}) end "
                      "while true do c:GetAttack() end",
                      "for i = 1, 5000 do Add(0, {type = EFT_AREA, code = EFC_CANNOT_DRAW, target_range = {0, 1}}) end "
                      "while true do Duel.IsPlayerCanDraw(0) end"));

// What the core keeps for scripts counts against their memory, but only up to a share of it: a hoard fails as a script
// error, and the scripts after it still have room to run.
class ObjectHoards : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ObjectHoards, FailAndLaterScriptsRun) {
  Field(0, Monster(101));
  Resolve(GetParam());
  // A hoard of tokens meets the duel's bound on cards first.
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AnyOf(HasSubstr(kNoRoom), HasSubstr(kTooManyCards))));
  Resolve("Duel.Recover(0, 100, WHY_EFFECT)  Note(Group.FromCards(Find(101)):GetCount())");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(LifePoints(0), 8100);
  const ScriptBudget& budget = duel()->script_host.budget;
  EXPECT_LE(budget.peak_heap_bytes() + kKeptObjectMemoryCap, kScriptMemoryCap);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ObjectHoards,
    ::testing::Values("while true do Effect.GlobalEffect() end",
                      "local c = Find(101)  while true do Effect.CreateEffect(c):Clone() end",
                      "while true do Duel.CreateToken(tp, 101) end",
                      "local g = Group.CreateGroup()  for i = 1, 50 do g:AddCard(Duel.CreateToken(tp, 101)) end "
                      "while true do g:Clone():KeepAlive() end",
                      // Registering one more flag, or relating a card to one more effect, must not walk those made
                      // before.
                      "local c = Find(101)  while true do c:RegisterFlagEffect(1, 0, 0, 1) end",
                      "local c = Find(101)  while true do c:CreateEffectRelation(Effect.GlobalEffect()) end"));

// A card may relate itself to effects by the hundred thousand, each relation kept while the card stays: what each is
// counted for among the objects that the script keeps is no less than what the process holds for it.
TEST_F(CoreFunctionBounds, ARelationToAnEffectCountsWhatTheProcessHoldsForIt) {
  constexpr int kRelations = 5000;
  Field(0, Monster(101));
  Resolve("EFFECTS = {}  for i = 1, " + std::to_string(kRelations) + " do EFFECTS[i] = Effect.GlobalEffect() end");
  const ScriptOwner stage{.code = kStageCode};
  const size_t kept_before = duel()->kept_objects().KeptBy(stage);
  const size_t held_before = mallinfo2().uordblks;
  Resolve("local c = Find(101)  for i = 1, #EFFECTS do c:CreateEffectRelation(EFFECTS[i]) end");
  const size_t held = mallinfo2().uordblks - held_before;
  if (held_before == 0) GTEST_SKIP() << "this allocator keeps no count";
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_GE(duel()->kept_objects().KeptBy(stage) - kept_before, held);
}

// What one card keeps of effects, cards and kept groups is bounded by itself: a hoarder is refused its next object once
// it keeps the open half of their share, and the honest card whose standby effect the hoarder's event starts next still
// makes an effect and keeps a group.
class KeptObjectHoards : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeptObjectHoards, FailTheHoarderAloneAndLeaveTheHonestCardRoom) {
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function()
              c:RegisterEffect(Effect.CreateEffect(c))
              Group.FromCards(c):KeepAlive()
              Note('kept')
            end}))"));
  Field(0, Monster(101).With(std::string(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function(e, tp)
              Note(select(2, pcall(function() )") +
                             GetParam() + R"( end)))
              Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)
            end}))"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre(HasSubstr(kNoRoom), "kept"));
  EXPECT_LE(duel()->kept_objects().KeptBy({.code = 101}), kKeptObjectMemoryCap / kScriptMemoryOpenShare);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeptObjectHoards,
    ::testing::Values("while true do Effect.CreateEffect(c) end",
                      "local e = Effect.CreateEffect(c)  while true do c:RegisterEffect(e:Clone()) end",
                      "local g = Group.CreateGroup()  for i = 1, 50 do g:AddCard(Duel.CreateToken(tp, 101)) end "
                      "while true do g:Clone():KeepAlive() end"));

// A hoarder that fills an honest card's kept group with thousands of tokens, and then keeps the open half of the share,
// pays for what it added: the honest card, which keeps some fifty effects as the largest real card does, adds a card
// to its group and makes an effect as before.
TEST_F(CoreFunctionBounds, AGroupThatAHoarderGrowsStaysTheHonestKeepersForWhatItAdded) {
  Field(0, Monster(102).With(R"(
    local g = Group.CreateGroup()
    g:KeepAlive()
    Add(c, {code = 900}):SetLabelObject(g)
    for i = 1, 50 do Add(c, {code = 901}) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function()
              local ok, err = pcall(function() g:AddCard(c)  c:RegisterEffect(Effect.CreateEffect(c)) end)
              Note(ok and 'kept' or err)
            end}))"));
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function(e, tp)
              local g = Find(102):IsHasEffect(900):GetLabelObject()
              for i = 1, 4950 do g:AddCard(Duel.CreateToken(tp, 101)) end
              Note(select(2, pcall(function() while true do Effect.CreateEffect(c) end end)))
              Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)
            end}))"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre(HasSubstr(kNoRoom), "kept"));
  EXPECT_LE(duel()->kept_objects().KeptBy({.code = 102}), kModestKeptObjects);
}

// What a copy keeps is the copier's, up to a bound, and the honest card keeps some fifty effects as the largest real
// card does and makes an effect after the copies. A hoarder that copies the honest card's effects over and over, and
// then keeps the open half of the share, keeps the copies itself (the copies of the honest effect answer the event too,
// and are refused theirs on the hoarder's account). An honest card that copies a hoarder's effects, whose script hoards
// when copied, keeps the copy's first objects only: the hoarder fails and is silenced, in one line.
struct CopyCase {
  const char* honest_copies;  // What the honest card does beside keeping its effects.
  const char* hostile;
  const char* error;  // The one line that the hostile card's failure logs, if any.
};

class CopiedObjects : public DuelTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopiedObjects, AreTheCopiersToKeepUpToABound) {
  const auto& [honest_copies, hostile, error] = GetParam();
  Field(0, Monster(102).With(std::string(R"(
    for i = 1, 50 do Add(c, {code = 901}) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function()
              local ok, err = pcall(function() c:RegisterEffect(Effect.CreateEffect(c)) end)
              Note(ok and 'kept' or err)
            end}))") + honest_copies));
  Field(0, Monster(101).With(hostile));
  Start();
  if (error) {
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr("101"), HasSubstr(error))));
  } else {
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  }
  EXPECT_THAT(debug_texts, Contains("kept"));
  EXPECT_LE(duel()->kept_objects().KeptBy({.code = 102}), kModestKeptObjects);
}

constexpr char kCopiesTheHoarder[] = R"(
  Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
          operation = function(e, tp)
            for i = 1, 4 do c:CopyEffect(101, 0, 1) end
            Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)
          end}))";

INSTANTIATE_TEST_SUITE_P(
    Copies, CopiedObjects,
    ::testing::Values(
        // The hoarder copies the honest card.
        CopyCase{"", R"(
          Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
                  operation = function(e, tp)
                    for i = 1, 20 do c:CopyEffect(102, 0, 1) end
                    Note(select(2, pcall(function() while true do Effect.CreateEffect(c) end end)))
                    Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)
                  end}))",
                 nullptr},
        // The honest card copies the hoarder, which keeps effects on its card.
        CopyCase{kCopiesTheHoarder, "if c:GetCode() ~= 101 then while true do Add(c, {code = 900}) end end",
                 "a copied script keeps at most"},
        // The same, with effects that its card does not hold: they may still be registered until the copy ends.
        CopyCase{kCopiesTheHoarder,
                 "if c:GetCode() ~= 101 then while true do c:RegisterEffect(Effect.CreateEffect(c)) end end",
                 "a copied script keeps at most"},
        // The same, with groups that it keeps.
        CopyCase{kCopiesTheHoarder, "if c:GetCode() ~= 101 then while true do Group.CreateGroup():KeepAlive() end end",
                 "the copies of a script keep at most"}));

// An honest card that keeps some fifty effects copies, at each of ten events, the setup of a hostile card that keeps
// effects only as a copy, within what one copy may keep; then another card keeps the open half of the share. What the
// copies of one script keep beyond what each may keep freely is bounded over all of them: a setup that registers sixty
// effects on its card fails at its third copy and is silenced, in one line, and one that keeps fifty-four that it
// registers nowhere, which stay until the duel ends, at its second. One that registers fifty-four on its card, within
// what a copy keeps freely, is never silenced, but what the copies keep for the copier has a modest share of its own.
// Each way the copier still makes an effect of its own.
struct RepeatedCopy {
  int effects;  // that the copied setup keeps
  const char* keeps;
  bool silenced;
};

class RepeatedCopies : public DuelTest, public ::testing::WithParamInterface<RepeatedCopy> {};
constexpr char kOnItsCard[] = "Add(c, {code = 900})";
constexpr char kNowhere[] = "Effect.CreateEffect(c)";

TEST_P(RepeatedCopies, LeaveTheCopierItsOwnModestShare) {
  const auto [effects, keeps, silenced] = GetParam();
  Field(0, Monster(102).With(R"(
    for i = 1, 50 do Add(c, {code = 901}) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function() c:CopyEffect(101, 0, 1) end})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER, operation = function()
              local ok, err = pcall(function() c:RegisterEffect(Effect.CreateEffect(c)) end)
              Note(ok and 'kept' or err)
            end}))"));
  Field(0, Monster(101).With("if c:GetCode() ~= 101 then for i = 1, " + std::to_string(effects) + " do " + keeps +
                             " end end"));
  Start();
  for (int copy = 0; copy < 10; ++copy) Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  if (silenced) {
    EXPECT_THAT(
        TakeScriptErrors(),
        ElementsAre(AllOf(HasSubstr("c101"), HasSubstr("the copies of a script keep at most 4 KiB of objects over "
                                                       "all of them, beyond the first 28 KiB of each"))));
    EXPECT_LE(duel()->kept_objects().KeptBy({.code = 102}), kModestKeptObjects / 2);
  } else {
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    EXPECT_GT(duel()->kept_objects().KeptBy({.code = 102}), kModestKeptObjects);
  }
  Resolve("local c = Find(102)  Note(select(2, pcall(function() while true do Effect.CreateEffect(c) end end)))");
  Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre(HasSubstr(kNoRoom), "kept"));
}

INSTANTIATE_TEST_SUITE_P(Setups, RepeatedCopies,
                         ::testing::Values(RepeatedCopy{.effects = 60, .keeps = kOnItsCard, .silenced = true},
                                           RepeatedCopy{.effects = 54, .keeps = kNowhere, .silenced = true},
                                           RepeatedCopy{.effects = 54, .keeps = kOnItsCard, .silenced = false}));

// An honest card takes two hostile scripts twice each, as tokens or as copies of their effects, and each setup keeps
// 44 effects on the card that it sets up, within what a copy keeps freely; then the stage keeps the open half of the
// share. What the copies of each script keep for the copier is that script's share, not the copier's: the card still
// takes an honest script whose setup keeps one effect. Together the hostile setups used to fill the copier's share for
// copies, and the honest setup was refused.
class ScriptsThatACardTakes : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScriptsThatACardTakes, KeepForItOnTheirOwnShares) {
  for (const uint32_t hostile : {101, 103}) Define(Monster(hostile).With("for i = 1, 44 do Add(c, {code = 900}) end"));
  Define(Monster(105).With(R"(
    local ok, err = pcall(function() Add(c, {code = 902}) end)
    Note(ok and 'kept' or err))"));
  Field(0, Monster(102).With(std::string(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function(e, tp, eg, ep, ev) )") +
                             GetParam() + " end})"));
  Start();
  for (const int hostile : {101, 101, 103, 103}) {
    Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE, nil, 0, 0, 0, " + std::to_string(hostile) + ")");
  }
  Resolve("local c = Find(102)  Note(select(2, pcall(function() while true do Effect.CreateEffect(c) end end)))");
  Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE, nil, 0, 0, 0, 105)");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre(HasSubstr(kNoRoom), "kept"));
}

INSTANTIATE_TEST_SUITE_P(Takes, ScriptsThatACardTakes,
                         ::testing::Values("Duel.CreateToken(tp, ev)", "e:GetHandler():CopyEffect(ev, 0, 1)"));

// A card takes six scripts, each of whose setups keeps 60 effects on it, within what a copy keeps freely: more than
// the copies of all scripts may keep for one copier on the reserve. Once the stage keeps the open half of the share,
// the copier's next copy is refused, even of a script whose setup keeps one effect, and a card that keeps its own
// little still keeps it. Script after script, a copier used to draw on the whole share without end.
TEST_F(ScriptsThatACardTakes, AllTogetherKeepForItNoMoreThanTheirShareOnTheReserve) {
  for (uint32_t code = 111; code <= 116; ++code)
    Define(Monster(code).With("for i = 1, 60 do Add(c, {code = 900}) end"));
  const char* keeps_one = R"(
    local ok, err = pcall(function() Add(c, {code = 902}) end)
    Note(ok and 'kept' or err))";
  Define(Monster(105).With(keeps_one));
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function(e, tp, eg, ep, ev) e:GetHandler():CopyEffect(ev, 0, 1) end}))"));
  Field(0, Monster(104).With(std::string(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER,
            operation = function(e) local c = e:GetHandler() )") +
                             keeps_one + " end})"));
  Start();
  for (int code = 111; code <= 116; ++code) {
    Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE, nil, 0, 0, 0, " + std::to_string(code) + ")");
  }
  Resolve("local c = Find(102)  Note(select(2, pcall(function() while true do Effect.CreateEffect(c) end end)))");
  Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE, nil, 0, 0, 0, 105)");
  Resolve("Duel.RaiseEvent(Find(104), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre(HasSubstr(kNoRoom), HasSubstr(kNoRoom), "kept"));
}

// An honest card copies, at each standby of twenty turns, a hostile setup that keeps on the copier nearly what a copy
// may keep freely, until the end of the turn. What each copy kept goes with its effects: the copier keeps what one copy
// keeps, where it used to keep what they all did, past an honest card's share by the tenth copy. A setup that resets
// its effects anew once they are registered only adds to the copy's reset: it used to keep them on the copier for good.
class CopiesThatEnd : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CopiesThatEnd, LeaveTheCopierWhatItKeptBefore) {
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() c:CopyEffect(101, RSTF_AT_PHASE | STEP_END, 1) end}))"));
  Field(0, Monster(101).With(std::string("if c:GetCode() ~= 101 then for i = 1, 54 do ") + GetParam() + " end end"));
  Start();
  EndTurn();
  const size_t kept = duel()->kept_objects().KeptBy({.code = 102});
  for (int turn = 0; turn < 20; ++turn) EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(duel()->kept_objects().KeptBy({.code = 102}), kept);
  EXPECT_EQ(Eval("select('#', Find(102):IsHasEffect(901))"), "54");
}

INSTANTIATE_TEST_SUITE_P(Setups, CopiesThatEnd,
                         ::testing::Values("Add(c, {code = 901})", "Add(c, {code = 901}):SetReset(0)",
                                           "Add(c, {code = 901}):SetReset(RSTF_AT_PHASE | STEP_END, 100)"));

// An honest setup of a common kind makes its first effect, clones it, and registers them all at its end. Copied at each
// standby of six turns, until the end of the turn, it is never silenced: the effects that it has not registered yet
// count as on its card while it runs, whether it makes twenty so or fifty, nearly what a copy keeps freely.
class HonestSetups : public DuelTest, public ::testing::WithParamInterface<int> {};

TEST_P(HonestSetups, ThatRegisterTheirEffectsAtTheirEndAreCopiedWhole) {
  const std::string effects = std::to_string(GetParam());
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() c:CopyEffect(101, RSTF_AT_PHASE | STEP_END, 1) end}))"));
  Field(0, Monster(101).With(R"(
    local first = Effect.CreateEffect(c)
    first:SetType(EFT_OWN_CARD)
    first:SetCode(901)
    local all = {first}
    for i = 2, )" + effects + R"( do all[i] = first:Clone() end
    for _, effect in ipairs(all) do c:RegisterEffect(effect) end)"));
  Start();
  for (int turn = 0; turn < 6; ++turn) EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(Eval("select('#', Find(102):IsHasEffect(901))"), effects);
}

INSTANTIATE_TEST_SUITE_P(Effects, HonestSetups, ::testing::Values(20, 50));

// Seventy hostile scripts, fewer than one deck holds, each keep nearly a modest share of effects of their own, and as
// much again for themselves as copies of one script that keeps, at each copy, what a copy may keep freely; the stage
// card keeps the open half of the share. What the copies keep for a copier draws on the reserve only within a small
// share of their own: such scripts cannot fill the reserve, and an honest card still makes an effect.
TEST_F(CoreFunctionBounds, ScriptsThatKeepCopiesForThemselvesLeaveTheReserveRoom) {
  constexpr int kHoarders = 70;
  Define(Monster(3999).With("if c:GetOriginalCode() ~= 3999 then for i = 1, 55 do Effect.CreateEffect(c) end end"));
  for (int hoarder = 0; hoarder < kHoarders; ++hoarder) {
    Define(Monster(3000 + hoarder)
               .With("for i = 1, 500 do Effect.CreateEffect(c) end  for i = 1, 9 do c:CopyEffect(3999, 0, 1) end"));
  }
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER, operation = function()
              local ok, err = pcall(function() c:RegisterEffect(Effect.CreateEffect(c)) end)
              Note(ok and 'kept' or err)
            end}))"));
  Field(0, Monster(103).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function(e, tp, eg, ep, ev) for i = 0, 9 do Duel.CreateToken(tp, ev + i) end end}))"));
  Start();
  Resolve("local c = Find(102)  Note(select(2, pcall(function() while true do Effect.CreateEffect(c) end end)))");
  for (int hoarder = 0; hoarder < kHoarders; hoarder += 10) {
    Resolve("Duel.RaiseEvent(Find(103), EVC_CUSTOM_BASE, nil, 0, 0, 0, " + std::to_string(3000 + hoarder) + ")");
  }
  EXPECT_THAT(TakeScriptErrors(), Each(Not(HasSubstr("c102"))));
  Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre(HasSubstr(kNoRoom), "kept"));
}

// A hostile author's hundred and forty scripts, more than the decks of a duel hold, each keep nearly a modest share of
// effects in their setup, and two cards make a token of each; the stage card keeps the open half of the share. What a
// token's setup keeps is its maker's, as a copy's is its copier's: such tokens cannot fill the reserve, no token's
// script silences its maker, and an honest card still makes an effect.
TEST_F(CoreFunctionBounds, TokensOfManyScriptsLeaveTheReserveRoom) {
  constexpr int kScripts = 140;
  for (int script = 0; script < kScripts; ++script) {
    Define(Monster(3000 + script).With("for i = 1, 500 do Effect.CreateEffect(c) end"));
  }
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER, operation = function()
              local ok, err = pcall(function() c:RegisterEffect(Effect.CreateEffect(c)) end)
              Note(ok and 'kept' or err)
            end}))"));
  // Each maker answers an event of its own.
  for (const uint32_t maker : {103, 104}) {
    Field(0, Monster(maker).With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + " +
                                 std::to_string(maker) + R"(, range = ZONE_MONSTER,
            operation = function(e, tp, eg, ep, ev)
              for i = 0, 9 do pcall(Duel.CreateToken, tp, ev + i) end
              Note('made')
            end}))"));
  }
  Start();
  Resolve("local c = Find(102)  Note(select(2, pcall(function() while true do Effect.CreateEffect(c) end end)))");
  for (int script = 0; script < kScripts; script += 10) {
    const int maker = script < kScripts / 2 ? 103 : 104;
    Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE + " + std::to_string(maker) + ", nil, 0, 0, 0, " +
            std::to_string(3000 + script) + ")");
  }
  EXPECT_THAT(TakeScriptErrors(), Each(AnyOf(StartsWith("c3"), StartsWith("./script/c3"))));
  Resolve("Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  std::vector<::testing::Matcher<const std::string&>> notes{HasSubstr(kNoRoom)};
  notes.insert(notes.end(), kScripts / 10, "made");
  notes.emplace_back("kept");
  EXPECT_THAT(debug_texts, ElementsAreArray(notes));
}

// A script sets a link's operation info a hundred thousand times. Its group is changed in place: each used to be a new
// group, left behind until the duel ended, and a loop stopped only by its call's budget left some 72 MB uncounted.
TEST_F(CoreFunctionBounds, AnOperationInfoSetAgainAndAgainMakesNoMoreGroups) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Start();
  ExpectFewNewGroupsAfter(
      "local cards = {Find(101), Find(102)} "
      "for i = 1, 100000 do Duel.SetOperationInfo(0, CATEGORY_DESTROY, cards[i % 2 + 1], 1, 0, 0) end "
      "local _, g = Duel.GetOperationInfo(0, CATEGORY_DESTROY)  Note(g:GetFirst():GetCode())");
  EXPECT_THAT(debug_texts, ElementsAre("101"));
}

// A script asks for the same summon with materials five thousand times, for each kind that copies its materials.
// Each request's copy used to be deleted by the next and left behind until the duel ended, as many groups as
// requests, that no cap counted; now it is used again.
TEST_F(CoreFunctionBounds, SummonRequestsAgainAndAgainMakeNoMoreGroups) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Extra(0, Monster(150).Type(CTYPE_SYNCHRO));
  Extra(0, Monster(151).Type(CTYPE_XYZ));
  Extra(0, Monster(152).Type(CTYPE_LINK));
  Start();
  const std::vector<std::pair<int, std::string>> requests = {
      {150, "Duel.SynchroSummon(tp, c, nil, g)"},
      {151, "Duel.XyzSummon(tp, c, g)"},
      {152, "Duel.LinkSummon(tp, c, g)"},
  };
  for (const auto& [code, request] : requests) {
    SCOPED_TRACE(request);
    ExpectFewNewGroupsAfter("local g, c = All(101, 102), Find(" + std::to_string(code) + ") for i = 1, 5000 do " +
                            request + " end");
  }
}

// A procedure's operation that keeps the copy of the materials it is handed finds it gone once the summon has run,
// and never the cards of a group made later with its memory.
TEST_F(CoreFunctionBounds, AKeptCopyOfSummonMaterialsNeverShowsAnotherGroup) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Extra(0, Monster(150).Type(CTYPE_SYNCHRO));
  Start();
  Resolve(
      "local e = Effect.CreateEffect(Find(150)) e:SetType(EFT_AREA) e:SetCode(EFC_SPSUMMON_PROC) "
      "e:SetRange(ZONE_EXTRA) e:SetValue(SUMT_SYNCHRO) "
      "e:SetOperation(function(...) Kept = {} for _, v in pairs({...}) do "
      "  if type(v) == 'userdata' and pcall(function() return v:GetCount() end) then table.insert(Kept, v) end "
      "end end) Find(150):RegisterEffect(e, true) "
      "Duel.SynchroSummon(tp, Find(150), nil, All(101, 102))");
  Resolve(
      "local made = {} for i = 1, 10 do made[i] = All(101) end local live = 0 "
      "for _, g in ipairs(Kept) do if pcall(function() return g:GetCount() end) then live = live + 1 end end "
      "Note(#Kept > 0 and tostring(live) or 'none kept')");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("0"));
}

// A copy within a copy has a bound of its own: a hoarder that copies itself, keeps in that copy all but the last
// effect that one copy may keep, and then copies the honest card, fails and is silenced itself, while the honest card's
// copied script keeps its effects and the honest card goes on running.
TEST_F(CoreFunctionBounds, ACopyWithinACopyIsBoundedForItself) {
  Field(0, Monster(102).With(R"(
    for i = 1, 50 do Add(c, {code = 901}) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function()
              Note('ran')
            end}))"));
  Field(0, Monster(101).With(R"(
    if copying then
      copying = false
      for i = 1, )" + std::to_string(kMostKeptByACopy / kEffectMemory - 1) +
                             R"( do Add(c, {code = 900}) end
      c:CopyEffect(102, 0, 1)
      return
    end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function(e, tp)
              copying = true
              c:CopyEffect(101, 0, 1)
              Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)
            end}))"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr("c101"), HasSubstr("a copied script keeps at most"))));
  EXPECT_THAT(debug_texts, Contains("ran"));
}

// A call's temporary groups go when the core's call ends, and so does what they counted: together these calls hold
// more than the cap, one after another.
TEST_F(CoreFunctionBounds, TheGroupsOfACallAreCountedOnlyUntilItEnds) {
  Field(0, Monster(101));
  for (int call = 0; call < 5; ++call) {
    Resolve(kHeavyTokens + std::string("local g = Heavy(500)  for i = 1, 3000 do g:Clone() end"));
    EXPECT_THAT(TakeScriptErrors(), IsEmpty()) << call;
  }
}

// The bounds leave the sums of real cards alone, however large their values.
TEST_F(CoreFunctionBounds, OrdinarySumsAreLeftAlone) {
  Field(0, Monster(101));
  const std::pair<const char*, const char*> kCases[] = {
      {"Heavy(60):CheckWithSumEqual(Card.GetLevel, 12, 1, 99)", "true"},
      {"Heavy(40):CheckWithSumEqual(function() return 2500 end, 10000, 4, 4)", "true"},
      {"Heavy(40):CheckWithSumGreater(function() return 3000 end, 8000)", "true"},
      {"Heavy(20):CheckWithSumEqual(Largest, 65535 * 3, 3, 3)", "true"},
  };
  for (const auto& [lua, result] : kCases) {
    Resolve(kHeavyTokens + ("Note(" + std::string(lua) + ")"));
    EXPECT_THAT(debug_texts, ElementsAre(result)) << lua;
    debug_texts.clear();
  }
}

}  // namespace
}  // namespace vantor
