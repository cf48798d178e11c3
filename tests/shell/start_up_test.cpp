/*
 * Starts the whole application once per test in a game folder of its own and checks what that
 * start shows, logs, loads, saves or cleans up. A test first writes or removes files in the
 * folder, then calls Start, with the text of system.conf where the settings matter. After that it
 * looks at the widgets in app, at the strings and cards in the shared card_database, or at
 * error.log. Files have to be in place before Start, while resizing, command line actions and
 * posted clicks need the running application and come after it.
 */
#include <filesystem>
#include <map>
#include <regex>

#include "common/text.h"
#include "content/card_database.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/command_line.h"
#include "shell/deck_editor/deck_editor.h"
#include "tests/shell/app_test.h"
#include "tests/support/content/generated_cards.h"
#include "tests/support/content/zip_archive.h"
#include "tests/support/files/ended_process.h"
#include "tests/support/files/locking_process.h"

namespace vantor {
namespace {

using namespace irr::gui;
using testing::ElementsAre;
using testing::HasSubstr;

using StartUp = AppTest;

// Visits an element before its children and goes down to any depth. The element passed in is
// visited too, so a walk from the root also hands over the root, which has no parent.
void ForEachElement(IGUIElement* element, const std::function<void(IGUIElement&)>& visit) {
  visit(*element);
  for (IGUIElement* child : element->getChildren()) ForEachElement(child, visit);
}

TEST_F(StartUp, ShowsTheMainMenuAndNothingElse) {
  // Both settings are out of the ordinary on purpose: list 99 ends up as 0, and pool 4 shows as
  // item 3 of its box, counted from zero.
  ASSERT_TRUE(Start("default_lflist = 99\ndefault_ot = 4\n"));
  for (IGUIElement* element : app.gui_environment->getRootGUIElement()->getChildren()) {
    // Comparing two truths catches both a stray window that shows and a main menu that does not.
    // The root's direct children are enough, because nothing inside a hidden parent is drawn.
    EXPECT_EQ(element->isVisible(), element == app.main_menu.main_menu_window) << element->getID();
  }
  EXPECT_TRUE(app.gui_environment->hasFocus(app.main_menu.main_menu_window));
  EXPECT_EQ(TextOf(app.main_menu.main_menu_window), L"Vantor Version:1.036.0");
  EXPECT_EQ(app.config.default_lflist, 0);
  EXPECT_EQ(app.lobby.host_card_pool_combo->getSelected(), 3);
  EXPECT_TRUE(app.lobby.lan_password_edit->isPasswordBox());
  EXPECT_TRUE(app.lobby.host_password_edit->isPasswordBox());
}

// Whatever the window's size, each caption fits what shows of its element, in the font that draws it: the
// screen's, the deck builder's and the settings tabs' alike.
class Captions : public AppTest, public testing::WithParamInterface<irr::core::dimension2du> {};

TEST_P(Captions, AreWordedAndFit) {
  ASSERT_TRUE(Start("enable_bot_mode = 1\n"));
  app.deck_editor->Open();
  Resize(GetParam().Width, GetParam().Height);
  // Room is in pixels, and a text exactly as wide as its room still passes.
  const auto expect_fits = [this](const std::wstring& text, int room) {
    EXPECT_EQ(text.find(MISSING_TEXT), std::wstring::npos);
    EXPECT_LE(static_cast<int>(app.skin_font->getDimension(text.c_str()).Width), room) << testing::PrintToString(text);
  };
  // Pixels that a check box loses to its square and a combo box to its arrow: a check box 120 wide
  // leaves 97 for its caption.
  constexpr int kBoxOrArrow = 23;
  ForEachElement(app.gui_environment->getRootGUIElement(), [&](IGUIElement& element) {
    // Sub-elements are parts that a widget makes for itself, such as a window's close button. The
    // root is left out because the clipping below needs a parent.
    if (element.isSubElement() || element.getParent() == nullptr) return;
    // A parent cuts its children off at its edges.
    Rect shown = element.getAbsolutePosition();
    // The parent's clipping rectangle is already cut by its own ancestors, so one clip accounts
    // for the whole chain.
    shown.clipAgainst(element.getParent()->getAbsoluteClippingRect());
    // A window is measured by its full width, even where its parent's edge would cut it.
    const int width = element.getType() == EGUIET_WINDOW ? element.getRelativePosition().getWidth() : shown.getWidth();
    if (element.getType() == EGUIET_COMBO_BOX) {
      const auto& combo = static_cast<IGUIComboBox&>(element);
      // Each item is measured, not just the selected one, since the user can pick any of them.
      for (irr::u32 item = 0; item < combo.getItemCount(); ++item)
        expect_fits(combo.getItem(item), width - kBoxOrArrow);
    } else if (!TextOf(&element).empty()) {
      expect_fits(element.getText(), element.getType() == EGUIET_CHECK_BOX ? width - kBoxOrArrow : width);
    }
  });
}

// The second size is 800 / 1024 = 0.78125 of the first and the third is 1.25 times it, so captions
// are tried in a shrunken and in an enlarged layout.
INSTANTIATE_TEST_SUITE_P(StartUp, Captions,
                         testing::Values(irr::core::dimension2du(1024, 640), irr::core::dimension2du(800, 500),
                                         irr::core::dimension2du(1280, 800)));

// A prompt leaves the left panel's chain and cancel buttons in view, and still shows whole what it is made of.
class Prompts : public AppTest, public testing::WithParamInterface<irr::core::dimension2du> {};

TEST_P(Prompts, LeaveThePanelButtonsInViewAndShowWhole) {
  ASSERT_TRUE(Start());
  Resize(GetParam().Width, GetParam().Height);
  const Rect screen(0, 0, static_cast<int>(GetParam().Width), static_cast<int>(GetParam().Height));
  const DuelControls& controls = app.controls;
  const std::map<std::string, IGUIElement*> windows = {{"card pick", app.prompts.card_pick_window},
                                                       {"card view", app.prompts.card_view_window},
                                                       {"position", app.prompts.position_window}};
  for (const auto& [name, window] : windows) {
    const Rect placed = window->getAbsolutePosition();
    Rect on_screen = placed;
    on_screen.clipAgainst(screen);
    // Clipping changes a rectangle only if part of it sticks out, so equality means that the
    // prompt lies wholly on the screen. The children are held against their window in the same way
    // below.
    EXPECT_EQ(on_screen, placed) << name;
    for (const IGUIElement* button : {controls.chain_never_button, controls.chain_always_button,
                                      controls.chain_possible_button, controls.cancel_or_finish_button}) {
      // Rectangles that merely share an edge do not collide, so a prompt may touch a button.
      EXPECT_FALSE(placed.isRectCollided(button->getAbsolutePosition())) << name << " covers " << button->getText();
    }
    for (const IGUIElement* child : window->getChildren()) {
      if (child->isSubElement()) continue;
      Rect shown = child->getAbsolutePosition();
      shown.clipAgainst(placed);
      EXPECT_EQ(shown, child->getAbsolutePosition()) << name << " cuts off " << child->getID();
    }
  }
  // Where this applies the window has one fixed size and does not grow with the screen. Narrower
  // screens may shrink it, so there only the checks above count.
  if (GetParam().Width >= kDesignWidth) {
    EXPECT_EQ(app.prompts.card_pick_window->getRelativePosition().getSize(), irr::core::dimension2di(680, 300));
  }
}

INSTANTIATE_TEST_SUITE_P(StartUp, Prompts,
                         testing::Values(irr::core::dimension2du(1024, 640), irr::core::dimension2du(800, 500),
                                         irr::core::dimension2du(1280, 800)));

TEST_F(StartUp, AMissingCardDatabaseIsLoggedWithTheTime) {
  std::filesystem::remove("cards.cdb");
  EXPECT_FALSE(Start());
  // regex_match has to match the whole log, so a second line, or anything before the time, fails
  // the test.
  const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]Failed to load card database \(cards\.cdb\)!\n)");
  EXPECT_TRUE(std::regex_match(game.Read("error.log"), line)) << game.Read("error.log");
}

