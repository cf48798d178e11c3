/*
 * Runs DeckLibrary on real files in a temporary folder and compares the whole folder afterwards
 * with the starting files plus the expected changes. The library loads into the fixture's deck and
 * saves from it, so the one card in that deck tells which file was read and what a save would
 * write. Operations that must fail go through ExpectHarmless, which compares the disk, the lists,
 * the selection and the unsaved edit before and after.
 */
#include "shell/deck_editor/deck_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "common/text.h"
#include "content/card_database.h"
#include "content/system_config.h"
#include "core/constants/cards.h"
#include "tests/support/content/null_engine.h"
#include "tests/support/files/full_disk.h"
#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

using enum FileResult;
using ::testing::ElementsAre;

// Each deck holds one card, whose code tells it from the others.
using Files = std::map<std::string, uint32_t>;
// Names repeat across folders with different codes: deck/a.vtd holds 1 and deck/M/a.vtd holds 4,
// so using the wrong folder shows in the code.
const Files kFiles = {{"deck/a.vtd", 1},   {"deck/b.vtd", 2}, {"deck/c.vtd", 3},   {"deck/M/a.vtd", 4},
                      {"deck/Z/z.vtd", 5}, {"pack/p.vtd", 6}, {"outside/b.vtd", 7}};
// The highest code stored as a card, and in none of the starting files, so finding it on the disk
// proves that an edit was saved.
constexpr uint32_t kEdited = 9;
// No card has this code, since the fixture stores them from 1 up.
constexpr uint32_t kEmpty = 0;

class DeckLibraryTest : public ::testing::Test {
 protected:
  // The members, library included, are built before this body runs, so the files appear only now.
  // The folder is entered first because the library's paths are relative, and the cards are stored
  // before a deck that names them is opened. The tests then start with deck/a.vtd loaded.
  DeckLibraryTest() {
    folder.Enter();
    for (uint32_t code = 1; code <= kEdited; ++code) card_database.StoreCard({.code = code, .type = CTYPE_SPELL}, {});
    for (const auto& [path, code] : kFiles) folder.Write(path, "#main\n" + std::to_string(code) + "\n");
    library.OpenLastDeck();
  }
  // The card database is global, so it is emptied to keep these cards out of the next test.
  ~DeckLibraryTest() override { card_database = {}; }

  static uint32_t CodeIn(const DeckList& list) { return list.main_deck.empty() ? kEmpty : list.main_deck[0]->code; }

  // Covers pack and outside as well as deck, so a stray write there is noticed too. A deck without
  // a known card counts as kEmpty. Folders are not listed, so an empty category leaves no trace
  // here.
  Files OnDisk() const {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
      const std::string path = entry.path().lexically_relative(folder.path());
      DeckList list;
      DeckStore::ParseDeckText(list, entry.is_directory() ? "" : folder.Read(path));
      if (!entry.is_directory()) files[path] = CodeIn(list);
    }
    return files;
  }

  // The insert does not replace a key that is already there, so the changes win over the starting
  // files: with deck/c.vtd given as 9, the 3 of kFiles is ignored. The paths in gone are erased
  // last.
  static Files With(Files changes, std::initializer_list<const char*> gone = {}) {
    changes.insert(kFiles.begin(), kFiles.end());
    for (const char* path : gone) changes.erase(path);
    return changes;
  }

  // The library cannot notice a direct write to deck, so the flag is set by hand.
  void Edit() {
    deck.main_deck = {card_database.FindCardRecord(kEdited)};
    library.deck_changed = true;
  }

  // The operation must leave the files, the lists, the selection and unsaved edits as they are.
  void ExpectHarmless(FileResult expected, const std::function<FileResult()>& operation) {
    // Edits first, so that an operation which reloads or drops the deck shows up as a changed code
    // or flag. The edit remains afterwards, and a test that goes on has to load a deck again if it
    // needs a file's own card.
    Edit();
    const auto state = [&] {
      // std::tuple stores values here, not references, so the earlier state is a copy that does
      // not change with the library.
      return std::tuple(OnDisk(), library.categories(), library.deck_names(), library.category_index(),
                        library.deck_index(), CodeIn(deck), library.deck_changed);
    };
    const auto before = state();
    EXPECT_EQ(operation(), expected);
    EXPECT_EQ(state(), before);
  }

  TempFolder folder;
  NullEngine engine;
  DeckList deck;
  SystemConfig config;
  // Only the first of these lies in the pack folder, and only that one may be listed as a pack.
  NameList package_paths = {L"pack/boxed.vtd", L"deck/stray.vtd"};
  // Declared last because it is built from the three members above.
  DeckLibrary library{deck, config, package_paths};
};

