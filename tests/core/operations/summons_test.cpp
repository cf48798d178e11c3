// Every kind of summon and set, played out: what is asked, what is reported, and in which order.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

// Level 7 is what the tuner's 3 and a monster of level 4 add up to, and the tests below lean on
// that sum. The helper in the script returns a function, which is then applied to the card.
const TestCard kSynchro = Monster(150).Level(7).Type(CTYPE_SYNCHRO).With("SynchroMaterials()(c)");
const TestCard kXyz = Monster(151).Type(CTYPE_XYZ).With("XyzMaterials(2)(c)");
const TestCard kLink = Monster(152).Level(2).Markers(0x28).With("LinkMaterials(2)(c)");
// Level 3 also keeps it out of the Xyz summon below, whose materials are monsters of level 4.
const TestCard kTuner = Monster(153).Level(3).Type(CTYPE_TUNER);

// Negates the summon that raises `event`, and leaves the monster to the rules.
TestCard Denial(const std::string& event) {
  // The third argument of the operation is the group of monsters being summoned, and it is passed
  // on whole.
  return Trap(160).With("Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_" + event +
                        ", operation = function(e, tp, summoned) Duel.NegateSummon(summoned) end})");
}

class Summons : public DuelTest {
 protected:
  // Starts the duel, and from then on notes the name of each event of a summon.
  void Begin() {
    // The order matters: the opening prompts are passed and their messages thrown away before the
    // watchers are registered, so a test sees just what follows this call.
    PassAll();
    TakeEvents();
    // The constant is looked up in _G by its name, so the loop needs no table of codes. Lua makes
    // a new `name` for each round, so each operation notes its own event.
    RunLua(R"(
      for name in ("BECOMING_MATERIAL USED_AS_MATERIAL SUMMONING SUMMON_SUCCESS SPSUMMONING SPSUMMON_SUCCESS FLIP " ..
                   "FLIP_SUMMONING FLIP_SUMMON_SUCCESS POSITION_CHANGED MONSTER_SET SPELL_TRAP_SET " ..
                   "PROCEDURE_SUMMON_DONE"):gmatch("%S+") do
        Add(0, {type = EFT_AREA | EFT_CONTINUOUS, code = _G["EVC_" .. name], operation = function() Note(name) end})
      end)");
  }

  // Counts the monsters already placed, so a test can put special ones in the first zones and have
  // the rest filled up to five.
  void FillMonsterZones(const TestCard& card) {
    while (Monsters(0).size() < 5) Field(0, card);
  }

  // Forbids player 0 every position for the card.
  static std::string ForbidPositions(uint32_t code) {
    // Gives back Lua text instead of running it, so that a test can run it at once or place it
    // inside the operation of another effect. The target function narrows the ban to one code.
    return "Add(0, {code = EFC_SUMMON_POSITION_LIMIT, property = EFP_TARGETS_PLAYERS, target_range = {1, 0}, "
           "target = function(e, c) return c:IsCode(" +
           std::to_string(code) + ") end})";
  }

  // The card stays in the hand, nothing moves, and nothing says that a summon happened.
  void ExpectNeverArrived(uint32_t code) {
    // Call this after Begin(): the last check reads the notes of its watchers, and without them it
    // would pass whatever happened.
    EXPECT_THAT(CardsIn(0, ZONE_HAND), Contains(code));
    EXPECT_THAT(TakeEvents({DMSG_MOVE, DMSG_SUMMONING, DMSG_SUMMONED, DMSG_SPECIAL_SUMMONING, DMSG_SPECIAL_SUMMONED,
                            DMSG_CARD_SET}),
                IsEmpty());
    EXPECT_THAT(debug_texts, Not(Contains(::testing::AnyOf("SUMMON_SUCCESS", "SPSUMMON_SUCCESS", "MONSTER_SET"))));
  }
};

// ---- From the hand ----

TEST_F(Summons, TributesLeaveBeforeTheMonsterArrives) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Hand(0, Monster(103).Level(7));
  Hand(0, Monster(104));
  Begin();
  Summon(103);
  Choose({101, 102});
  EXPECT_THAT(TakeEvents(),
              ElementsAre("MOVE 101 0:monster:0:1 0:grave:0:5 0x1a", "MOVE 102 0:monster:1:1 0:grave:1:5 0x1a",
                          "MOVE 103 0:hand:0:10 0:monster:0:1 0x0", "SUMMONING 103 0:monster:0:1", "SUMMONED"));
  // The materials are announced before the summon, but count as used only after it could have been
  // negated.
  EXPECT_THAT(debug_texts, ElementsAre("BECOMING_MATERIAL", "SUMMONING", "USED_AS_MATERIAL", "SUMMON_SUCCESS"));
  EXPECT_EQ(Eval("Find(103):IsSummonType(SUMT_TRIBUTE), #Find(103):GetMaterial()"), "true 2");
  // 104 needs no tribute and is still in the hand, so an empty list shows that the summon of the
  // turn is used.
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
}

TEST_F(Summons, CancellingTheTributesCostsNothing) {
  Field(0, Monster(101));
  Hand(0, Monster(102).Level(5));
  Begin();
  Summon(102);
  Cancel();
  // No message at all may come from the cancelled attempt, and the same summon can then be started
  // afresh.
  EXPECT_THAT(TakeEvents(), IsEmpty());
  Summon(102);
  Choose({101});
  EXPECT_THAT(Monsters(0), ElementsAre(102));
}