TEST_F(StartUp, FailsWithoutStrings) {
  std::filesystem::remove("strings.conf");
  EXPECT_FALSE(Start());
  // Starting at the bracket that closes the time pins the message to the start of its entry
  // without fixing the time itself.
  EXPECT_THAT(game.Read("error.log"), HasSubstr("]Failed to load strings!\n"));
}

// This font has to be installed on the machine that runs the tests, or the cases that expect it to
// be kept fail.
constexpr char kOtherFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One start with font settings and what should come of it. The expected size is compared in each
// case, the font's path only when one is given.
struct FontCase {
  std::string settings;
  std::string logged;     // after the time
  std::wstring textfont;  // empty where the usual font stands in
  int textfont_size;
};

class Fonts : public AppTest, public testing::WithParamInterface<FontCase> {};

// A font or a size that cannot be used gives way to the usual one, and a sound one stays.
TEST_P(Fonts, ThatCannotBeUsedGiveWayToTheUsualOnes) {
  const FontCase& font = GetParam();
  // A file that exists but holds no font, so that failing to load is tried apart from a missing
  // file such as any.ttf.
  game.Write("plain.ttf", "no font at all");
  ASSERT_TRUE(Start(font.settings));
  const std::string log = game.Read("error.log");
  // Cuts the time off the first entry only. A second entry would keep its own time and so fail the
  // comparison.
  EXPECT_EQ(log.empty() ? log : log.substr(log.find(']') + 1), font.logged);
  EXPECT_EQ(app.config.textfont_size, font.textfont_size);
  if (!font.textfont.empty()) {
    EXPECT_EQ(app.config.textfont, font.textfont);
  }
  // Holds in each case, so a font that stands in must be a real file even where its name is not
  // compared.
  EXPECT_TRUE(std::filesystem::exists(app.config.textfont));
  EXPECT_TRUE(std::filesystem::exists(app.config.numfont));
}

