// Whole duels between random players. VANTOR_RANDOM_DUELS says how many are played.
#include "tests/support/duel/random_duel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <span>
#include <string>

#include "content/card_database.h"
#include "tests/support/content/null_engine.h"
#include "tests/support/duel/starter_set.h"
#include "tests/support/files/build_paths.h"

namespace vantor {
namespace {

// Random players fight whole duels whose settings follow from a seed, and the tests look at them
// in three ways. One steps through each duel and checks after every step that no card is
// misplaced, one gathers from the messages which prompts, cards and hints have turned up, and one
// compares the bytes of all messages between two processes. A failing duel can be played again
// from its seed, since nothing else chooses its settings here.
constexpr uint32_t kDefaultDuels = 320;
constexpr uint32_t kShards = 8;
constexpr size_t kMessagesShownOnFailure = 40;
constexpr size_t kHints = CardTextRecord::kHintCount;

uint32_t DuelCount() {
  const char* given = std::getenv("VANTOR_RANDOM_DUELS");
  // Text that does not start with a number makes stoul throw.
  return given ? std::stoul(given) : kDefaultDuels;
}

testing::AssertionResult PlaysCleanly(RandomDuel& duel) {
  std::optional<std::string> fault;
  try {
    // The search for a misplaced card sits in the loop's increment, so it also runs after the last
    // step, the one that ends the duel.
    for (bool running = true; running && !fault; fault = duel.FindMisplacedCard()) running = duel.Step();
  } catch (const std::runtime_error& error) {
    fault = error.what();
  }
  if (!fault) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure() << *fault << ", after";
  const std::span messages(duel.messages);
  // The minimum is needed because last() must not be asked for more elements than the span has.
  for (const CoreMessage& message : messages.last(std::min(messages.size(), kMessagesShownOnFailure))) {
    failure << "\n  " << message.Text();
  }
  return failure;
}

class RandomDuels : public testing::TestWithParam<uint32_t> {};

TEST_P(RandomDuels, EndWithEveryCardInItsPlace) {
  // Each shard takes every eighth seed from its own number on: shard 3 plays 3, 11, 19 and so on,
  // 40 of the default 320. The step must equal the number of shards, or seeds would be left out or
  // played twice.
  for (uint32_t seed = GetParam(); seed < DuelCount(); seed += kShards) {
    const auto settings = RandomDuelSettings::Varied(seed);
    RandomDuel duel(settings);
    ASSERT_TRUE(PlaysCleanly(duel)) << settings.Text();
  }
}
INSTANTIATE_TEST_SUITE_P(Shard, RandomDuels, testing::Range(0u, kShards));

// What the duels have yet to show: every kind of prompt, every card of the decks in play, and every hint of those
// cards.
class Checklist {
 public:
  Checklist() {
    for (const uint8_t type : kPrompts) open_.insert(MessageName(type));
    for (const uint8_t mode : {SUM_MODE_EXACT, SUM_MODE_AT_LEAST}) open_.insert(SumItem(mode));
    const NullEngine engine;
    CardDatabase texts;
    EXPECT_TRUE(texts.LoadCardFile((StarterDataFolder() / "cards.cdb").wstring()));
    for (const StarterDeck& deck : StarterSet::Get().decks()) {
      for (const auto* part : {&deck.main, &deck.extra, &deck.side}) {
        // Each code in the decks needs a text in cards.cdb, as the result of the lookup is
        // dereferenced at once.
        for (const uint32_t code : *part) Expect(code, *texts.FindCardText(code));
      }
    }
  }

  void TickOff(const CoreMessage& message) {
    ByteReader body = message.Body();
    switch (message.type) {
      case DMSG_SUMMONING:
      case DMSG_SPECIAL_SUMMONING: open_.erase(CardItem(body.ReadU32())); return;
      case DMSG_CHAIN_ADDING: return TickOffLink(body);
      // Sum prompts are ticked off by mode and return here, before the general prompt handling
      // below.
      case DMSG_PROMPT_SUM: open_.erase(SumItem(body.ReadU8())); return;
    }
    if (const auto prompt = ParsePrompt(message)) {
      open_.erase(MessageName(prompt->type));
      for (const uint32_t description : prompt->options) open_.erase(HintItem(description));
    }
  }

