// The flat interface as a host uses it: setting a duel up, reading its cards, and its randomness.
#include <array>
#include <thread>

#include "core/field/field.h"
#include "tests/support/duel/duel_test.h"
#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

using Words = std::vector<uint32_t>;

// Splits a record into 32-bit words until nothing remains, so its length has to be a multiple of
// four.
Words WordsOf(const ByteBuffer& bytes) {
  Words words;
  for (ByteReader reader(bytes); reader.remaining() > 0;) words.push_back(reader.ReadU32());
  return words;
}

class CoreApi : public DuelTest {
 protected:
  // Asks about player 0's cards only, and without the cache unless a test wants it.
  Words Query(uint8_t location, uint8_t sequence, uint32_t flags, bool use_cache = false) {
    return WordsOf(CoreDescribeCard(duel(), 0, location, sequence, flags, use_cache));
  }
};

TEST_F(CoreApi, InvalidRequestsDoNothing) {
  Field(0, Monster(101), FACE_UP_ATTACK, 2);
  // The snapshot is taken after the one valid card, so the comparison below covers every refused
  // request at once: a taken slot, a slot past the last, a player 2, and a location that is not a
  // single zone.
  const ByteBuffer before = CoreDescribeField(duel());
  Field(0, Monster(102), FACE_UP_ATTACK, 2);
  Field(0, Monster(102), FACE_UP_ATTACK, MONSTER_SLOT_COUNT);
  Put(2, Monster(102), ZONE_HAND);
  Put(0, Monster(102), ZONE_ONFIELD);
  CoreSetPlayerParams(duel(), 2, 1, 1, 1);
  CoreSetPlayerParams(duel(), 0, 0, -1, -1);
  CoreDestroyDuel(nullptr);
  EXPECT_EQ(CoreDescribeField(duel()), before);
  EXPECT_THAT(Monsters(0), ElementsAre(101));
  EXPECT_THAT(CoreTakeMessages(duel()), IsEmpty());
  EXPECT_FALSE(CoreLoadScript(duel(), "missing.lua"));

  // An empty place gives a record with only its own length, 4 bytes, while a location that mixes
  // two zones gives no record. The seven empty monster slots give seven such words.
  EXPECT_THAT(Query(ZONE_HAND, 9, QF_CODE), ElementsAre(4));
  EXPECT_THAT(Query(ZONE_HAND | ZONE_GRAVE, 0, QF_CODE), IsEmpty());
  EXPECT_THAT(CoreDescribeZone(duel(), 2, ZONE_MONSTER, QF_CODE, false), IsEmpty());
  EXPECT_EQ(WordsOf(CoreDescribeZone(duel(), 1, ZONE_MONSTER, QF_CODE, false)), Words(7, 4));
  EXPECT_EQ(CoreCountZone(duel(), 0, ZONE_MONSTER), 1);
}

TEST_F(CoreApi, AQueryListsItsFieldsInTheOrderOfTheirFlags) {
  Field(0, Monster(101, 1500, 1200).Level(3).Alias(900), FACE_UP_DEFENSE, 1);
  Field(1, Monster(102), FACE_UP_ATTACK, 4);
  Define(Monster(103));
  RunLua(R"(local c = Find(101)
            Debug.AddCard(103, 0, 0, ZONE_MONSTER, 1, FACE_UP)
            c:SetCardTarget(Find(102))
            Debug.PreAddCounter(c, 0x1002, 3)
            Add(c, {code = EFC_UPDATE_ATTACK, value = 100}))");
  // Sets all 24 flags, so each field is asked for. The equip flag is missing from the reply, as
  // the card is equipped to nothing.
  constexpr uint32_t kEverything = 0xffffff;
  // The first word is the length in bytes: 28 words make 112. A place packs controller, location,
  // sequence and position from the low byte up, so 0x01040401 is player 1's monster zone, slot 4.
  // The attack of 1600 includes the update and comes before the printed 1500. 0x31002 is 3
  // counters of kind 0x1002.
  EXPECT_THAT(Query(ZONE_MONSTER, 1, kEverything),
              ElementsAre(112, kEverything & ~QF_EQUIP_CARD, 101, 0x04010400, 900, CTYPE_MONSTER | CTYPE_NORMAL, 3, 0,
                          ATTRIBUTE_STONE, RACE_KNIGHT, 1600, 1200, 1500, 1200, /*reason*/ 0, /*its card*/ 0,
                          /*targets*/ 1, 0x01040401, /*materials*/ 1, 103, /*counters*/ 1, 0x31002, /*owner*/ 0,
                          CSTAT_SUMMONED_PROPERLY, /*scales*/ 0, 0, /*link*/ 0, 0));
}

TEST_F(CoreApi, ACachedQueryDropsWhatIsUnchangedUntilTheCardMoves) {
  Field(0, Monster(101));
  constexpr uint32_t kFlags = QF_PLACE | QF_LEVEL | QF_ATTACK | QF_RESERVED;
  // This first query fills the cache that the next ones compare against.
  Query(ZONE_MONSTER, 0, kFlags);
  EXPECT_THAT(Query(ZONE_MONSTER, 0, kFlags, true), ElementsAre(12, QF_PLACE | QF_RESERVED, 0x01000400));
  RunLua("Add(Find(101), {code = EFC_UPDATE_ATTACK, value = 1})");
  // Only the attack has changed, so it comes back while the level stays out: four words, 16 bytes.
  EXPECT_THAT(Query(ZONE_MONSTER, 0, kFlags, true), ElementsAre(16, kFlags & ~QF_LEVEL, 0x01000400, 1001));
  // After a move the level is sent again although it is still 4, and the record is back to its
  // full five words.
  Resolve("Duel.MoveSequence(Find(101), 3)");
  EXPECT_THAT(Query(ZONE_MONSTER, 3, kFlags, true), ElementsAre(20, kFlags, 0x01030400, 4, 1001));
}