// The size is text rather than a number so that cases can give sizes such as "bold" or "17 bold".
std::string TextFontLine(std::string_view path, std::string_view size) {
  return "textfont = " + std::string(path) + " " + std::string(size) + "\n";
}

std::string Replaced(std::string_view keys) {
  return "Could not load the fonts as system.conf says; loaded them with the defaults of " + std::string(keys) + ".\n";
}

// Font and size are judged apart: plain.ttf with 16 loses the font but keeps 16, and the other
// font with 0 keeps the font but gets 14. A leading number counts, so "17 bold" gives 17, while
// "bold" gives none and the whole line is ignored. The last path is over 10 million letters long,
// to exceed what a line may hold.
INSTANTIATE_TEST_SUITE_P(
    StartUp, Fonts,
    testing::Values(FontCase{TextFontLine(kOtherFont, "18"), "", Utf8ToWide(kOtherFont), 18},
                    FontCase{TextFontLine(kOtherFont, "0"), Replaced("textfont size"), Utf8ToWide(kOtherFont), 14},
                    FontCase{TextFontLine(kOtherFont, "-3"), Replaced("textfont size"), Utf8ToWide(kOtherFont), 14},
                    FontCase{TextFontLine(kOtherFont, "4000000000"), Replaced("textfont size"), Utf8ToWide(kOtherFont),
                             14},
                    FontCase{TextFontLine("any.ttf", "0"), Replaced("textfont size, textfont"), L"", 14},
                    FontCase{TextFontLine("plain.ttf", "16"), Replaced("textfont"), L"", 16},
                    FontCase{"numfont = gone.ttf\n", Replaced("numfont"), L"", 14},
                    FontCase{TextFontLine(kOtherFont, "1e9"), Replaced("textfont size"), Utf8ToWide(kOtherFont), 14},
                    FontCase{TextFontLine(kOtherFont, "17 bold"), "", Utf8ToWide(kOtherFont), 17},
                    FontCase{TextFontLine(kOtherFont, "bold"),
                             "Ignored textfont in system.conf, whose line gives no size after the font.\n", L"", 14},
                    FontCase{TextFontLine("./" + std::string(10 << 20, 'f') + ".ttf", "16"),
                             "Could not read the lines of textfont in system.conf, which are too long.\n", L"", 14}));