TEST_F(Summons, AReductionMakesTheTributeOptionalAndCountsOncePerKey) {
  // The value returns the amount, 1, and a key, 77; reductions that share a key count once.
  const std::string reduction = "Add(c, {code = EFC_DECREASE_TRIBUTE, value = function() return 1, 77 end})";
  Field(0, Monster(101));
  Hand(0, Monster(102).Level(5).With(reduction));
  Hand(0, Monster(103).Level(7).With(reduction).With(reduction));
  // Level 7 asks for two tributes. Both reductions of 103 carry the key 77, so the minimum drops
  // by one and not by two: from 1 to 2 tributes.
  EXPECT_EQ(Eval("Find(103):GetTributeRequirement()"), "1 2");
  Summon(102);
  // For level 5 the reduction brings the minimum to 0. Accepting the offer summons 102 without a
  // tribute, so 101 stays on the field.
  Yes();
  EXPECT_THAT(TakeTranscript(), Contains("HINT 10 0 102"));
  EXPECT_THAT(Monsters(0), ElementsAre(101, 102));
}

TEST_F(Summons, AnAdditionalSummonServesOnceAndOnItsOwnTerms) {
  // The second number returned, 0x18, is a mask of zones: bits 3 and 4.
  Field(0, Monster(101).With("Add(c, {type = EFT_AREA, code = EFC_EXTRA_SUMMON, range = ZONE_MONSTER, "
                             "target_range = {ZONE_HAND, 0}, value = function() return 0, 0x18 end})"));
  for (const uint32_t code : {102, 103, 104}) Hand(0, Monster(code));
  Summon(102);
  // Option 0 is the ordinary summon, as its result shows: 102 lands in zone 1, outside the mask.
  // That leaves the additional summon to 103, which must take zone 3, and nothing to 104.
  ChooseOption(0);
  Summon(103);
  EXPECT_EQ(Eval("Find(102):GetSequence(), Find(103):GetSequence()"), "1 3");
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
}

// The ordinary summon of the turn is used, and the additional summon's value runs away as the summon it was chosen for
// asks its terms: it grants that summon on no looser terms, nor any other.
TEST_F(Summons, AnAdditionalSummonWhoseTermsRanAwayAsTheyWereUsedGrantsNone) {
  // Its fifth call is that of the summon of 103, once the summon's way and count have been chosen.
  Field(0, Monster(101).With("ASKS = 0  Add(c, {type = EFT_AREA, code = EFC_EXTRA_SUMMON, range = ZONE_MONSTER, "
                             "target_range = {ZONE_HAND, 0}, value = function() ASKS = ASKS + 1 "
                             "if ASKS == 5 then while true do end end return 0, 0x18 end})"));
  for (const uint32_t code : {102, 103}) Hand(0, Monster(code));
  Summon(102);
  ChooseOption(0);
  // 103 can still be picked here because the earlier calls of the value did answer. The failure
  // comes when the summon is already under way, and it must end with 103 still in the hand.
  Summon(103);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("the duel calls this function no more")));
  EXPECT_THAT(Monsters(0), ElementsAre(101, 102));
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
}

// Once the ordinary summon or set of the turn is used, an additional one whose value raises an error names no terms,
// and grants none, never one on the ordinary terms.
struct ErringExtra {
  const char* name;
  // Picks both the way that 102 arrives and the list of offers that must then be empty.
  int command;
  const char* code;
};

void PrintTo(const ErringExtra& extra, std::ostream* out) { *out << extra.name; }

class AnAdditionalSummonWhoseValueErrs : public Summons, public ::testing::WithParamInterface<ErringExtra> {};

TEST_P(AnAdditionalSummonWhoseValueErrs, GrantsNone) {
  const ErringExtra& extra = GetParam();
  Field(0, Monster(101).With(std::string("Add(c, {type = EFT_AREA, code = ") + extra.code +
                             ", range = ZONE_MONSTER, target_range = {ZONE_HAND, 0}, "
                             "value = function() error('no terms') end})"));
  for (const uint32_t code : {102, 103}) Hand(0, Monster(code));
  extra.command == MAIN_COMMAND_SUMMON ? Summon(102) : SetMonster(102);
  // The prompt does not have to appear. Where it does, the first option uses up the ordinary
  // summon or set, which the rest of the test depends on.
  if (Asked().type == DMSG_PROMPT_OPTION) ChooseOption(0);
  ASSERT_THAT(Monsters(0), ElementsAre(101, 102));
  // One matcher stands for one report, however often the value was asked for up to here.
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("no terms")));
  EXPECT_THAT(Offered(extra.command), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, AnAdditionalSummonWhoseValueErrs,
                         ::testing::Values(ErringExtra{"Summon", MAIN_COMMAND_SUMMON, "EFC_EXTRA_SUMMON"},
                                           ErringExtra{"Set", MAIN_COMMAND_SET_MONSTER, "EFC_EXTRA_SET"}),
                         [](const auto& info) { return info.param.name; });

// The same additional summon, which reaches the dual monster on the field and the monster in the hand, once the
// ordinary summon of the turn is used: a script that counts summons and the second summon in place find none in it.
struct ErringExtraUse {
  const char* name;
  // May leave its finding in a Lua global such as `left`, which `ask` reads once the effect has
  // resolved.
  const char* lua;  // resolved by the first player's effect
  const char* ask;
  const char* answer;
};

void PrintTo(const ErringExtraUse& use, std::ostream* out) { *out << use.name; }

class AnAdditionalSummonWhoseValueErrsWhereNoTermsAreAsked : public Summons,
                                                             public ::testing::WithParamInterface<ErringExtraUse> {};

