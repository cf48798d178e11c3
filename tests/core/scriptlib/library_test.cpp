// What scripts rely on in the Card, Effect, Group and Debug libraries.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

// The tests run short Lua snippets in a duel where player 0 holds three monsters and a trap, and
// compare results, script errors, messages and zones with what scripts rely on. Lists of cases go
// through Expect, which evaluates each body directly. Code that has to run inside an operation
// goes through Resolve, after which the test answers prompts and reads debug_texts or the field.
// Many expected numbers come from the levels 2, 4 and 6 and the attacks 1200, 1800 and 1800 given
// here, so a change to these cards changes the sums and maxima below.
const TestCard kSquire = Monster(101, 1200, 800).Level(2);
const TestCard kKnight = Monster(102, 1800, 1000).Level(4);
const TestCard kGiant = Monster(103, 1800, 2000).Level(6);
const TestCard kSnare = Trap(104);

class Library : public DuelTest {
 protected:
  Library() {
    for (const TestCard& card : {kSquire, kKnight, kGiant}) Field(0, card);
    Backrow(0, kSnare);
    RunLua("squire, knight, giant, snare = Find(101), Find(102), Find(103), Find(104)");
  }

  // Each case is a function body and what it gives: its results, or its error without the script's position.
  void Expect(const std::vector<std::pair<std::string, std::string>>& cases) {
    // Outcome passes on the results of a successful pcall and otherwise strips the leading script
    // position from the error. The parentheses around gsub keep its first result; without them the
    // number of replacements would follow the message as a second result.
    RunLua(R"lua(
      function Outcome(ok, ...)
        if ok then return ... end
        return ((...):gsub("^.-:%d+: ", ""))
      end)lua");
    for (const auto& [body, outcome] : cases) {
      // Each case gets a new effect e and a new group g, but the cards are the same throughout a
      // list. What one case does to a card is still there for the next, so the order of the cases
      // can matter.
      EXPECT_EQ(Eval("Outcome(pcall(function() local e, g = Effect.CreateEffect(squire), All(101, 102, 103) " + body +
                     " end))"),
                outcome)
          << body;
    }
  }
};

TEST_F(Library, ArgumentsAreCheckedInOrderAndConvertedLoosely) {
  // The number of arguments is checked before their types: IsCode(g) complains of the count
  // although g is no card either. Labels are converted without an error: 3.5 and a table become 0,
  // '7' becomes 7, and -1 wraps to 4294967295.
  Expect({
      {"Card.IsCode(g)", "2 Parameters are needed."},
      {"Card.GetCode(g)", "Parameter 1 should be \"Card\"."},
      {"Card.GetCode(setmetatable({}, getmetatable(squire)))", "Parameter 1 should be \"Card\"."},
      {"Card.RemoveCounter()", "Action is not allowed here."},
      {"squire:IsCanBeSynchroMaterial(nil)", "Parameter 2 should be \"Card\"."},
      {"return squire:IsSynchroSummonable(5)", "false"},
      {"return 5 & g", "Parameter 1 should be \"Card\" or \"Group\"."},
      {"e:SetLabelObject(5)", "Parameter 2 should be \"Card\" or \"Effect\" or \"Group\"."},
      {"e:SetLabel(3.5, '7', {}, -1) return e:GetLabel()", "0 7 0 4294967295"},
      {"e:SetCostCheck(0) return e:IsCostChecked()", "true"},
  });
}

TEST_F(Library, CardsCompareAndRemember) {
  // IsCode skips nil and needs just one match. The cases on flag 9 build on each other: first
  // there is none, then two with labels 1 and 2, of which SetFlagEffectLabel changes the first to
  // give 5 and 2, and at last the reset removes both.
  Expect({
      {"return squire:IsCode(nil, 102, 101), squire:IsCode(102, 0)", "true false"},
      {"return snare:IsLevelBelow(12), snare:IsAttack(0), squire:IsLevelBelow(-1)", "false false true"},
      {"Add(giant, {code = EFC_EXTRA_FUSION_CODE, value = 7}) return giant:IsCode(7), giant:GetFusionCode()",
       "false 103 7"},
      {"return squire:GetFlagEffectLabel(9), squire:SetFlagEffectLabel(9, 1)", "nil false"},
      {"for label = 1, 2 do squire:RegisterFlagEffect(9, 0, 0, 0, label) end squire:SetFlagEffectLabel(9, 5) "
       "return squire:GetFlagEffectLabel(9)",
       "5 2"},
      {"squire:ResetFlagEffect(9) return squire:GetFlagEffect(9)", "0"},
      {"Debug.PreAddCounter(knight, 5, 3) return knight:GetCounter(5), knight:GetCounter(0)", "3 1"},
  });
}