TEST_F(CoreApi, MessagesAndRecordsOfAnySizeComeOutWhole) {
  for (int i = 0; i < 200; ++i) Put(0, Monster(101), ZONE_GRAVE);
  // Thirteen flags give thirteen words, and the length and the flags make 15 for each card.
  EXPECT_EQ(CoreDescribeZone(duel(), 0, ZONE_GRAVE, 0x1fff, false).size(), 200 * 15 * sizeof(uint32_t));
  RunLua("for i = 1, 20 do Debug.ShowHint(('x'):rep(1000)) end");
  EXPECT_EQ(messages.size(), 20);
  // Text read back this way is cut at 255 characters.
  EXPECT_EQ(Eval("('x'):rep(1000)"), std::string(255, 'x'));
}

// The opening hand of player 1 is filler. When that player's turn comes the partner takes over
// with a separate hand, the card added last standing first; only two cards were given, so the hand
// is two in spite of a start of 3.
TEST_F(CoreApi, TagPartnersHaveTheirOwnHandsAndTakeTurns) {
  options |= DOPT_TAG;
  start_hand = 3;
  for (const uint32_t code : {101, 102}) {
    Define(Monster(code));
    CoreAddPartnerCard(duel(), code, 1, ZONE_DECK);
  }
  Start();
  EXPECT_THAT(CardsIn(1, ZONE_HAND), ElementsAre(kFillerCode, kFillerCode, kFillerCode));
  EndTurn();
  EXPECT_THAT(CardsIn(1, ZONE_HAND), ElementsAre(102, 101));
  EXPECT_THAT(TakeEvents({DMSG_PARTNERS_SWAPPED}), ElementsAre(HasSubstr("[102, 101]")));
}

TEST(CoreOptions, TheRuleComesFromTheHighHalfOrTheOldFlag) {
  // With neither given the rule is 5. The old flag alone means 1, but a 3 in the high half
  // outranks it.
  const std::pair<uint32_t, uint8_t> kCases[] = {{0, 5}, {DOPT_RULE_ONE, 1}, {0x30000 | DOPT_RULE_ONE, 3}};
  for (const auto& [options, rule] : kCases) {
    const DuelHandle duel(CoreCreateDuel(1));
    CoreStartDuel(duel.get(), options);
    EXPECT_EQ(CoreDescribeField(duel.get())[1], rule) << options;
  }
}

// Recorded duels depend on these very numbers. Seed 5489 yields 3499211612, 581869302, 3890346734, 3586334585.
TEST(CoreRandom, BothFormsDrawOneStandardValueForEachNumber) {
  // The third draw has only one possible answer, 7, and still uses up a value, so the last draw
  // works on 3586334585. Rejection takes the remainder, 3499211612 mod 6 = 2, plus 1 = 3. Scaling
  // takes the fraction of 2^32, about 0.81 times 6, rounded down to 4, plus 1 = 5.
  const std::pair<uint32_t, std::array<int, 4>> kCases[] = {{0, {3, 1, 7, 6}}, {DOPT_SCALED_RANDOM, {5, 1, 7, 6}}};
  for (const auto& [options, expected] : kCases) {
    const DuelHandle duel(CoreCreateDuel(5489));
    duel->field->options = options;
    const std::array drawn{duel->RandomInRange(1, 6), duel->RandomInRange(1, 6), duel->RandomInRange(7, 7),
                           duel->RandomInRange(1, 6)};
    EXPECT_EQ(drawn, expected);
  }
}

// A range of 2,000,000,000 fits twice below 2^32, so 3499211612 is accepted. One of 3,000,000,000
// fits once, so the third and fourth values, both above it, are skipped and the fifth is used.
TEST(CoreRandom, TheRejectionFormSkipsValuesBeyondTheLastWholeRange) {
  const DuelHandle duel(CoreCreateDuel(5489));
  EXPECT_EQ(duel->RandomInRange(0, 1'999'999'999), 3499211612 - 2'000'000'000);
  EXPECT_EQ(duel->RandomInRange(-1'500'000'000, 1'499'999'999), 581869302 - 1'500'000'000);
  EXPECT_EQ(duel->RandomInRange(-1'500'000'000, 1'499'999'999), 545404204 - 1'500'000'000);  // The fifth value.
}

// The largest script accepted is 0x1ffff bytes; one byte more is refused.
TEST(ScriptFiles, TheDefaultLoaderRefusesOversizedScripts) {
  const TempFolder folder;
  EXPECT_TRUE(DefaultScriptLoader(folder.Write("fits", std::string(0x1ffff, ' '))));
  EXPECT_FALSE(DefaultScriptLoader(folder.Write("too_long", std::string(0x20000, ' '))));
}

TEST(ScriptFiles, DuelsOnSeveralThreadsEachReadTheirOwnScript) {
  const TempFolder folder;
  // Declared after the folder, so the threads are joined before the folder is destroyed.
  std::vector<std::jthread> threads;
  for (const std::string name : {"a", "b", "c", "d"}) {
    // Each file is written before its thread starts, and the padding makes it long to read. A
    // buffer shared between threads could then show up as another thread's name in the log.
    threads.emplace_back([name, path = folder.Write(name, std::string(50'000, ' ') + "Debug.Message('" + name + "')")] {
      for (int round = 0; round < 25; ++round) {
        const DuelHandle duel(CoreCreateDuel(round));
        CoreLoadScript(duel.get(), path);
        EXPECT_EQ(CoreGetLogText(duel.get()), name);
      }
    });
  }
}

}  // namespace
}  // namespace vantor