TEST_P(AnAdditionalSummonWhoseValueErrsWhereNoTermsAreAsked, GrantsNone) {
  // The hostile monster belongs to player 1, and its ranges cover the hand and monster zones of
  // both sides, so it reaches 101 and 103 alike.
  Field(1, Monster(110).With("Add(c, {type = EFT_AREA, code = EFC_EXTRA_SUMMON, range = ZONE_MONSTER, "
                             "target_range = {ZONE_HAND | ZONE_MONSTER, ZONE_HAND | ZONE_MONSTER}, "
                             "value = function() error('no terms') end})"));
  Field(0, Monster(101).With("Add(c, {code = EFC_DUAL_SUMMONABLE})"));
  Hand(0, Monster(103));
  Start();
  // Called without a card, this uses up the ordinary summon of player 0. Anything allowed
  // afterwards could come only from the erring effect.
  Resolve(std::string("Duel.IncreaseSummonedCount()  ") + GetParam().lua);
  EXPECT_EQ(Eval(GetParam().ask), GetParam().answer);
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("no terms")));
}

// The third case passes false to Duel.Summon, so the used summon of the turn counts against it and
// 101 must not become a dual monster in force.
INSTANTIATE_TEST_SUITE_P(
    , AnAdditionalSummonWhoseValueErrsWhereNoTermsAreAsked,
    ::testing::Values(
        ErringExtraUse{"CheckSummonedCount", "", "Duel.CheckSummonedCount(Find(103))", "false"},
        ErringExtraUse{"IncreaseSummonedCount",
                       "Duel.IncreaseSummonedCount(Find(103))  left = Duel.CheckSummonedCount()", "left", "false"},
        ErringExtraUse{"SecondSummon", "Duel.Summon(0, Find(101), false, nil)", "Find(101):IsDualState()", "false"}),
    [](const auto& info) { return info.param.name; });

// A value that raises an error answers nothing, as a silenced one does: the effect that a hostile card gives the
// honest card is read as though it did not apply, never as one that names a type, a summon or a player of 0.
struct ErringValue {
  const char* name;
  const char* lua;  // Give(card, code[, type, range]) gives the card an effect of the hostile card's
  // Chosen so that reading the failed value as 0 would show. In the Control case, for instance, 0
  // would name player 0 as controller, while 101 must stay with player 1.
  const char* ask;
  const char* answer;
};

void PrintTo(const ErringValue& value, std::ostream* out) { *out << value.name; }

class AValueThatErrs : public Summons, public ::testing::WithParamInterface<ErringValue> {};

TEST_P(AValueThatErrs, IsReadAsThoughItDidNotApply) {
  // Give creates the effect as one of the hostile 101 and registers it on the card passed in, so
  // owner and bearer differ. It returns the effect, which lets a case set a condition on it or
  // name it as the way to summon.
  Field(1,
        Monster(101).With("function Give(tc, code, type, range) "
                          "  local e = Effect.CreateEffect(c) e:SetType(type or EFT_OWN_CARD) e:SetCode(code) "
                          "  if range then e:SetRange(range) end "
                          "  e:SetValue(function() error('no answer') end) tc:RegisterEffect(e, true) return e end"));
  // One target for each place that the cases need: a monster on the field, a monster in the hand
  // and a face-up trap.
  Field(0, Monster(102));
  Hand(0, Monster(103));
  Backrow(0, Trap(104), FACE_UP);
  Start();
  Resolve(GetParam().lua);
  EXPECT_EQ(Eval(GetParam().ask), GetParam().answer);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("no answer")));
}

// Where a case stores `summonable`, the question is asked while the effect resolves and the answer
// is read afterwards from that global.
INSTANTIATE_TEST_SUITE_P(
    , AValueThatErrs,
    ::testing::Values(
        // The type that a monster is set as: a spell, as with no disguise.
        ErringValue{"Disguise", "Give(Find(103), EFC_SET_AS_SPELL_TRAP)  Duel.SSet(0, Find(103))",
                    "Find(103):GetType() == CTYPE_SPELL", "true"},
        // The trap's own promise makes it a trap monster.
        ErringValue{"PromiseOfAMonster",
                    "Give(Find(104), EFC_ACTS_AS_MONSTER)  Find(104):AddMonsterAttribute(CTYPE_NORMAL | CTYPE_TRAP) "
                    "Duel.SpecialSummon(Find(104), 0, tp, tp, true, false, FACE_UP_ATTACK)",
                    "Find(104):IsType(CTYPE_TRAP), Find(104):IsType(CTYPE_TRAP_MONSTER)", "true true"},
        ErringValue{
            "SpecialSummonProcedure",
            "Give(Find(103), EFC_SPSUMMON_PROC, EFT_AREA, ZONE_HAND)  summonable = Find(103):IsSpecialSummonable()",
            "summonable", "false"},
        ErringValue{"SummonProcedure",
                    "way = Give(Find(103), EFC_SUMMON_PROC)  summonable = Find(103):IsSummonable(true, way)",
                    "summonable", "false"},
        // Nor does it hold the monster to a procedure, whose condition fails here.
        ErringValue{"OnlyProcedure",
                    "Give(Find(103), EFC_ONLY_SUMMON_PROC):SetCondition(function(e, c) return not c end) "
                    "summonable = Find(103):IsSummonable(true, nil)",
                    "summonable", "true"},
        ErringValue{"Control", "Give(Find(101), EFC_SET_CONTROL)  Duel.AdjustInstantly()", "Find(101):GetControler()",
                    "1"},
        // The honest card's own fixed position decides.
        ErringValue{"Position",
                    "Add(Find(102), {code = EFC_SET_POSITION, value = FACE_UP_DEFENSE}) "
                    "Give(Find(102), EFC_SET_POSITION)  Duel.AdjustInstantly()",
                    "Find(102):IsPosition(FACE_UP_DEFENSE)", "true"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Summons, ASecondSummonHappensInPlace) {
  Field(0, Monster(101).With("Add(c, {code = EFC_DUAL_SUMMONABLE})"));
  Begin();
  Summon(101);
  // The filter lets moves through, so their absence from the list shows that the monster never
  // left its zone.
  EXPECT_THAT(TakeEvents({DMSG_MOVE, DMSG_SUMMONING, DMSG_SUMMONED}),
              ElementsAre("SUMMONING 101 0:monster:0:1", "SUMMONED"));
  // True passes over the used summon of the turn, so the refusal is due to the second summon
  // having been made already.
  EXPECT_EQ(Eval("Find(101):IsSummonable(true, nil)"), "false");
}

TEST_F(Summons, ASummonWithNoWayOpenEndsAndDoesNotBlockTheNext) {
  Hand(0, Monster(101).Level(7));
  Hand(0, Monster(102));
  // The condition answers true when it is called without a card. With a card it fails at 8000 life
  // points and holds after they are set to 100.
  Hand(0, Monster(103).With("Add(c, {code = EFC_ONLY_SUMMON_PROC, value = SUMT_NORMAL, "
                            "condition = function(e, c) return not c or Duel.GetLP(0) < 8000 end, "
                            "operation = function() Note('procedure') end})"));
  // With no monsters to tribute, level 7 can be neither summoned nor set. These attempts must end
  // without using the summon of the turn, so 102 is still offered afterwards.
  Resolve("Duel.Summon(tp, Find(101), true, nil)");
  Resolve("Duel.MSet(tp, Find(101), true, nil)");
  Resolve("Duel.Summon(tp, Find(103), true, nil)");
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), ElementsAre(102));
  Summon(102);
  // 102 has used the summon of the turn by now; the true argument passes over that, and 100 life
  // points open the procedure.
  Resolve("Duel.SetLP(0, 100) Duel.Summon(tp, Find(103), true, nil)");
  EXPECT_THAT(Monsters(0), ElementsAre(102, 103));
  EXPECT_THAT(debug_texts, ElementsAre("procedure"));
}