TEST_F(Library, EffectSettersCompleteWhatTheyAreGiven) {
  // A bare EFT_ON_FLIP becomes a forced trigger, while an optional one given with it stays
  // optional. Setting all or none of the property bits after SetValue must not change whether the
  // value is read back as a number or a function. A clone keeps its operation when the original
  // loses its own.
  Expect({
      {"e:SetType(EFT_IGNITION) return e:GetType() == EFT_IGNITION | EFT_AREA | EFT_HAS_ACTION", "true"},
      {"e:SetType(EFT_ON_FLIP) return e:IsHasType(EFT_TRIGGER_FORCED), e:GetCode() == EVC_FLIP", "true true"},
      {"e:SetType(EFT_ON_FLIP | EFT_TRIGGER_OPTIONAL) return e:IsHasType(EFT_TRIGGER_FORCED)", "false"},
      {"e:SetValue(2.9) e:SetProperty(-1) return e:GetValue()", "2"},
      {"e:SetValue(Note) e:SetProperty(0) return e:GetValue() == Note", "true"},
      {"e:SetOperation(Note) local copy = e:Clone() e:SetOperation(nil) "
       "return e:GetOperation(), copy:GetOperation() == Note",
       "nil true"},
  });
}

TEST_F(Library, GroupsCombineAndSurviveChangesDuringAWalk) {
  // With g as 101 to 103, the symmetric difference with 101 and 104 is 102, 103 and 104, and g
  // itself stays at 3. GetSum leaves out the knight removed during the walk, 2 + 6 = 8 instead of
  // 12, whereas FilterCount still counts both cards besides the exempt squire after the group is
  // cleared. A selected card binds one check only: no sum with the knight's 4 makes 8, but the
  // next call finds 2 + 6.
  Expect({
      {"return #(snare + g), #(g - squire), #(g & All(101, 104)), #(g ~ All(101, 104)), #g", "4 2 1 3 3"},
      {"g:GetFirst() g:AddCard(snare) g:GetNext()", "Called Group.GetNext without calling Group.GetFirst first."},
      {"return g:GetSum(function(c) g:RemoveCard(c) g:RemoveCard(knight) return c:GetLevel() end)", "8"},
      {"return g:FilterCount(function() g:Clear() return true end, squire)", "2"},
      {"local best, attack = g:GetMaxGroup(Card.GetAttack) return #best, attack", "2 1800"},
      {"return g:IsExists(Card.IsCode, 0, nil, 999), g:IsExists(Card.IsCode, 0, nil, 101)", "false true"},
      {"Duel.SetSelectedCard(knight) "
       "return g:CheckWithSumEqual(Card.GetLevel, 8, 0, 3), g:CheckWithSumEqual(Card.GetLevel, 8, 0, 3)",
       "false true"},
  });
}

TEST_F(Library, OnlyAGroupKeptAliveOutlastsItsEffect) {
  // Both groups sit in Lua globals, so a reference from the script is not enough to keep a group
  // usable once the operation has ended.
  Resolve("lost, kept = All(101), All(102) kept:KeepAlive()");
  Expect({{"return #kept", "1"}, {"return #lost", "Parameter 1 refers to a deleted object."}});
}

TEST_F(Library, ASumSelectionReturnsOnlyTheCardsThatWereNotForced) {
  // The forced squire brings level 2, which leaves 6 of the 8 to find. Only the giant fits, and
  // the returned group holds it without the squire.
  Resolve(R"lua(
    Duel.SetSelectedCard(squire)
    local chosen = All(101, 102, 103):SelectWithSumEqual(tp, Card.GetLevel, 8, 1, 2)
    Note(#chosen, chosen:GetFirst():GetCode()))lua");
  Choose({kGiant});
  EXPECT_THAT(debug_texts, ElementsAre("1 103"));
}

TEST_F(Library, TheFieldIsNotReloadedUnderACardsScriptOrAStartedDuel) {
  // The three refusals come from a card's script as it is loaded, from an operation, and from a
  // script run after the start of the duel.
  Hand(0, Monster(105).With("Debug.ReloadFieldBegin(0)"));
  Resolve("Debug.ReloadFieldBegin(0)");
  RunLua("Debug.ReloadFieldBegin(0)");
  const auto refused = HasSubstr("Action is not allowed here.");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(refused, refused, refused));
  EXPECT_THAT(Monsters(0), ElementsAre(kSquire, kKnight, kGiant));
}

TEST_F(Library, AFilterCannotWaitForTheDuel) {
  const Texts calls = {"AdjustAll()",
                       "ConfirmCards(0, c)",
                       "ConfirmDecktop(0, 1)",
                       "ConfirmExtratop(0, 1)",
                       "EquipComplete()",
                       "NegateAttack()",
                       "RDComplete()",
                       "Readjust() Duel.Readjust() Duel.Readjust() Duel.Readjust()",
                       "RockPaperScissors()",
                       "SelectSynchroMaterial(0, c, nil, nil, 1, 1)",
                       "SelectTunerMaterial(0, c, c, nil, nil, 1, 1)"};
  for (const std::string& call : calls) {
    // All(101) holds one card, so the callback runs once and leaves one error. The main prompt
    // must come back afterwards, which shows that the refused call did not leave the duel waiting.
    Resolve("All(101):ForEach(function(c) Duel." + call + " end)");
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("Action is not allowed here."))) << call;
    EXPECT_EQ(Asked().type, DMSG_PROMPT_MAIN) << call;
  }
  EXPECT_THAT(TakeEvents({DMSG_REVEAL_CARDS, DMSG_REVEAL_DECK_TOP, DMSG_REVEAL_EXTRA_TOP}), IsEmpty());
}