TEST_F(DeckLibraryTest, SaveFollowsSaveAsThroughARescan) {
  ASSERT_EQ(library.SaveAs(L"aa"), kDone);
  // The new deck stands at the end until the rescan sorts it in behind a. Save must follow the
  // deck itself and not its old index, or it would write to another file.
  EXPECT_THAT(library.deck_names(), ElementsAre(L"a", L"b", L"c", L"aa"));
  library.Rescan();
  Edit();
  ASSERT_EQ(library.Save(), kDone);
  EXPECT_FALSE(library.deck_changed);
  ASSERT_EQ(library.SaveAs(L"c"), kDone);
  // The rescan left a, aa, b, c, so the existing c is at 3. SaveAs may overwrite it, unlike the
  // operations that create, rename, move or copy.
  EXPECT_EQ(library.deck_index(), 3);
  EXPECT_EQ(OnDisk(), With({{"deck/aa.vtd", kEdited}, {"deck/c.vtd", kEdited}}));
}

TEST_F(DeckLibraryTest, SaveFollowsANewOrRenamedCategoryThroughARescan) {
  // The rescans sort A before M, and later N between M and Z, so the category's index changes. Z
  // has a z of its own, which must keep its code 5.
  ASSERT_EQ(library.NewCategory(L"A"), kDone);
  library.Rescan();
  ASSERT_EQ(library.NewDeck(L"z"), kDone);
  ASSERT_EQ(library.RenameCategory(L"N"), kDone);
  library.Rescan();
  Edit();
  ASSERT_EQ(library.Save(), kDone);
  EXPECT_EQ(OnDisk(), With({{"deck/N/z.vtd", kEdited}}));
}

TEST_F(DeckLibraryTest, ADeckOpenedByNameIsSavedToItsOwnFile) {
  EXPECT_FALSE(library.OpenNamedDeck(L"missing"));
  // The unsorted a has the same bare name. Only the file in M may receive the edit.
  ASSERT_TRUE(library.OpenNamedDeck(L"M/a"));
  EXPECT_EQ(CodeIn(deck), 4);
  Edit();
  ASSERT_EQ(library.Save(), kDone);
  EXPECT_EQ(OnDisk(), With({{"deck/M/a.vtd", kEdited}}));
}

TEST_F(DeckLibraryTest, ABareNameIsAnUnsortedDeckOrElseOneOfTheSelectedCategory) {
  folder.Write("deck/M/only.vtd", "#main\n8\n");
  library.SelectCategory(kFirstFolderCategory);
  ASSERT_TRUE(library.OpenNamedDeck(L"only"));
  EXPECT_EQ(CodeIn(deck), 8);
  // Both the unsorted decks and the selected M have an a. Code 1 instead of 4 shows that the
  // unsorted one comes first.
  ASSERT_TRUE(library.OpenNamedDeck(L"a"));
  EXPECT_EQ(CodeIn(deck), 1);
}

TEST_F(DeckLibraryTest, AFileFromOutsideCanOnlyBeSavedUnderANewName) {
  library.SelectCategory(kFirstFolderCategory);
  ASSERT_TRUE(library.OpenNamedDeck(L"outside/b.vtd"));
  EXPECT_EQ(library.Save(), kFailed);
  // M was selected before the file was opened, yet the new deck goes to the unsorted ones and is
  // sorted in there. The file outside keeps its content.
  ASSERT_EQ(library.SaveAs(L"ab"), kDone);
  EXPECT_FALSE(library.read_only());
  EXPECT_THAT(library.deck_names(), ElementsAre(L"a", L"ab", L"b", L"c"));
  EXPECT_EQ(OnDisk(), With({{"deck/ab.vtd", 7}}));
}

