/*
 * Checks how ban lists are loaded and how decks are judged, built and rearranged. Each test writes
 * list files into the temporary folder, has the store load them, and passes it decks made from the
 * fixture's code ranges. Validation answers with one word, 0 for a sound deck, otherwise the kind
 * of fault in the top four bits and a card code or a count below them. A list is picked by its
 * hash, which comes from its entries and not from its name.
 */
#include "tests/content/deck_test.h"

namespace vantor {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::Pair;
using testing::UnorderedElementsAre;

class DeckCheck : public DeckTest {
 protected:
  void LoadLists(const std::string& text) {
    folder.Write("lflist.conf", text);
    store.LoadBanLists();
  }

  // Judges by the first list loaded, so LoadLists has to run before it: front() needs a list to be
  // there.
  uint32_t Check(const DeckList& deck, uint32_t pool = kCardPoolAll) {
    return store.ValidateDeck(deck, store.ban_lists.front().hash, pool);
  }

  const Codes forty = Range(kFirstMain, 40);
  DeckStore store;
};

TEST_F(DeckCheck, ListsLoadInOrderAndAreKnownByTheirEntries) {
  // The expansion's file is read first, so its list comes ahead of those in the stock file. The
  // N/A list is added last and has the hash 0.
  folder.Write("expansions/lflist.conf", "!Früh\r\n1 0\r\n99999999 2 -- a remark\r\n");
  LoadLists(
      "5 1\n!Same entries\n99999999 2\n1 0\n!Empty\n#1 1\n0 1\n100000000 1\n4294967297 1\n7 3\n7 -1\n7\n\n!One\n1 1");
  ASSERT_THAT(store.ban_lists, ElementsAre(Field(&BanList::name, L"Früh"), Field(&BanList::name, L"Same entries"),
                                           Field(&BanList::name, L"Empty"), Field(&BanList::name, L"One"),
                                           Field(&BanList::name, L"N/A")));
  // The first two lists hold the same entries in a different order and so share a hash. A lookup
  // by that hash finds the earlier one.
  EXPECT_STREQ(store.BanListName(store.ban_lists[1].hash), L"Früh");
  EXPECT_THAT(*store.BanListLimits(store.ban_lists[0].hash), UnorderedElementsAre(Pair(1, 0), Pair(99999999, 2)));
  // No line under this heading counts as an entry, so this is the hash a list starts from. Among
  // the lines are a code of nine digits, 4294967297, which would wrap to 1 in 32 bits, and limits
  // outside 0 to 2.
  EXPECT_EQ(store.ban_lists[2].hash, 0x7dfcee6au);
  EXPECT_EQ(store.ban_lists[3].hash, 0x7dfcee6au ^ 1 << 18 ^ 1 << 28);
  EXPECT_STREQ(store.BanListName(0), L"N/A");
  EXPECT_STREQ(store.BanListName(1), L"???");
  EXPECT_EQ(store.BanListLimits(1), nullptr);
}

TEST_F(DeckCheck, AGarbageFileLeavesTheOtherListsUsable) {
  folder.Write("expansions/lflist.conf", "!Good\n1000 0\n");
  LoadLists(Garbage(50000));
  // The garbage may hold headings of its own, but the expansion's list stays in front and still
  // forbids card 1000.
  EXPECT_EQ(Check(Deck(forty)), 0x10000000u + 1000);
  EXPECT_EQ(store.ValidateDeck(Deck(forty), 0, kCardPoolAll), 0u);
}

TEST_F(DeckCheck, AListFileIsReadUpToItsBound) {
  // The run of # alone fills the bound, so the second heading lies beyond it. The file is named in
  // the result, yet the list before the bound is kept.
  folder.Write("lflist.conf", "!Early\n1000 0\n" + std::string(kMaxTextFileSize, '#') + "\n!Late\n1000 1\n");
  EXPECT_THAT(store.LoadBanLists(), ElementsAre("lflist.conf"));
  EXPECT_THAT(store.ban_lists, ElementsAre(Field(&BanList::name, L"Early"), Field(&BanList::name, L"N/A")));
}

// A file of 64 MiB of names would otherwise make 33 million lists and take 6 GB.
TEST_F(DeckCheck, ListsPastTheBoundAreLeftOutWithTheirEntries) {
  std::string text;
  for (size_t list = 0; list < kMaxBanLists; ++list) text += "!L" + std::to_string(list) + "\n";
  // The first entry belongs to the last list that fits. If only the heading past the bound were
  // dropped, its entry would fall to that list and turn the limit of 1000 from 1 to 0.
  folder.Write("lflist.conf", text + "1000 1\n!Past\n1000 0\n");
  store.LoadBanLists();
  ASSERT_EQ(store.ban_lists.size(), kMaxBanLists + 1);
  EXPECT_EQ(store.ban_lists[kMaxBanLists - 1].limits, (BanList::Limits{{1000, 1}}));
  EXPECT_EQ(store.ban_lists.back().name, L"N/A");
}

TEST_F(DeckCheck, AnswersTheFirstFault) {
  LoadLists("!List\n1001 1\n1100 0\n2000 2\n");
  // Forty already holds 1000 to 1039 once each, and copies are counted over all three parts. Two
  // more of 1002 in the side make three, which is allowed, and a third makes four, which is not.
  // Where a deck has two faults the earlier check wins: 39 main cards are reported before 16 extra
  // cards, and 1001 in the main deck before 1100 in the side.
  const std::pair<DeckList, uint32_t> cases[] = {
      {Deck(forty), 0},
      {Deck(Range(kFirstMain, 60), Range(kFirstExtra, 15), Range(1200, 15)), 0},
      {Deck(Range(kFirstMain, 39), Range(kFirstExtra, 16)), 0x60000000 + 39},
      {Deck(Range(kFirstMain, 61)), 0x60000000 + 61},
      {Deck(forty, Range(kFirstExtra, 16), Range(1200, 16)), 0x70000000 + 16},
      {Deck(forty, {}, Range(1200, 16)), 0x80000000 + 16},
      {Deck(Join({forty, {kFirstExtra + 3}})), 0x70000000},
      {Deck(Join({forty, {kToken}})), 0x70000000},
      {Deck(forty, {}, {1002, 1002}), 0},
      {Deck(forty, {}, {1002, 1002, 1002}), 0x50000000 + 1002},
      {Deck(Join({forty, {1000, 1000}}), {}, {kOtherArtwork}), 0x50000000 + kOtherArtwork},
      {Deck(forty, {}, {1100}), 0x10000000 + 1100},
      {Deck(Join({forty, {1001}}), {}, {1100}), 0x10000000 + 1001},
      {Deck(forty, {2000, 2000}), 0},
      {Deck(forty, {2000, 2000}, {2000}), 0x10000000 + 2000},
  };
  for (const auto& [deck, error] : cases) EXPECT_EQ(Check(deck), error);
  EXPECT_EQ(store.ValidateDeck({}, /*hash=*/123, kCardPoolA), 0u) << "an unknown list checks nothing";
}

TEST_F(DeckCheck, ALimitAlsoBindsOtherArtworks) {
  LoadLists("!List\n1000 1\n");
  // One 1000 in the main deck and its other artwork in the side make two against a limit of 1. The
  // error names the code that went over, not the one on the list.
  EXPECT_EQ(Check(Deck(forty, {}, {kOtherArtwork})), 0x10000000 + kOtherArtwork);
}

TEST_F(DeckCheck, ThePoolAdmitsOnlyItsCards) {
  LoadLists("");
  const struct {
    // A kind of 0 means that the card is admitted. Pool 0 with ot 0x2 expects kind 3, so the word
    // is 3 << 28 | 1000.
    uint32_t pool, ot, kind;
  } cases[] = {{0, 0x1, 0}, {0, 0x2, 3}, {0, 0x4, 9}, {1, 0x2, 0}, {1, 0x1, 2}, {2, 0x8, 0}, {2, 0x3, 2},
               {3, 0x4, 0}, {3, 0x8, 9}, {4, 0x3, 0}, {4, 0x1, 2}, {4, 0x2, 3}, {5, 0x0, 0}, {6, 0xc, 9}};
  for (const auto& [pool, ot, kind] : cases) {
    // Replaces only card 1000, the first of the deck; the others keep the fixture's ot of 0xf.
    card_database.StoreCard({.code = kFirstMain, .ot = ot}, {});
    EXPECT_EQ(Check(Deck(forty), pool), kind ? kind << 28 | kFirstMain : 0) << "pool " << pool << ", ot " << ot;
  }
}

TEST_F(DeckCheck, NoCodeTurnsAnErrorIntoSuccess) {
  // Added whole to 0x40000000, this code would wrap 32 bits around to 0, the answer for a sound
  // deck. Its low 28 bits are 0, so just the kind is left.
  EXPECT_EQ(DeckErrorWord(DeckErrorKind::kUnknownCard, 0xc0000000), 0x40000000u);
}

TEST_F(DeckCheck, BuildingSortsCardsByTypeAndDropsWhatDoesNotFit) {
  const Codes main = Join({{1, kToken}, Range(kFirstExtra, 20), Range(kFirstMain, 70), {2}});
  const Codes codes = Join({main, {kToken, 3, kFirstExtra}, Range(1200, 20)});
  DeckList deck = Deck({1300});
  // The result counts the unknown codes, here 1, 2 and 3. Tokens are dropped without being
  // counted, and so are the cards past 60 main, 15 extra and 15 side. The card 1300 that the deck
  // held before is gone.
  EXPECT_EQ(store.DeckFromCodes(deck, codes, main.size(), 23), 3u);
  EXPECT_EQ(deck, Deck(Range(kFirstMain, 60), Range(kFirstExtra, 15), Join({{kFirstExtra}, Range(1200, 14)})));

  // A pack keeps all 90 known cards in the main part, extra deck types included, with no cut at
  // 60.
  EXPECT_EQ(store.DeckFromCodes(deck, codes, main.size(), 0, /*pack=*/true), 2u);
  EXPECT_EQ(deck, Deck(Join({Range(kFirstExtra, 20), Range(kFirstMain, 70)})));

  // The sum 1 + SIZE_MAX wraps to 0, so the two counts cannot be checked by adding them.
  EXPECT_EQ(store.DeckFromCodes(deck, Codes{1000, 1001}, 1, SIZE_MAX), 0u) << "counts beyond the codes";
  EXPECT_EQ(deck, Deck({1000}, {}, {1001}));
}

TEST_F(DeckCheck, ASideSwapMayOnlyRearrangeTheDeck) {
  // The parts hold two, one and two cards. A swap is refused when a part changes size, when a card
  // was not in the deck, when one copy is used twice, or when another artwork stands in for the
  // original code. A refused swap leaves the deck as it was.
  const DeckList played = Deck({1000, 1001}, {2000}, {1002, 2001});
  const struct {
    Codes main, side;
    std::optional<DeckList> result;
  } cases[] = {
      {{1000, 1002, 2001}, {1001, 2000}, Deck({1000, 1002}, {2001}, {1001, 2000})},
      {{1000, 1001, 2000}, {}, Deck({1000, 1001}, {2000})},
      {{1000, 1001, 1002, 2000}, {2001}, std::nullopt},
      {{1000, 1001}, {1002, 2000, 2001}, std::nullopt},
      {{1000, 1003, 2000}, {1002, 2001}, std::nullopt},
      {{1000, 1000, 2000}, {1002, 2001}, std::nullopt},
      {{kOtherArtwork, 1001, 2000}, {1002, 2001}, std::nullopt},
  };
  for (const auto& [main, side, result] : cases) {
    DeckList deck = played;
    EXPECT_EQ(store.IsSideSwapValid(deck, Join({main, side}), main.size(), side.size()), result.has_value());
    EXPECT_EQ(deck, result.value_or(played));
  }
}

}  // namespace
}  // namespace vantor