TEST_F(StartUp, LoadsLooseExpansionsAndPackages) {
  const GeneratedCard card{.record = {.code = 990001},
                           .text = {.name = L"Packed", .description = {}, .hint_strings = {}}};
  // Written beside the expansions folder, not in it, so the card can be found only through the
  // package that gets a copy of the file below.
  WriteCardFile("packed.cdb", {&card, 1});
  // The capitals in the extension show that its case does not matter.
  game.Write("expansions/loose.CONF", "!system 2001 Loose\n");
  game.Write("expansions/set.vtp", ZipArchive({{"more.cdb", game.Read("packed.cdb")},
                                               {"strings.conf", "!system 2002 Zipped\n"},
                                               {"pack/first.vtd", "#main\n"}}));
  ASSERT_TRUE(Start());
  EXPECT_STREQ(card_database.SystemString(2001), L"Loose");
  EXPECT_STREQ(card_database.SystemString(2002), L"Zipped");
  EXPECT_STREQ(card_database.CardName(990001), L"Packed");
  // The deck goes by its path inside the package, without the package's name.
  EXPECT_THAT(app.deck_editor->pack_deck_paths, ElementsAre(L"pack/first.vtd"));
}

TEST_F(StartUp, ADamagedPackageIsLoggedAndTheRestLoads) {
  const std::string archive = ZipArchive({{"strings.conf", "!system 2005 Lost\n"}, {"lost.vtd", "#main\n"}});
  std::string lone_header = archive.substr(0, 30);
  // A local header has 30 fixed bytes, and bytes 26 and 27 hold the name's length, low byte first.
  // 0x80 in the high byte adds 32768 to it, while the file ends right after the header.
  lone_header[27] = '\x80';  // a name of 32 KiB
  std::string flipped = archive;
  // The end record takes the last 22 bytes, and the directory's offset starts at its byte 16. The
  // fifth byte from the end is byte 17, the second of that offset, so 0x40 there means 0x4000 =
  // 16384, far beyond this small archive.
  flipped[flipped.size() - 5] = '\x40';  // a directory that lies past the end
  game.Write("expansions/a_header.zip", lone_header);
  // A zip file keeps its directory at the end, so the first half has none.
  game.Write("expansions/b_cut.vtp", archive.substr(0, archive.size() / 2));
  game.Write("expansions/c_flipped.zip", flipped);
  game.Write("expansions/d_good.zip", PipedZipArchive());
  game.Write("expansions/e_loose.conf", "!system 2001 Loose\n");
  ASSERT_TRUE(Start());
  EXPECT_STREQ(card_database.SystemString(2001), L"Loose");
  EXPECT_STREQ(card_database.SystemString(2004), L"Zipped");
  // The good package alone supplies a deck: lost.vtd from the damaged ones must not appear.
  EXPECT_THAT(app.deck_editor->pack_deck_paths, ElementsAre(L"pack/first.vtd"));
  EXPECT_EQ(game.Read("error.log").find("d_good"), std::string::npos);
  for (const char* damaged : {"a_header.zip", "b_cut.vtp", "c_flipped.zip"}) {
    EXPECT_THAT(game.Read("error.log"), HasSubstr(std::string("Skipped a damaged package (./expansions/") + damaged));
  }
}