TEST_F(DeckLibraryTest, ADeckThatCannotBeReadIsNotOverwrittenWithThePreviousOne) {
  folder.Write("deck/b.vtd", std::string(100000, '#'));
  // After the failed load the deck may not be taken for b, or Save would put another deck's card
  // into b.vtd.
  EXPECT_FALSE(library.SelectDeck(1));
  ExpectHarmless(kFailed, [&] { return library.Save(); });
}

TEST_F(DeckLibraryTest, DecksAreRenamedMovedAndCopied) {
  EXPECT_THAT(library.Destinations(), ElementsAre(L"M", L"Z"));
  ASSERT_EQ(library.RenameDeck(L"B"), kDone);
  EXPECT_EQ(CodeIn(deck), 1);
  // Index 1 of the destinations is Z. From there index 0 means the unsorted decks, so the copy
  // lands in deck/B.vtd and the selection follows it, while Z keeps its own.
  ASSERT_EQ(library.MoveDeck(1), kDone);
  EXPECT_EQ(library.loaded().category_name, L"Z");
  ASSERT_EQ(library.CopyDeck(0), kDone);
  EXPECT_EQ(library.category_index(), kUnsortedCategory);
  EXPECT_EQ(OnDisk(), With({{"deck/Z/B.vtd", 1}, {"deck/B.vtd", 1}}, {"deck/a.vtd"}));
}

TEST_F(DeckLibraryTest, PacksCanOnlyBeCopied) {
  library.SelectCategory(kPackCategory);
  EXPECT_THAT(library.deck_names(), ElementsAre(L"boxed", L"p"));
  ASSERT_TRUE(library.SelectDeck(1));
  ExpectHarmless(kFailed, [&] { return library.Save(); });
  ExpectHarmless(kFailed, [&] { return library.SaveAs(L"q"); });
  ExpectHarmless(kFailed, [&] { return library.NewDeck(L"q"); });
  ExpectHarmless(kFailed, [&] { return library.MoveDeck(0); });
  ExpectHarmless(kFailed, [&] { return library.DeleteDeck(DeckLibrary::Successor::kNext); });
  ExpectHarmless(kFailed, [&] { return library.DeleteCategory(); });
  // The checks above left an edit in the deck. Loading p again brings back its own card before the
  // copy.
  library.SelectDeck(1);
  ASSERT_EQ(library.CopyDeck(0), kDone);
  EXPECT_EQ(OnDisk(), With({{"deck/p.vtd", 6}}));
}

TEST_F(DeckLibraryTest, DeletingLoadsANeighbour) {
  // Nothing comes before a, so kPrevious goes round to c. With c gone, kNext finds b, the only one
  // left, and after b the index is -1.
  ASSERT_EQ(library.DeleteDeck(DeckLibrary::Successor::kPrevious), kDone);
  EXPECT_EQ(CodeIn(deck), 3);
  ASSERT_EQ(library.DeleteDeck(DeckLibrary::Successor::kNext), kDone);
  EXPECT_EQ(CodeIn(deck), 2);
  ASSERT_EQ(library.DeleteDeck(DeckLibrary::Successor::kPrevious), kDone);
  EXPECT_EQ(library.deck_index(), -1);

  library.SelectCategory(kFirstFolderCategory);
  ASSERT_EQ(library.DeleteCategory(), kDone);
  EXPECT_THAT(library.Destinations(), ElementsAre(L"Z"));
  EXPECT_EQ(OnDisk(), With({}, {"deck/a.vtd", "deck/b.vtd", "deck/c.vtd", "deck/M/a.vtd"}));
}

