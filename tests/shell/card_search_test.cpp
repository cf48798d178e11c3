/*
 * Runs the deck editor's card search against a small database built by hand. The fixture fills the
 * global card_database before each test and empties it afterwards, and Find sends a filter and a
 * search text through parsing, matching and sorting, then reduces the result to card codes. The
 * tables of cases rely on the exact values of the fixture's cards, so a changed stat, name or
 * description can shift expectations in several tests at once.
 */
#include "shell/deck_editor/card_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/text.h"
#include "content/card_database.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// The codes run on from 100, and the keyword test searches for that number, so the first value
// matters and not just the names.
enum Code : uint32_t { kKnight = 100, kKnightArt, kDrake, kSwing, kRelay, kBolt, kQuickBolt, kSnare, kVeto, kToken };
using Codes = std::vector<uint32_t>;

constexpr uint32_t kEffectMonster = CTYPE_MONSTER | CTYPE_EFFECT;
constexpr uint16_t kSet = 0x21;
// Shares the low twelve bits 0x021 with kSet, so a search for the set's name finds cards of this
// code too.
constexpr uint16_t kSubset = 0x1021;
// Leaves out kToken, which is stored like the others but must not turn up in a search, even one
// that its name would match.
const Codes kAll = {kKnight, kKnightArt, kDrake, kSwing, kRelay, kBolt, kQuickBolt, kSnare, kVeto};

class CardSearchTest : public ::testing::Test {
 protected:
  CardSearchTest() {
    card_database = {};
    card_database.ParseStringLine("!setname 0x21 Old Guard");
    CardRecord knight = {.code = kKnight,
                         .set_codes = {kSet},
                         .type = CTYPE_MONSTER | CTYPE_NORMAL,
                         .level = 4,
                         .attribute = 1,
                         .race = 1,
                         .attack = 1000,
                         .defense = 2000,
                         .ot = kPoolBitA};
    Add(knight, L"Knight", L"A loyal rider.");
    // The second record differs only in code, alias and name, so the two tie in every sort by
    // stats, and a search for code 100 finds both.
    knight.code = kKnightArt;
    knight.alias_code = kKnight;
    Add(knight, L"Knight in Red", L"A loyal rider.");
    // The value -2 marks an unknown attack or defense: "?" finds it, while a comparison such as
    // "<=1500" passes it over.
    Add({.code = kDrake,
         .type = kEffectMonster | CTYPE_TUNER,
         .level = 8,
         .attribute = 2,
         .race = 1,
         .attack = -2,
         .defense = -2,
         .ot = kPoolBitB,
         .category = 0x80000001},
        L"Drake", L"Draw 2 cards.");
    // The matching set code stands second, so a search that looked only at the first would miss
    // this card. Defense is left at 0, and the two scales differ to show which one is compared.
    Add({.code = kSwing,
         .set_codes = {7, kSubset},
         .type = kEffectMonster | CTYPE_PENDULUM,
         .level = 6,
         .attribute = 2,
         .race = 4,
         .attack = 2500,
         .left_scale = 3,
         .right_scale = 9,
         .ot = kPoolBitA | kPoolBitB},
        L"Swing", L"Draw a card.");
    // A link monster has no defense, so a search for defense 0 must skip it although the field
    // holds 0.
    Add({.code = kRelay,
         .type = kEffectMonster | CTYPE_LINK,
         .level = 2,
         .attack = 1500,
         .link_marker = MARKER_TOP | MARKER_LEFT,
         .ot = kPoolBitC},
        L"Relay", L"Summon a Knight.");
    // The 100 in the text is also the Knight's code, which lets the keyword test show that a code
    // goes before a description.
    Add({.code = kBolt, .type = CTYPE_SPELL, .ot = kPoolBitCustom, .category = 2}, L"Bolt", L"Deal 100 damage.");
    Add({.code = kQuickBolt, .type = CTYPE_SPELL | CTYPE_QUICK_PLAY}, L"Another Bolt", L"Draw a card; 雷.");
    Add({.code = kSnare, .type = CTYPE_TRAP}, L"Snare", L"");
    Add({.code = kVeto, .type = CTYPE_TRAP | CTYPE_COUNTER}, L"Veto", L"");
    Add({.code = kToken, .type = CTYPE_MONSTER | CTYPE_TOKEN}, L"Knight Token", L"");
  }
  ~CardSearchTest() override { card_database = {}; }