TEST_F(Summons, ASetMonsterHasNoWindowAndIsFlipSummonedInALaterTurn) {
  Hand(0, Monster(101));
  Begin();
  SetMonster(101);
  EXPECT_THAT(TakeEvents(), ElementsAre("MOVE 101 0:hand:0:10 0:monster:0:8 0x0", "CARD_SET 101 0:monster:0:8"));
  // A monster set this turn may not change its position yet.
  EXPECT_THAT(Offered(MAIN_COMMAND_CHANGE_POSITION), IsEmpty());
  // Two turns must end before player 0 is in the main phase again: this one and the opponent's.
  EndTurn();
  EndTurn();
  PassAll();
  TakeEvents();
  ChangePosition(101);
  EXPECT_THAT(TakeEvents(), ElementsAre("FLIP_SUMMONING 101 0:monster:0:1", "FLIP_SUMMONED"));
  // The set leaves one note and no summon event. The flip itself comes between the summon's
  // announcement and its success, and the change of position is told last.
  EXPECT_THAT(debug_texts,
              ElementsAre("MONSTER_SET", "FLIP_SUMMONING", "FLIP", "FLIP_SUMMON_SUCCESS", "POSITION_CHANGED"));
}

struct UnplacedCase {
  const char* name;
  int command;
  const char* procedure;
  const char* position;  // the only one the procedure names, which this way of arriving does not allow
};

void PrintTo(const UnplacedCase& way, std::ostream* out) { *out << way.name; }

class UnplacedHandSummon : public Summons, public ::testing::WithParamInterface<UnplacedCase> {};

TEST_P(UnplacedHandSummon, LeavesTheMonsterInTheHandUnannouncedAndUncounted) {
  const UnplacedCase& way = GetParam();
  // With this property the first number of target_range is read as a position and not as a range
  // of zones.
  Hand(0, Monster(101).With(std::string("Add(c, {code = ") + way.procedure +
                            ", property = EFP_NOT_ON_CARDS, target_range = {" + way.position + ", 0}})"));
  Begin();
  way.command == MAIN_COMMAND_SUMMON ? Summon(101) : SetMonster(101);
  // Option 0 is the ordinary way, so 1 is the procedure whose position cannot be used.
  ChooseOption(1);
  ExpectNeverArrived(101);
  // Neither count may rise, although the player did choose a way to summon.
  EXPECT_EQ(Eval("Duel.GetActivityCount(0, ACTV_SUMMON, ACTV_SUMMON_OR_SET)"), "0 0");
  EXPECT_THAT(Offered(way.command), ElementsAre(101));  // the summon of the turn is still there
}

// Each position is the opposite of what its command allows: a summon from the hand cannot end
// face-down, and a set cannot end face-up.
INSTANTIATE_TEST_SUITE_P(
    , UnplacedHandSummon,
    ::testing::Values(UnplacedCase{"Summon", MAIN_COMMAND_SUMMON, "EFC_SUMMON_PROC", "FACE_DOWN_DEFENSE"},
                      UnplacedCase{"Set", MAIN_COMMAND_SET_MONSTER, "EFC_SET_PROC", "FACE_UP_ATTACK"}),
    [](const auto& info) { return info.param.name; });

// Hostile cards in the graveyard give every hand `each` procedures, which come before the honest monster's own, of
// level 7 with no tributes on the field: the summon's prompt still lists the honest procedure, and it is the one used,
// as each card's first few are all that are listed, and past what a prompt lists every card's first come first.
struct HoardOfProcedures {
  const char* name;
  uint32_t cards;
  int each;
};

void PrintTo(const HoardOfProcedures& hoard, std::ostream* out) { *out << hoard.name; }

class AHoardOfProcedures : public Summons, public ::testing::WithParamInterface<HoardOfProcedures> {};