TEST_F(DeckLibraryTest, NamesThatLeadElsewhereOrDoNotFitAreRefused) {
  library.SelectCategory(kFirstFolderCategory);
  // The last name is 125 characters but 250 bytes in UTF-8. It is refused although the 200 plain
  // letters used below are accepted, so counting characters is not enough.
  for (const std::wstring& name : NameList{L"", L".", L"..", L"../b", L"x/", std::wstring(125, L'é')}) {
    SCOPED_TRACE(WideToUtf8(name));
    for (const auto operation : {&DeckLibrary::SaveAs, &DeckLibrary::NewDeck, &DeckLibrary::RenameDeck,
                                 &DeckLibrary::NewCategory, &DeckLibrary::RenameCategory}) {
      ExpectHarmless(kInvalidName, [&] { return (library.*operation)(name); });
    }
  }
  // The name would do for an empty folder, but this deck could no longer be opened.
  ASSERT_EQ(library.SaveAs(std::wstring(200, L'd')), kDone);
  // The path of the deck would grow to 5 + 100 + 1 + 200 + 4 = 310 characters, counting "deck/",
  // the category, the slash, the name and ".vtd".
  ExpectHarmless(kInvalidName, [&] { return library.RenameCategory(std::wstring(100, L'c')); });
}

TEST_F(DeckLibraryTest, NothingIsOverwrittenButBySaving) {
  ExpectHarmless(kNameTaken, [&] { return library.NewDeck(L"b"); });
  ExpectHarmless(kNameTaken, [&] { return library.RenameDeck(L"b"); });
  // Destination 0 is M, which already has an a.
  ExpectHarmless(kNameTaken, [&] { return library.MoveDeck(0); });
  ExpectHarmless(kNameTaken, [&] { return library.CopyDeck(0); });
  ExpectHarmless(kNameTaken, [&] { return library.NewCategory(L"M"); });
  ASSERT_EQ(library.NewCategory(L"Empty"), kDone);
  library.SelectCategory(kFirstFolderCategory);
  // An empty folder counts as taken too. A POSIX rename would replace it without an error, so the
  // library has to check for it.
  ExpectHarmless(kNameTaken, [&] { return library.RenameCategory(L"Empty"); });

  // With no edits to lose, the deck that is in the way is shown.
  library.SelectCategory(kUnsortedCategory);
  EXPECT_EQ(library.NewDeck(L"c"), kNameTaken);
  EXPECT_EQ(CodeIn(deck), 3);
}

TEST_F(DeckLibraryTest, AFullDiskCostsNothing) {
  const auto expect_failure = [&](const std::function<FileResult()>& operation) {
    // The disk is full only while the operation runs, so the edit before it and the reading of the
    // files after it are not affected.
    ExpectHarmless(kFailed, [&] {
      const FullDisk full;
      return operation();
    });
  };
  expect_failure([&] { return library.Save(); });
  // The existing b.vtd must keep its 2, so a failed write may not cut the old file short. The next
  // three may not leave a partial file behind.
  expect_failure([&] { return library.SaveAs(L"b"); });
  expect_failure([&] { return library.SaveAs(L"new"); });
  expect_failure([&] { return library.NewDeck(L"new"); });
  expect_failure([&] { return library.CopyDeck(1); });
}

TEST_F(DeckLibraryTest, FoldersThatAnotherProgramChangedCostNothing) {
  std::filesystem::remove_all("deck/Z");
  // The library still lists Z, since it has not scanned again, and has to find out from the disk
  // that the folder is gone. The index -1 stands for no choice at all.
  ExpectHarmless(kFailed, [&] { return library.MoveDeck(1); });
  ExpectHarmless(kFailed, [&] { return library.MoveDeck(-1); });
  std::filesystem::remove("deck/a.vtd");
  ExpectHarmless(kFailed, [&] { return library.RenameDeck(L"new"); });
  ExpectHarmless(kFailed, [&] { return library.DeleteDeck(DeckLibrary::Successor::kNext); });

  // A file that cannot be deleted saves the rest of its category too.
  folder.Write("deck/M/" + std::string(250, 'x'), "");
  library.SelectCategory(kFirstFolderCategory);
  // M/a.vtd must still be there, so the category may not be emptied file by file until one
  // deletion fails.
  ExpectHarmless(kFailed, [&] { return library.DeleteCategory(); });
}

}  // namespace
}  // namespace vantor