  static void Add(const CardRecord& card, const wchar_t* name, const wchar_t* text) {
    card_database.StoreCard(card, {.name = name, .description = text});
  }

  static Codes Find(const SearchFilter& filter, std::wstring_view text = {}, int multiple_keywords = 1,
                    ResultOrder order = ResultOrder::kKind) {
    const CardSearch search;
    // The limit list allows one Knight and no Bolt. The Knight's other art has no entry, and the
    // one-copy filter does not find it through its alias.
    const auto matches =
        search.CollectMatches(filter, ParseKeywords(text, multiple_keywords), {{kKnight, 1}, {kBolt, 0}});
    Codes codes;
    for (const CardRecord* card : search.SortResults(matches, order, text)) codes.push_back(card->code);
    return codes;
  }
};

TEST_F(CardSearchTest, Filters) {
  using enum KindFilter;
  using enum LimitFilter;
  // The type must match in full: monsters need all the chosen bits, and a plain CTYPE_SPELL leaves
  // out the quick-play one. One shared bit is enough for effects, but link markers must all be
  // there, so top and right together miss Relay's top and left. Race and attack do not count for
  // traps.
  const std::pair<SearchFilter, Codes> cases[] = {
      {{}, kAll},
      {{kMonster}, {kKnight, kKnightArt, kDrake, kSwing, kRelay}},
      {{kMonster, kEffectMonster}, {kDrake, kSwing, kRelay}},
      {{kMonster, CTYPE_MONSTER | CTYPE_NORMAL | CTYPE_TUNER}, {}},
      {{.kind_filter = kMonster, .attribute_filter = 2, .race_filter = 1}, {kDrake}},
      {{kSpell}, {kBolt, kQuickBolt}},
      {{kSpell, CTYPE_SPELL}, {kBolt}},
      {{kTrap, CTYPE_TRAP | CTYPE_COUNTER}, {kVeto}},
      {{.kind_filter = kTrap, .race_filter = 1, .attack_test = ParseFilterValue(L"5")}, {kSnare, kVeto}},
      {{.effect_filter = 0x80000002}, {kDrake, kBolt}},
      {{.marker_filter = MARKER_TOP}, {kRelay}},
      {{.marker_filter = MARKER_TOP | MARKER_RIGHT}, {}},
      {{.limit_filter = kForbidden}, {kBolt}},
      {{.limit_filter = kOneCopy}, {kKnight}},
      {{.limit_filter = kTwoCopies}, {}},
      {{.limit_filter = kPoolA}, {kKnight, kKnightArt, kSwing}},
      {{.limit_filter = kPoolB}, {kDrake, kSwing}},
      {{.limit_filter = kPoolC}, {kRelay}},
      {{.limit_filter = kPoolCustom}, {kBolt}},
      {{.limit_filter = kPoolShared}, {kSwing}},
  };
  for (const auto& entry : cases) {
    // The loop takes entries by reference, so this pointer difference is the index of the failing
    // case.
    EXPECT_THAT(Find(entry.first), UnorderedElementsAreArray(entry.second)) << "case " << &entry - cases;
  }
}

TEST_F(CardSearchTest, NumberConditions) {
  constexpr auto kAttack = &SearchFilter::attack_test;
  constexpr auto kDefense = &SearchFilter::defense_test;
  constexpr auto kLevel = &SearchFilter::level_test;
  constexpr auto kScale = &SearchFilter::scale_test;
  // A word sets no condition, but "2000x" and a bare "<=" compare with 0 and so find Swing. The
  // long number is 2^32 + 1000; cut to 32 bits it would find Relay and Swing. Only the left scale
  // counts, and only on pendulum monsters: 9 finds nothing.
  const std::tuple<NumberTest SearchFilter::*, const wchar_t*, Codes> cases[] = {
      {kAttack, L"1500", {kRelay}},
      {kAttack, L"=1500", {kRelay}},
      {kAttack, L">=1500", {kRelay, kSwing}},
      {kAttack, L">1500", {kSwing}},
      {kAttack, L"<=1500", {kKnight, kKnightArt, kRelay}},
      {kAttack, L"<1500", {kKnight, kKnightArt}},
      {kAttack, L"?", {kDrake}},
      {kAttack, L">4294968296", {}},
      {kAttack, L"strong", {kKnight, kKnightArt, kDrake, kSwing, kRelay}},
      {kDefense, L"0", {kSwing}},
      {kDefense, L"2000x", {kSwing}},
      {kDefense, L"<=", {kSwing}},
      {kDefense, L"?", {kDrake}},
      {kLevel, L"<4", {kRelay}},
      {kLevel, L"?", {}},
      {kScale, L"<=3", {kSwing}},
      {kScale, L"9", {}},
  };
  for (const auto& [test, text, expected] : cases) {
    SearchFilter filter = {KindFilter::kMonster};
    // The member pointer picks the field, so one table serves all four number conditions.
    filter.*test = ParseFilterValue(text);
    EXPECT_THAT(Find(filter), UnorderedElementsAreArray(expected)) << WideToUtf8(text);
  }
}