TEST_P(AHoardOfProcedures, LeavesTheHonestOneToChoose) {
  // Each hostile card registers one procedure and then clones it from 2 up to `each`, so it has
  // exactly `each` of them. Their description, 7, tells them apart from the honest 9.
  for (uint32_t code = 201; code < 201 + GetParam().cards; ++code) {
    Put(1,
        Monster(code).With("local e = Add(c, {type = EFT_AREA, range = ZONE_GRAVE, code = EFC_SUMMON_PROC, "
                           "target_range = {ZONE_HAND, ZONE_HAND}, description = 7, "
                           "operation = function() Note('hostile') end})  for i = 2, " +
                           std::to_string(GetParam().each) + " do c:RegisterEffect(e:Clone()) end"),
        ZONE_GRAVE);
  }
  Hand(0, Monster(102).Level(7).With(
              "Add(c, {code = EFC_SUMMON_PROC, description = 9, operation = function() Note('honest') end})"));
  Summon(102);
  const std::vector<uint32_t> listed = Await(DMSG_PROMPT_OPTION).options;
  // The options are the descriptions in the order offered, so the index of the 9 is the reply that
  // picks the honest procedure. The check below stops the test before a missing one could be
  // turned into an index.
  const auto honest = std::ranges::find(listed, 9u);
  ASSERT_NE(honest, listed.end());
  ChooseOption(static_cast<int>(honest - listed.begin()));
  EXPECT_THAT(Monsters(0), ElementsAre(102));
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

// The two hoards test different limits: 300 procedures on one card, and 17 * 16 = 272 spread so
// that no single card has very many.
INSTANTIATE_TEST_SUITE_P(, AHoardOfProcedures,
                         ::testing::Values(HoardOfProcedures{"OfOneCard", 1, 300},
                                           HoardOfProcedures{"OfManyCards", 17, 16}),
                         [](const auto& info) { return info.param.name; });

// ---- Choosing tributes ----

TEST_F(Summons, OnAFullFieldATributeThatFreesAZoneComesFirst) {
  Field(0, Monster(101));
  FillMonsterZones(Monster(102));
  Field(1, Monster(103).With("Add(c, {code = EFC_RELEASABLE_BY_OPPONENT})"));
  Hand(0, Monster(104).Level(7));
  Summon(104);
  // All five zones are full, so the first tribute must come from player 0's own side; giving up
  // the opponent's 103 would leave no room for 104.
  EXPECT_THAT(Offered(), ElementsAre(101, 102, 102, 102, 102));
  Choose({101});
  // Once 101 has been chosen a zone is sure to be free, and the opponent's monster is now offered
  // ahead of the remaining 102s.
  EXPECT_THAT(Offered(), ElementsAre(103));
  Choose({103});
  EXPECT_THAT(Monsters(0), ElementsAre(104, 102, 102, 102, 102));
  EXPECT_THAT(Graveyard(1), ElementsAre(103));
}

TEST_F(Summons, DecliningFurtherTributesDoesNotCancelASummonThatCannotBeCancelled) {
  Field(0, Monster(101).With("Add(c, {code = EFC_COUNTS_AS_TWO_TRIBUTES, value = 1})"));
  FillMonsterZones(Monster(102));
  Hand(0, Monster(103).Level(7));
  // The last argument is a mask that admits zone 0 alone. 101 stands there, so it has to be among
  // the tributes.
  Resolve("Duel.Summon(tp, Find(103), true, nil, 0, 0x1)");
  Choose({101});
  Yes();
  // 101 counts for both tributes that level 7 needs, so declining more just ends the choice, and
  // the summon goes on with 101 alone.
  Answer(DMSG_PROMPT_TRIBUTE, IntReply(kDecline));
  EXPECT_THAT(Monsters(0), ElementsAre(103, 102, 102, 102, 102));
}

TEST_F(Summons, OfTheOpponentsMonstersLentForATributeOnlyOneIsUsed) {
  const std::string lent = "Add(c, {code = EFC_ONCE_TRIBUTABLE_BY_OPPONENT, count_limit = 1, value = 1})";
  Field(0, Monster(101));
  Field(1, Monster(102).With(lent));
  Field(1, Monster(103).With(lent));
  Hand(0, Monster(104).Level(7));
  Summon(104);
  // Two lent monsters are on offer and two tributes are needed, but the prompt takes one; the
  // second tribute must be player 0's own 101.
  EXPECT_EQ(Asked().max, 1);
  Choose({103});
  EXPECT_THAT(Offered(), ElementsAre(101));
  Choose({101});
  EXPECT_THAT(Monsters(0), ElementsAre(104));
  EXPECT_THAT(Monsters(1), ElementsAre(102));
}

TEST_F(Summons, AReleaseTakesTheOpponentsMonstersFirstAndThenNeedsNoMore) {
  const std::string releasable = "Add(c, {code = EFC_RELEASABLE_BY_OPPONENT})";
  Field(0, Monster(101));
  Field(1, Monster(102).With(releasable));
  Field(1, Monster(103).With(releasable));
  Resolve("Note(#Duel.SelectReleaseGroup(tp, nil, 1, 3, nil))");
  Choose({102, 103});
  // Two monsters already satisfy the range of 1 to 3, so the next prompt has a minimum of 0 and a
  // maximum of 3 - 2 = 1.
  EXPECT_EQ(Asked().min, 0);
  EXPECT_EQ(Asked().max, 1);
  Choose({101});
  EXPECT_THAT(debug_texts, ElementsAre("3"));
}

// ---- By procedure ----

TEST_F(Summons, ASynchroSummonAsksForTheTunerAndThenForLevelsThatFit) {
  Field(0, kTuner);
  Field(0, Monster(101));
  Field(0, Monster(102).Level(5));
  Extra(0, kSynchro);
  Begin();
  SpecialSummon(kSynchro);
  Choose({kTuner});
  // The tuner's 3 leaves 4 of the 7 levels. 101 fits exactly, and 102 with its level 5 would
  // overshoot.
  EXPECT_THAT(Offered(), ElementsAre(101));
  Choose({101});
  EXPECT_THAT(TakeEvents(),
              ElementsAre("MOVE 153 0:monster:0:1 0:grave:0:5 0x80008", "MOVE 101 0:monster:1:1 0:grave:1:5 0x80008",
                          "MOVE 150 0:extra:0:8 0:monster:0:1 0x800", "SPECIAL_SUMMONING 150 0:monster:0:1",
                          "SPECIAL_SUMMONED"));
  EXPECT_THAT(debug_texts, ElementsAre("BECOMING_MATERIAL", "SPSUMMONING", "USED_AS_MATERIAL", "SPSUMMON_SUCCESS"));
  // The place it was summoned from is still known after it has reached the field.
  EXPECT_EQ(Eval("Find(150):IsSummonType(SUMT_SYNCHRO), Find(150):GetSummonLocation() == ZONE_EXTRA"), "true true");
}

TEST_F(Summons, ARequiredMaterialMayCompleteTheSynchroSummon) {
  Field(0, kTuner);
  Field(0, Monster(101));
  Field(0, Monster(102));
  Extra(0, kSynchro);
  Resolve("Duel.SynchroSummon(tp, Find(150), Find(102))");
  // With 102 required, the tuner completes 3 + 4 = 7, so no further prompt comes and 101, of the
  // same level, stays where it is.
  Choose({kTuner});
  EXPECT_THAT(Graveyard(0), ElementsAre(kTuner, 102));
  EXPECT_THAT(Monsters(0), ElementsAre(kSynchro, 101));
}

TEST_F(Summons, SynchroMaterialsThatMustBeUsedCountTowardsTheLevel) {
  const std::string must =
      "Add(c, {type = EFT_AREA, code = EFC_MUST_BE_SYNCHRO_MATERIAL, range = ZONE_MONSTER, "
      "property = EFP_TARGETS_PLAYERS, target_range = {1, 0}})";
  Field(0, kTuner);
  Field(0, Monster(101).Level(1).With(must));
  Field(0, Monster(102).Level(1).With(must));
  Field(0, Monster(103).Level(2));
  Field(0, Monster(104));
  Extra(0, kSynchro);
  SpecialSummon(kSynchro);
  Choose({kTuner});
  // The forced monsters make 3 + 1 + 1 = 5, so 2 levels are missing: 103 fits and 104, of level 4,
  // does not.
  EXPECT_THAT(Offered(), ElementsAre(103));
  // The minimum is 0 although the levels are not complete, as 101 and 102 are materials already.
  EXPECT_EQ(Asked().min, 0);
  Choose({103});
  EXPECT_THAT(Monsters(0), ElementsAre(kSynchro, 104));
}

TEST_F(Summons, AnXyzSummonStacksItsMaterialsUnlessItIsCancelled) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Field(0, kTuner);
  Extra(0, kXyz);
  Begin();
  SpecialSummon(kXyz);
  Cancel();
  SpecialSummon(kXyz);
  // The tuner is missing from the offer because its level 3 differs from the 4 of the other two.
  EXPECT_THAT(Offered(), ElementsAre(101, 102));
  Choose({101, 102});
  // The events are read once, after both attempts, so the exact list also shows that the cancelled
  // one moved nothing. The materials are stacked before the Xyz monster arrives from the extra
  // deck.
  EXPECT_THAT(TakeEvents(),
              ElementsAre("MOVE 101 0:monster:0:1 0:overlay:0:0 0x200008",
                          "MOVE 102 0:monster:1:1 0:overlay:0:1 0x200008", "MOVE 151 0:extra:0:8 0:monster:0:1 0x800",
                          "SPECIAL_SUMMONING 151 0:monster:0:1", "SPECIAL_SUMMONED"));
  EXPECT_EQ(Eval("Find(151):GetOverlayCount()"), "2");
}

