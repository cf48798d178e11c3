/*
 * Checks that decks survive the trip to disk and back, and that deck categories map to folders.
 * Files are written by the store or directly into the temporary folder, then read through the
 * store, whose functions used here are all static and keep no deck between calls. Failure cases
 * also check what was there before: the caller's deck, the old file, the neighbouring folders.
 */
#include "content/system_config.h"
#include "tests/content/deck_test.h"
#include "tests/support/files/full_disk.h"

namespace vantor {
namespace {

class DeckFiles : public DeckTest {
 protected:
  // Keeps a failed read, nullopt, apart from a file that was read but held no cards.
  static std::optional<DeckList> Read(std::wstring_view path) {
    DeckList deck;
    return DeckStore::ReadDeckFile(deck, path) ? std::optional(deck) : std::nullopt;
  }
};

TEST_F(DeckFiles, ADeckComesBackAsItWasWritten) {
  const DeckList deck = Deck({1002, 1000, 1002}, {2001, 2000}, {1005, 2003});
  ASSERT_TRUE(DeckStore::WriteDeckFile(deck, L"./deck/Früh.vtd"));
  EXPECT_EQ(folder.Read("deck/Früh.vtd"),
            "#created by ...\n#main\n1002\n1000\n1002\n#extra\n2001\n2000\n!side\n1005\n2003\n");
  EXPECT_EQ(Read(L"./deck/Früh.vtd"), deck);
  // A bare name finds the file in the deck folder, with the ending added.
  EXPECT_EQ(Read(L"Früh"), deck);
}

TEST_F(DeckFiles, OnlyLinesThatBeginWithDigitsAreCards) {
  // Digits at the start of a line count up to the first other character, so 1001x is 1001. The
  // code 4294968300 is 2^32 + 1004 and must not wrap to 1004. Card type, not the #extra heading,
  // decides between main and extra: 2000 goes to extra and 1005 to main. A line that starts with !
  // begins the side, and a later #main does not end it.
  folder.Write("a.vtd",
               "#main\r\n2000\r\n1000 remark\n1001x\n 1002\n-1003\n+1003\n4294968300\n#extra\n1005\n\n!\n#main\n1006");
  EXPECT_EQ(Read(L"a.vtd"), Deck({1000, 1001, 1005}, {2000}, {1006}));
}

TEST_F(DeckFiles, APackKeepsItsFirstThreeHundredCards) {
  std::string text;
  for (const uint32_t code : Range(kFirstMain, 310)) text += std::to_string(code) + "\n";
  MountArchive({{"pack/Launch.vtd", text}});
  DeckList deck;
  ASSERT_TRUE(DeckStore::LoadSelectedDeck(deck, {kPackCategory, L"Packs", L"Launch"}, {}));
  EXPECT_EQ(deck, Deck(Range(kFirstMain, 300)));
}

TEST_F(DeckFiles, AFileThatCannotBeReadLeavesTheDeckAlone) {
  // The card line takes 5 bytes, so the whole file has 0xffff bytes, the largest size read here.
  // The next file is one byte longer and is refused.
  folder.Write("fits.vtd", "1001\n" + std::string(0xffff - 5, '#'));
  folder.Write("large.vtd", "1001\n" + std::string(0x10000 - 5, '#'));
  folder.Write("garbage.vtd", Garbage(9000));
  folder.Write("folder.vtd/file", "");
  DeckList deck = Deck({1000});
  for (const wchar_t* path : {L"missing.vtd", L"large.vtd", L"folder.vtd", L""}) {
    EXPECT_FALSE(DeckStore::ReadDeckFile(deck, path)) << path;
  }
  EXPECT_EQ(deck, Deck({1000}));
  EXPECT_EQ(Read(L"fits.vtd"), Deck({1001}));
  // Garbage is read without failing; it just has no line that gives a known card. Its generator
  // has a fixed seed, so the bytes are the same on every run.
  EXPECT_EQ(Read(L"garbage.vtd"), DeckList{});
}

TEST_F(DeckFiles, AFailedWriteLeavesTheOldDeckWhole) {
  ASSERT_TRUE(DeckStore::WriteDeckFile(Deck({1000}), L"./deck/a.vtd"));
  // The temporary FullDisk lives until the end of this full expression, so it covers this one
  // write and is gone before the next.
  const bool written = (FullDisk(), DeckStore::WriteDeckFile(Deck({1001}), L"./deck/a.vtd"));
  EXPECT_FALSE(written);
  EXPECT_FALSE(DeckStore::WriteDeckFile(Deck({1001}), L"./deck/missing/a.vtd"));
  // With ./deck/ and .vtd around it the path has 7 + 245 + 4 = 256 characters, one more than fits.
  EXPECT_FALSE(DeckStore::WriteDeckFile(Deck({1001}), L"./deck/" + std::wstring(245, L'n') + L".vtd"));
  EXPECT_EQ(Read(L"a"), Deck({1000}));
  // One entry means that no half-written file was left beside the deck.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("deck"), {}), 1);
}

TEST_F(DeckFiles, ACategorySelectsAFolder) {
  // The %s has to come through unchanged, which it would not if the path were used as a format
  // string.
  const SystemConfig config = {.bot_deck_path = L"../100%s bots"};
  const std::pair<int, const wchar_t*> cases[] = {{0, L"./pack/a.vtd"},  {1, L"../100%s bots/a.vtd"},
                                                  {2, L"./deck/a.vtd"},  {3, L"./deck/a.vtd"},
                                                  {-1, L"./deck/a.vtd"}, {4, L"./deck/Mine/a.vtd"}};
  for (const auto& [index, path] : cases) EXPECT_EQ(DeckStore::SelectedDeckPath({index, L"Mine", L"a"}, config), path);
  EXPECT_EQ(DeckStore::SelectedDeckPath({4, L"Mine", std::nullopt}, config), L"");
}

TEST_F(DeckFiles, CategoriesAreAddedRenamedAndRemoved) {
  ASSERT_TRUE(DeckStore::AddCategoryFolder(L"Old"));
  EXPECT_FALSE(DeckStore::AddCategoryFolder(L"Old"));
  folder.Write("deck/Old/a.vtd", "1000");
  ASSERT_TRUE(DeckStore::RenameCategoryFolder(L"Old", L"New"));
  EXPECT_EQ(Read(L"./deck/New/a.vtd"), Deck({1000}));
  EXPECT_TRUE(DeckStore::RemoveCategoryFolder(L"New"));
  EXPECT_TRUE(std::filesystem::is_empty("deck"));
}

TEST_F(DeckFiles, ACategoryNameCannotReachOutsideItsFolder) {
  folder.Write("deck/Mine/a.vtd", "1000");
  folder.Write("deck/b.vtd", "1000");
  folder.Write("replay/c.vtr", "");
  // These are empty, point to the folder itself or its parent, or contain a slash. Each is tried
  // as a new name and as an existing one, since either could reach another folder.
  for (const wchar_t* name : {L"", L".", L"..", L"../replay", L"../new", L"Mine/", L"Mine/sub"}) {
    EXPECT_FALSE(DeckStore::AddCategoryFolder(name)) << name;
    EXPECT_FALSE(DeckStore::RenameCategoryFolder(L"Mine", name)) << name;
    EXPECT_FALSE(DeckStore::RenameCategoryFolder(name, L"Other")) << name;
    EXPECT_FALSE(DeckStore::RemoveCategoryFolder(name)) << name;
  }
  EXPECT_FALSE(DeckStore::RemoveCategoryFolder(L"b.vtd"));
  EXPECT_TRUE(folder.Has("deck/Mine/a.vtd") && folder.Has("deck/b.vtd") && folder.Has("replay/c.vtr"));
}

}  // namespace
}  // namespace vantor