TEST_F(Library, WhatNamesNobodyDoesNothing) {
  // Player 256 is tested beside 2 because it would turn into player 0 if it were cut to a byte
  // before the range check.
  Expect({
      {"return Duel.GetLP(2)", ""},
      {"return Duel.GetLP(256)", ""},
      {"return Duel.GetFieldCard(0, ZONE_MONSTER, 99) == nil", "true"},
      {"return Debug.AddCard(101, 0, 2, ZONE_HAND, 0, 0)", ""},
      {"Duel.Readjust() Duel.NegateRelatedChain(squire, 0) Duel.ChangeAttacker(squire) return Duel.GetAttacker()",
       "nil"},
  });
}

TEST_F(Library, SelectFieldAsksForNoMoreZonesThanItOffers) {
  // The mask ~3 excludes all zones but those of bits 0 and 1, so the 5 asked for come down to 2.
  Resolve("Duel.SelectField(tp, 5, ZONE_MONSTER, 0, ~3)");
  EXPECT_EQ(Asked().amount, 2);
}

TEST_F(Library, AMessageIsWholeBeforeEffectsAnswerItsEvent) {
  Backrow(0, Trap(105));
  Field(1, Monster(106, 0));
  Field(1, Monster(107, 0));
  RunLua(R"lua(
    local function Hint() Duel.Hint(HINT_NUMBER, 0, 77) return false end
    for _, code in ipairs({EVC_MOVED, EVC_ATTACK_TARGETED}) do
      Add(0, {type = EFT_AREA | EFT_CONTINUOUS, code = code, condition = Hint})
    end
    Add(0, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_ATTACK_DECLARED, operation = function()
      Duel.ChangeAttackTarget(Find(107))
    end}))lua");
  const auto type_after_last = [&](uint8_t type) {
    // The search runs backwards, and base() of a reverse iterator points one element past the
    // match, which is the message that came right after the last one of this type.
    return std::ranges::find(messages.rbegin(), messages.rend(), type, &CoreMessage::type).base()->type;
  };
  Resolve("Duel.ShuffleSetCard(All(104, 105))");
  ASSERT_EQ(TakeEvents({DMSG_SET_CARDS_SHUFFLED}).size(), 1u);
  EXPECT_EQ(type_after_last(DMSG_SET_CARDS_SHUFFLED), DMSG_HINT);
  Attack(kKnight, 106);
  // The second attack message comes from the change of target to 107, which is why 107 and not 106
  // ends up in the graveyard.
  ASSERT_EQ(TakeEvents({DMSG_ATTACK}).size(), 2u);
  EXPECT_EQ(type_after_last(DMSG_ATTACK), DMSG_HINT);
  EXPECT_THAT(Graveyard(1), ElementsAre(107));
}

TEST_F(Library, AnEffectRefusedByAnImmuneCardLivesOnElsewhere) {
  RunLua("Add(giant, {code = EFC_IMMUNE, value = function() return true end})");
  Resolve(R"lua(
    local boost = Add(squire, {code = EFC_UPDATE_ATTACK, value = 100})
    Note(giant:RegisterEffect(boost), knight:RegisterEffect(boost))
    knight:RegisterEffect(Add(giant, {code = EFC_UPDATE_ATTACK, value = 100})))lua");
  EndTurn();
  EndTurn();
  EXPECT_THAT(debug_texts, ElementsAre("nil -1"));
  EXPECT_EQ(Eval("squire:GetAttack(), knight:GetAttack(), giant:GetAttack()"), "1300 1900 1800");
}

TEST_F(Library, AReplacedSummonLeavesNoMaterialsBehind) {
  Extra(0, Monster(105).Type(CTYPE_XYZ));
  Hand(0, Monster(106).With(R"lua(
    Add(c, {type = EFT_AREA, code = EFC_SPSUMMON_PROC, range = ZONE_HAND,
            operation = function(e, tp, eg, ep, ev, re, r, rp, c, materials) Note(materials) end}))lua"));
  // The second summon takes the place of the first before that is carried out. Card 105 never
  // arrives, and the procedure of 106 must see nil instead of the materials 101 and 102.
  Resolve("Duel.XyzSummon(tp, Find(105), All(101, 102)) Duel.SpecialSummonRule(tp, Find(106))");
  PassAll();
  EXPECT_THAT(debug_texts, ElementsAre("nil"));
  EXPECT_THAT(Monsters(0), ElementsAre(kSquire, kKnight, kGiant, 106));
}

}  // namespace
}  // namespace vantor