TEST_F(Summons, XyzMaterialsThatRefuseEachOtherAreNotOfferedTogether) {
  // The refusal is stated by 101 alone, and it must hold although 103 says nothing about its
  // partners.
  Field(0, Monster(101).With("Duel.EnableGlobalFlag(GFLAG_XYZ_MATERIAL_CLASSES) "
                             "Add(c, {code = EFC_XYZ_EXCLUDES_PARTNERS, "
                             "value = function(e, other) return other:IsCode(103) end})"));
  Field(0, Monster(102));
  Field(0, Monster(103));
  Extra(0, kXyz);
  SpecialSummon(kXyz);
  Choose({101});
  EXPECT_THAT(Offered(), ElementsAre(102));
  Choose({102});
  EXPECT_THAT(Monsters(0), ElementsAre(kXyz, 103));
}

TEST_F(Summons, AnXyzMaterialThatDemandsThreeRaisesTheMinimum) {
  // The value carries two numbers: the level 4 in its low part and, above it, the 3 materials that
  // this card demands.
  Field(0, Monster(101).With("Add(c, {code = EFC_XYZ_LEVEL, value = 0x3004})"));
  for (const uint32_t code : {102, 103, 104}) Field(0, Monster(code));
  Extra(0, kXyz);
  Resolve("Note(#Duel.SelectXyzMaterial(tp, Find(151), nil, 4, 2, 4))");
  Choose({101, 102});
  EXPECT_THAT(Offered(), ElementsAre(103, 104));
  // The call allows 2 to 4 materials and two are chosen, but with 101 among them the minimum is 3,
  // so one more has to be picked.
  EXPECT_FALSE(Asked().may_decline);
  Choose({104});
  EXPECT_THAT(debug_texts, ElementsAre("3"));
}

TEST_F(Summons, ALinkMonsterArrivesInAnExtraMonsterZone) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Extra(0, kLink);
  Begin();
  SpecialSummon(kLink);
  Choose({101, 102});
  EXPECT_THAT(TakeEvents(),
              ElementsAre("MOVE 101 0:monster:0:1 0:grave:0:5 0x10000008",
                          "MOVE 102 0:monster:1:1 0:grave:1:5 0x10000008", "MOVE 152 0:extra:0:8 0:monster:5:1 0x800",
                          "SPECIAL_SUMMONING 152 0:monster:5:1", "SPECIAL_SUMMONED"));
}