TEST_F(StartUp, NamesInTheLogWhatItLeavesOutOfExpansions) {
  std::string large = ZipArchive({{"a.cdb", "x"}});
  // Byte 24 of a directory entry starts the unpacked size, and 0x10000000 is 268,435,456 bytes.
  // The real content stays one letter, so the package is refused for what it claims.
  large = With32(large, DirectoryEntryOf(large, 0) + 24, 0x10000000);  // says it unpacks to 256 MiB
  std::string ppmd = ZipArchive({{"a.cdb", "x"}, {"b.conf", "!system 2006 Kept\n"}});
  // The method stands twice, at byte 8 of the local header and byte 10 of the directory entry, and
  // both are changed so that they agree. Only a.cdb is affected, and b.conf from the same package
  // must still load.
  ppmd = With16(With16(ppmd, 8, 98), DirectoryEntryOf(ppmd, 0) + 10, 98);  // a method of no library here
  // Here texts is a view instead of a table. The file is sound to SQLite, yet it has to be refused
  // as a card database.
  RunSql("view.cdb", "create table datas(id); create table t(id); create view texts as select * from t");
  game.Write("expansions/a_misleading.zip", MisleadingDescriptorArchive());
  game.Write("expansions/b_large.zip", large);
  game.Write("expansions/c_ppmd.zip", ppmd);
  game.Write("expansions/d_broken.cdb", "SQLite format 3");
  game.Write("expansions/e_view.cdb", game.Read("view.cdb"));
  // An archive without entries is valid, so it must leave no line in the log.
  game.Write("expansions/f_empty.zip", ZipArchive({}));
  ASSERT_TRUE(Start());
  EXPECT_STREQ(card_database.SystemString(2006), L"Kept");
  const std::string log = game.Read("error.log");
  EXPECT_THAT(log, HasSubstr("]Skipped a damaged package (./expansions/a_misleading.zip)!\n"));
  EXPECT_THAT(log, HasSubstr("]Skipped a package that unpacks to over 64 MiB a file or 256 MiB in all "
                             "(./expansions/b_large.zip)!\n"));
  EXPECT_THAT(log, HasSubstr("]Skipped a file packed in a way this program cannot unpack (./expansions/c_ppmd.zip: "
                             "a.cdb)!\n"));
  EXPECT_THAT(log, HasSubstr("]Skipped a damaged card database (./expansions/d_broken.cdb)!\n"));
  EXPECT_THAT(log, HasSubstr("]Skipped a damaged card database (./expansions/e_view.cdb)!\n"));
  EXPECT_EQ(log.find("f_empty"), std::string::npos);
}

// Each within the bounds of one file, many together would hold the start for minutes. Starts with `databases` of
// 60 MiB and `tables` text tables that each name themselves, and gives the last table read.
class StartUpBound : public StartUp {
 protected:
  // Databases are named by single letters from 'a', so their number has to stay within the
  // alphabet.
  std::wstring StartWith(char databases, int tables) {
    constexpr uintmax_t kDatabaseSize = uintmax_t{60} << 20;
    for (char name = 'a'; name < 'a' + databases; ++name) {
      // Growing an empty file fills it with zeros, which gives the size without writing the
      // content.
      std::filesystem::resize_file(game.Write(std::string("expansions/") + name + ".cdb", ""), kDatabaseSize);
    }
    for (int table = 0; table < tables; ++table) {
      const std::string number = std::to_string(table);
      // Padding to four digits makes the order of names the order of numbers, t0999 before t1000.
      // A number of five digits would make the count of zeros wrap around, so tables must not
      // exceed 10,000.
      const std::string name = "t" + std::string(4 - number.size(), '0') + number;
      // Each table sets the same string to its own name, so the string that remains tells which
      // table was read last.
      game.Write("expansions/" + name + ".conf", "!system 2008 " + name + "\n");
    }
    // An ASSERT macro returns without a value and cannot be used in a function that gives one, so
    // this is an EXPECT.
    EXPECT_TRUE(Start());
    return card_database.SystemString(2008);
  }

  // From there on nothing more is read, and the log names only the first file left out.
  void ExpectLeftOutFrom(std::string_view name) {
    const std::string log = game.Read("error.log");
    constexpr std::string_view kLine =
        "]Skipped the card databases and text tables from here on, past 1,000 such files or "
        "256 MiB of them in all (./expansions/";
    EXPECT_THAT(log, HasSubstr(std::string(kLine).append(name).append(")!\n")));
    // Searches again from just past the first match, so the line must occur once, however many
    // files are left out.
    EXPECT_EQ(log.find(kLine, log.find(kLine) + 1), std::string::npos);
  }
};