TEST_F(CardSearchTest, Keywords) {
  constexpr int kWhole = 0, kBlanks = 1, kPluses = 2;
  // A plain keyword is looked for in names, descriptions and set names; $ limits it to names, @ to
  // sets, and a leading minus excludes. An unclosed quote runs to the end, and a keyword left
  // empty after its sign is ignored. In whole mode the minus is ordinary text, while $ and @ keep
  // their meaning. The number 4294967396 is 2^32 + 100 and must not wrap round to the Knight's
  // code.
  const std::tuple<const wchar_t*, int, Codes> cases[] = {
      {L"kNIGHT", kBlanks, {kKnight, kKnightArt}},  // case counts in descriptions only
      {L"Knight", kBlanks, {kKnight, kKnightArt, kRelay}},
      {L"$Knight", kBlanks, {kKnight, kKnightArt}},
      {L"  Knight   -red ", kBlanks, {kKnight, kRelay}},
      {L"雷", kBlanks, {kQuickBolt}},
      {L"card Draw", kBlanks, {kDrake, kSwing, kQuickBolt}},
      {L"\"Draw a\" -$bolt", kBlanks, {kSwing}},
      {L"\"Draw a", kBlanks, {kSwing, kQuickBolt}},
      {L"@\"Old Guard\"", kBlanks, {kKnight, kKnightArt, kSwing}},
      {L"-@\"Old Guard\" \"Draw \" 2", kBlanks, {kDrake}},
      {L"@Nobody", kBlanks, {}},
      {L"Nobody", kBlanks, {}},
      {L"-@Nobody", kBlanks, kAll},
      {L"100", kBlanks, {kKnight, kKnightArt}},  // a card's code, so not the damage of Bolt
      {L"10", kBlanks, {kBolt}},
      {L"4294967396", kBlanks, {}},
      {L"Snare -@", kBlanks, {kSnare}},
      {L"Old Guard+-Draw a", kPluses, {kKnight, kKnightArt}},
      {L"Draw a", kWhole, {kSwing, kQuickBolt}},
      {L"@Old Guard", kWhole, {kKnight, kKnightArt, kSwing}},
      {L"-Knight", kWhole, {}},
      {L"$", kWhole, kAll},
  };
  for (const auto& [text, multiple_keywords, expected] : cases) {
    EXPECT_THAT(Find({}, text, multiple_keywords), UnorderedElementsAreArray(expected)) << WideToUtf8(text);
  }
}

TEST_F(CardSearchTest, ResultsFollowTheChosenOrderAfterAnExactName) {
  const auto monsters_by = [](ResultOrder order) { return Find({KindFilter::kMonster}, {}, 1, order); };
  // Ties keep the order seen here: both Knights have 1000 attack, and Swing and Relay both hold 0
  // defense. An unknown value sorts last.
  EXPECT_THAT(monsters_by(ResultOrder::kKind), ElementsAre(kKnight, kKnightArt, kDrake, kSwing, kRelay));
  EXPECT_THAT(monsters_by(ResultOrder::kAttack), ElementsAre(kSwing, kRelay, kKnight, kKnightArt, kDrake));
  EXPECT_THAT(monsters_by(ResultOrder::kDefense), ElementsAre(kKnight, kKnightArt, kSwing, kRelay, kDrake));
  // By name, "Another Bolt" comes before "Bolt". Only a text that equals the name, case included,
  // moves that card to the front.
  EXPECT_THAT(Find({}, L"bolt", 1, ResultOrder::kName), ElementsAre(kQuickBolt, kBolt));
  EXPECT_THAT(Find({}, L"Bolt", 1, ResultOrder::kName), ElementsAre(kBolt, kQuickBolt));
}

}  // namespace
}  // namespace vantor