TEST_F(Summons, AGroupProcedurePlacesEachMonsterAndSucceedsOnce) {
  // The tenth argument of the operation is the group to be filled with the monsters to summon. A
  // method call on select(...) applies to the first value it returns, which is that group.
  Field(0, Monster(101).With(
               "Add(c, {type = EFT_AREA, code = EFC_SPSUMMON_GROUP_PROC, range = ZONE_MONSTER, value = SUMT_PENDULUM, "
               "operation = function(...) select(10, ...):Merge(All(102, 103, 104)) end})"));
  Hand(0, Monster(102));
  Hand(0, Monster(103).With("Add(c, {code = EFC_CANNOT_SPSUMMON})"));
  Hand(0, Monster(104));
  Begin();
  SpecialSummon(101);
  // 103 is dropped because it cannot be special summoned, so 102 and 104 take zones 1 and 2 beside
  // 101. Each is announced by itself, but a single message and a single event tell of success.
  EXPECT_THAT(
      TakeEvents({DMSG_SPECIAL_SUMMONING, DMSG_SPECIAL_SUMMONED}),
      ElementsAre("SPECIAL_SUMMONING 102 0:monster:1:1", "SPECIAL_SUMMONING 104 0:monster:2:1", "SPECIAL_SUMMONED"));
  EXPECT_THAT(debug_texts, ElementsAre("SPSUMMONING", "PROCEDURE_SUMMON_DONE", "SPSUMMON_SUCCESS"));
}

// ---- Negation ----

TEST_F(Summons, ANegatedSummonIsSpentAndNeverSucceeds) {
  Hand(0, Monster(101));
  Hand(0, Monster(102));
  // The trap belongs to player 1 and answers the event raised after the monster has reached its
  // zone but before the summon succeeds.
  Backrow(1, Denial("SUMMONING"));
  Begin();
  Summon(101);
  Chain(160);
  EXPECT_THAT(
      TakeEvents(),
      ElementsAre("MOVE 101 0:hand:0:10 0:monster:0:1 0x0", "SUMMONING 101 0:monster:0:1",
                  "POSITION_CHANGE 160 1:spell:0 10 5", "CHAIN_ADDING 160 1:spell:0:5 1:spell:0 0 1", "CHAIN_ADDED 1",
                  "CHAIN_RESOLVING 1", "CHAIN_RESOLVED 1", "MOVE 160 1:spell:0:5 1:grave:0:5 0x400", "CHAIN_FINISHED",
                  "MOVE 101 0:monster:0:1 0:grave:0:5 0x400"));
  EXPECT_THAT(debug_texts, Not(Contains("SUMMON_SUCCESS")));
  // 102 could have been summoned instead, so the empty offer shows that the negated summon used up
  // the turn's.
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
}

TEST_F(Summons, ANegatedFlipSummonFlipsNothing) {
  Field(0, Monster(101), FACE_DOWN_DEFENSE);
  Backrow(1, Denial("FLIP_SUMMONING"));
  Begin();
  ChangePosition(101);
  Chain(160);
  EXPECT_THAT(Graveyard(0), ElementsAre(101));
  // Contains compares whole notes, so the announcement FLIP_SUMMONING may be there without failing
  // this check.
  EXPECT_THAT(debug_texts, Not(Contains("FLIP")));
}

TEST_F(Summons, AMonsterWhoseProcedureWasNegatedCannotBeRevived) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Extra(0, kLink);
  Backrow(1, Denial("SPSUMMONING"));
  SpecialSummon(kLink);
  Choose({101, 102});
  Chain(160);
  // Both cards are in the graveyard by now. 101 can be summoned from there, while 152 never
  // completed its own procedure and is passed over, so the count is 1.
  Resolve("Note(Duel.SpecialSummon(All(101, 152), 0, tp, tp, false, false, FACE_UP))");
  EXPECT_THAT(debug_texts, ElementsAre("1"));
  EXPECT_THAT(Graveyard(0), ElementsAre(102, kLink));
}

// ---- By effect ----

TEST_F(Summons, AMonsterThatFindsNoZoneGoesToTheGraveyard) {
  // Four zones are filled, so there is room for one: 102 takes zone 4, and 103 goes to the
  // graveyard before the summon of 102 is reported as successful.
  for (int i = 0; i < 4; ++i) Field(0, Monster(101));
  Hand(0, Monster(102));
  Hand(0, Monster(103));
  Resolve("Note(Duel.SpecialSummon(All(102, 103), 0, tp, tp, false, false, FACE_UP))");
  EXPECT_THAT(TakeEvents({DMSG_MOVE, DMSG_SPECIAL_SUMMONING, DMSG_SPECIAL_SUMMONED}),
              ElementsAre("MOVE 102 0:hand:0:10 0:monster:4:1 0x800", "SPECIAL_SUMMONING 102 0:monster:4:1",
                          "MOVE 103 0:hand:0:10 0:grave:0:5 0x400", "SPECIAL_SUMMONED"));
  EXPECT_THAT(debug_texts, ElementsAre("1"));
}