  const std::set<std::string>& open() const { return open_; }

 private:
  static constexpr uint8_t kPrompts[] = {
      DMSG_PROMPT_BATTLE,    DMSG_PROMPT_MAIN,      DMSG_PROMPT_EFFECT_YESNO, DMSG_PROMPT_YESNO,
      DMSG_PROMPT_OPTION,    DMSG_PROMPT_CARDS,     DMSG_PROMPT_CHAIN,        DMSG_PROMPT_ZONE,
      DMSG_PROMPT_POSITION,  DMSG_PROMPT_TRIBUTE,   DMSG_PROMPT_COUNTERS,     DMSG_PROMPT_ZONE_DISABLE,
      DMSG_PROMPT_ORDER,     DMSG_PROMPT_RACE,      DMSG_PROMPT_PICK_UNPICK,  DMSG_HAND_GAME_PROMPT,
      DMSG_PROMPT_ATTRIBUTE, DMSG_PROMPT_CARD_CODE, DMSG_PROMPT_NUMBER};

  static std::string SumItem(int mode) { return "PROMPT_SUM in mode " + std::to_string(mode); }
  static std::string CardItem(uint32_t code) { return "card " + std::to_string(code); }
  static std::string HintItem(uint32_t description) {
    // A description packs card and hint into one number, code * kHints + hint, so division gives
    // back the card and the remainder the hint. Expect builds its entries the same way, and both
    // must agree for an entry to be erased.
    return "hint " + std::to_string(description % kHints) + " of " + CardItem(description / kHints);
  }

  void Expect(uint32_t code, const CardTextRecord& text) {
    open_.insert(CardItem(code));
    for (size_t hint = 0; hint < kHints; ++hint) {
      // Only hints that have a text are expected.
      if (!text.hint_strings[hint].empty()) open_.insert(HintItem(code * kHints + hint));
    }
  }

  void TickOffLink(ByteReader& body) {
    constexpr size_t kBothPlaces = 7;
    open_.erase(CardItem(body.ReadU32()));
    // The reader moves on with each read, so these bytes between the card code and the description
    // have to be skipped in this order.
    body.Skip(kBothPlaces);
    open_.erase(HintItem(body.ReadU32()));
  }

  std::set<std::string> open_;
};

TEST(RandomPlay, MeetsEveryPromptAndUsesEveryCard) {
  constexpr uint32_t kMostDuels = 1000;
  Checklist checklist;
  // The duels stop as soon as the list is empty; kMostDuels bounds the run when something never
  // turns up, and the assertion then prints what is left.
  for (uint32_t seed = 0; seed < kMostDuels && !checklist.open().empty(); ++seed) {
    RandomDuel duel(RandomDuelSettings::Varied(seed));
    duel.PlayToEnd();
    for (const CoreMessage& message : duel.messages) checklist.TickOff(message);
  }
  EXPECT_THAT(checklist.open(), testing::IsEmpty());
}

std::string DigestOfDuels(uint32_t count) {
  std::string bytes;
  for (uint32_t seed = 0; seed < count; ++seed) {
    RandomDuel duel(RandomDuelSettings::Varied(seed));
    duel.PlayToEnd();
    for (const CoreMessage& message : duel.messages) bytes.append(message.bytes.begin(), message.bytes.end());
  }
  // The hash is only compared between two runs of the same program and is stored nowhere, so it
  // need not agree between standard libraries.
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

// In this style the test program is started afresh, with other addresses and another Lua hash seed, and works out a
// digest of its own on the way to the statement.
TEST(RandomPlay, GivesTheSameBytesInASecondProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string digest = DigestOfDuels(24);
  // The child's whole error output has to equal the digest worked out by the parent, so anything
  // else written to std::cerr there would fail the test.
  EXPECT_EXIT((std::cerr << digest, std::_Exit(0)), testing::ExitedWithCode(0), testing::StrEq(digest));
}

}  // namespace
}  // namespace vantor