TEST_F(StartUpBound, ExpansionsTogetherReadNoMoreThanTheirSizeBound) {
  // Four databases make 240 MiB and fit in 256, and the fifth would make 300. The small table
  // after it must stay unread too, although it would fit by itself.
  EXPECT_NE(StartWith(5, 1), L"t0000");
  ExpectLeftOutFrom("e.cdb");
}

TEST_F(StartUpBound, ExpansionsTogetherReadNoMoreThanTheirCountBound) {
  // Tables t0000 to t0999 are the 1,000 allowed, and t1000 is the first one too many.
  EXPECT_EQ(StartWith(0, 1001), L"t0999");
  ExpectLeftOutFrom("t1000.conf");
}

TEST_F(StartUp, RemovesWhatKilledProgramsLeftWhileSaving) {
  // The names carry the id of a process that has ended, which marks the files as left behind.
  const std::string ended = std::to_string(EndedProcess());
  const std::vector<std::string> abandoned = {".saving-" + ended + "-0", "deck/.saving-" + ended + "-1",
                                              "deck/mine/.saving-" + ended + "-2", "replay/.saving-" + ended + "-3"};
  for (const std::string& name : abandoned) game.Write(name, "half a file");
  // This name carries the ended id as well, but another process holds a lock on the file. The lock
  // must be enough to keep it.
  const LockingProcess other_copy(game.Write("deck/.saving-" + ended + "-4", "another copy is saving this"));
  ASSERT_TRUE(other_copy.locked());
  // A category that the user keeps elsewhere holds files of the user's own.
  const TempFolder elsewhere;
  const std::string outside = elsewhere.Write(".saving-" + ended + "-5", "not the game's");
  // The clean-up goes into real folders such as deck/mine but must not follow a link out of the
  // game folder.
  std::filesystem::create_directory_symlink(elsewhere.path(), game.path() / "deck/linked");
  ASSERT_TRUE(Start());
  for (const std::string& name : abandoned) EXPECT_FALSE(game.Has(name)) << name;
  EXPECT_TRUE(game.Has("deck/.saving-" + ended + "-4"));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(StartUp, TheExitButtonEndsTheLoopAndSavesWhatTheBoxesHold) {
  ASSERT_TRUE(Start("numfont = gone.ttf\n"));
  ApplyCommandLine({.nickname = L"A name of more than nineteen letters"}, app);
  // Sets the box without a click, so the value can reach the file only if saving reads the boxes.
  app.options.opt_auto_chain_check->setChecked(true);
  Resize(1280, 800);
  // Posted before the frames run, so that the loop finds the click and ends by itself.
  app.PostButtonClick(app.main_menu.menu_exit_button);
  app.RunFrames();

  // Read back from the file into a fresh object, so the checks see what was saved and not what the
  // application still holds.
  SystemConfig saved;
  ReadSystemConfig(saved);
  // The first 19 characters of the nickname are kept: "A name of more than" is exactly that long.
  EXPECT_EQ(saved.nickname, L"A name of more than");
  EXPECT_EQ(saved.autochain, 1);
  EXPECT_EQ(saved.window_width, 1280);
  // The font that stood in for gone.ttf is what gets saved, so the next start finds a real file.
  EXPECT_TRUE(std::filesystem::exists(saved.numfont));
}

TEST_F(StartUp, AProgramStartedForTheDeckEditorEndsWithIt) {
  ASSERT_TRUE(Start());
  ApplyCommandLine({.action = LaunchAction::kEditDeck}, app);
  Step(11);
  EXPECT_TRUE(app.deck_editing);
  app.PostButtonClick(app.controls.quit_screen_button);
  // A false result ends the loop. Leaving the editor therefore closes a program started this way
  // instead of going on to the main menu.
  EXPECT_FALSE(app.StepFrame());
}

}  // namespace
}  // namespace vantor