// The summon checks the positions before the costs are paid, so here the cost is what takes the last one away.
TEST_F(Summons, AMonsterWithNoPositionLeftIsNoPartOfASummonByEffect) {
  // The ban is nested inside the cost's operation, so it comes into being only when that cost is
  // paid.
  Hand(0, Monster(101).With("Add(c, {code = EFC_SPSUMMON_COST, operation = function() " + ForbidPositions(101) +
                            " end})"));
  Hand(0, Monster(102));
  Begin();
  Resolve("Note(Duel.SpecialSummon(Find(101), 0, tp, tp, false, false, FACE_UP))");
  ExpectNeverArrived(101);
  // The count is read before the second attempt and shows that the first one was not recorded as a
  // special summon. 101 must then not hold back 102, which is summoned alone.
  Resolve(R"(Note(Duel.GetActivityCount(0, ACTV_SPECIAL_SUMMON))
             Note(Duel.SpecialSummon(All(101, 102), 0, tp, tp, false, false, FACE_UP)))");
  EXPECT_THAT(debug_texts, ElementsAre("0", "0", "SPSUMMON_SUCCESS", "1"));
  EXPECT_THAT(Monsters(0), ElementsAre(102));
  EXPECT_THAT(CardsIn(0, ZONE_HAND), ElementsAre(101));
}

TEST_F(Summons, AMonsterWithNoPositionLeftIsNoPartOfAGroupProcedure) {
  Field(0, Monster(101).With(
               "Add(c, {type = EFT_AREA, code = EFC_SPSUMMON_GROUP_PROC, range = ZONE_MONSTER, value = SUMT_PENDULUM, "
               "operation = function(...) select(10, ...):Merge(All(102, 103)) end})"));
  Hand(0, Monster(102));
  Hand(0, Monster(103));
  Begin();
  // Registered before the procedure starts, so 102 has no position from the beginning, and 103
  // takes zone 1, the first free one.
  RunLua(ForbidPositions(102));
  SpecialSummon(101);
  EXPECT_THAT(CardsIn(0, ZONE_HAND), ElementsAre(102));
  EXPECT_THAT(TakeEvents({DMSG_SPECIAL_SUMMONING}), ElementsAre("SPECIAL_SUMMONING 103 0:monster:1:1"));
  // A monster that was left out must carry no trace of the summon, not even a reason for a move.
  EXPECT_EQ(Eval("Find(102):GetReason()"), "0");
}

TEST_F(Summons, MonstersPlacedStepByStepSucceedTogether) {
  Hand(0, Monster(101));
  Hand(0, Monster(102));
  Begin();
  // Each step places and announces its monster, here one on each side of the field. Success waits
  // for the completing call, which returns 2; a second one finds nothing pending and returns 0.
  Resolve(R"(Duel.SpecialSummonStep(Find(101), 0, tp, tp, false, false, FACE_UP)
             Duel.SpecialSummonStep(Find(102), 0, tp, 1 - tp, false, false, FACE_DOWN_DEFENSE)
             Note(Duel.SpecialSummonComplete()) Note(Duel.SpecialSummonComplete()))");
  EXPECT_THAT(
      TakeEvents({DMSG_SPECIAL_SUMMONING, DMSG_SPECIAL_SUMMONED}),
      ElementsAre("SPECIAL_SUMMONING 101 0:monster:0:1", "SPECIAL_SUMMONING 102 1:monster:0:8", "SPECIAL_SUMMONED"));
  EXPECT_THAT(debug_texts, ElementsAre("SPSUMMON_SUCCESS", "2", "0"));
}

// ---- Spells and traps ----

TEST_F(Summons, ASpellIsSetOnlyOnceItsZoneIsChosen) {
  place_automatically = false;
  Hand(0, Spell(101));
  Begin();
  SetSpellTrap(101);
  // The all-zero reply declines the choice of a zone. It is accepted here because the set can
  // still be dropped, and the card stays in the hand to be set again.
  Answer(DMSG_PROMPT_ZONE, {0, 0, 0});
  SetSpellTrap(101);
  Answer(DMSG_PROMPT_ZONE, {0, ZONE_SPELL, 3});
  // One move in the whole list shows that the declined attempt left nothing behind.
  EXPECT_THAT(TakeEvents(), ElementsAre("MOVE 101 0:hand:0:10 0:spell:3:10 0x0", "CARD_SET 101 0:spell:3:10"));
  EXPECT_THAT(debug_texts, ElementsAre("SPELL_TRAP_SET"));
}

TEST_F(Summons, CardsSetTogetherAreShuffledIntoTheirZonesWithoutTheFieldSpell) {
  place_automatically = false;
  // Zones 3 and 4 remain, so two of the three traps can be set. The field spell needs neither, as
  // it has its own place at sequence 5.
  for (int slot = 0; slot < 3; ++slot) Backrow(0, Trap(105));
  Hand(0, Trap(101));
  Hand(0, Spell(102).Type(CTYPE_FIELD));
  Hand(0, Trap(103));
  Hand(0, Trap(104));
  Resolve("Note(Duel.SSet(tp, All(101, 102, 103, 104)))");
  Answer(DMSG_PROMPT_ZONE, {0, ZONE_SPELL, 4});
  Answer(DMSG_PROMPT_ZONE, {0, ZONE_SPELL, 3});
  // The shuffle names zones 3 and 4 and leaves out the field spell, whose zone would give it away
  // in any case.
  EXPECT_THAT(TakeEvents({DMSG_CARD_SET, DMSG_SET_CARDS_SHUFFLED}),
              ElementsAre("CARD_SET 101 0:spell:3:10", "CARD_SET 102 0:spell:5:10", "CARD_SET 103 0:spell:4:10",
                          "SET_CARDS_SHUFFLED 8 [0:spell:3:10 0:spell:4:10, none none]"));
  // The cards are reported as set with 101 in zone 3 and 103 in zone 4, and after the shuffle they
  // have changed places. 104 found no zone and is not part of the 3 that were set.
  EXPECT_THAT(CardsIn(0, ZONE_SPELL), ElementsAre(105, 105, 105, 103, 101, 102));
  EXPECT_THAT(Graveyard(0), ElementsAre(104));
  EXPECT_THAT(debug_texts, ElementsAre("3"));
}

}  // namespace
}  // namespace vantor
