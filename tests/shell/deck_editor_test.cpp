// The deck builder's screen, worked through its events.
#include "shell/deck_editor/deck_editor.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "content/card_database.h"
#include "engine_ext/device/window_device.h"
#include "shell/picture_cache.h"
#include "tests/support/client/screen_test.h"
#include "tests/support/files/full_disk.h"

namespace vantor {
namespace {

using enum DeckPart;
using ::testing::ElementsAre;

// Each test begins with an open deck and sends mouse events and clicks to the running screen.
// Positions are asked from the builder's own grid, so a test names a part and an index, and the
// result is read from the deck itself.
class DeckEditorTest : public ScreenTest {
 protected:
  // Starts in the builder with Kiln loaded. "-k" sets keep_running, and the test that leaves the
  // builder then finds the main menu.
  DeckEditorTest() { Start("", {"-k", "-d", "Kiln"}); }

  // On the visible edge of a card, or of the place where it would be.
  Point At(DeckPart part, int index) { return app->deck_editor->Grid().GridOf(part).CornerOf(index) + Point(5, 30); }

  // A press alone lifts nothing; the drag starts with the move of one pixel after it. No release
  // is sent, so the card is still held on return.
  void Lift(Point from) {
    Mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, from);
    Mouse(irr::EMIE_MOUSE_MOVED, from + Point(0, 1));
  }
  void Drag(Point from, Point to) {
    Lift(from);
    Mouse(irr::EMIE_LMOUSE_LEFT_UP, to);
  }
  void RightClick(Point point) { Mouse(irr::EMIE_RMOUSE_LEFT_UP, point); }

  // Hands out a reference, so a test that needs the cards after further steps has to copy them.
  const DeckList::Cards& Search(const wchar_t* keywords) {
    app->search.search_keyword_edit->setText(keywords);
    Click(app->search.search_start_button);
    return app->deck_editor->CardsShownIn(kResults);
  }

  // Refers to the store's current deck: writing to it sets what the builder works on, and it stays
  // valid after a second Start.
  DeckList& deck = deck_store.current_deck;
};

TEST_F(DeckEditorTest, ADeckBuiltWithTheThreeButtonsComesBackAfterARestart) {
  Click(app->decks.deck_clear_button);
  Click(app->dialogs.query_yes_button);
  app->deck_editor->ban_limits = &deck_store.ban_lists.back().limits;
  Choose(app->search.filter_type_combo, static_cast<int>(KindFilter::kSpell));
  const DeckList::Cards spells = Search(L"");
  ASSERT_GT(spells.size(), kVisibleResults);

  // The right click puts spells[0] in the main deck, the middle click adds a second copy there,
  // and the drag to the side deck makes the third.
  RightClick(At(kResults, 0));
  Mouse(irr::EMIE_MMOUSE_LEFT_UP, At(kMain, 0));
  Drag(At(kResults, 0), At(kSide, 4));
  Drag(At(kResults, 0), At(kMain, 9));  // a fourth copy
  // Scrolls the results by one so that the card at index kVisibleResults, the first one below the
  // list, comes into view and can be lifted.
  Mouse(irr::EMIE_MOUSE_WHEEL, At(kResults, 0), -1);
  // Dropped on index 1, the card goes between the two copies. Dragging index 0 back to the results
  // then removes the first copy, which leaves the new card in front of spells[0].
  Drag(At(kResults, kVisibleResults), At(kMain, 1));
  Drag(At(kMain, 0), At(kResults, 1));
  ASSERT_EQ(deck, DeckList({spells[kVisibleResults], spells[0]}, {}, {spells[0]}));

  // Cards compare by the address of their record, so the codes are kept and the records looked up
  // again after the restart.
  const uint32_t first = spells[kVisibleResults]->code, second = spells[0]->code;
  app->decks.deck_name_edit->setText(L"Mine");
  Click(app->decks.deck_save_as_button);
  Start("", {"-d", "Mine"});
  const auto card = [](uint32_t code) { return card_database.FindCardRecord(code); };
  EXPECT_EQ(deck, DeckList({card(first), card(second)}, {}, {card(second)}));
}

TEST_F(DeckEditorTest, ACardThatCannotBePlacedReturnsToItsPart) {
  const CardRecord* main = deck.main_deck[0];
  const CardRecord* extra = deck.extra_deck.at(0);
  // The side deck is full, so the main card has no place there, and the extra card is of the wrong
  // kind for the main deck.
  deck = {{main}, {extra}, DeckList::Cards(kMaxSideDeckSize, main)};
  const DeckList before = deck;
  Drag(At(kExtra, 0), At(kMain, 0));
  Drag(At(kMain, 0), At(kSide, 0));
  // This point belongs to no part of the deck. Dropping a card on the results would take it out;
  // here it must go back.
  Drag(At(kMain, 0), {500, 450});
  // A right click while a card is held ends the drag, and must not also remove the card it points
  // at.
  Lift(At(kMain, 0));
  RightClick(At(kMain, 0));
  EXPECT_EQ(deck, before);
}

TEST_F(DeckEditorTest, ACardTakenOutUnderTheHeldButtonIsNotDragged) {
  // With one copy nothing is left under the pointer after the removal. With two, the second moves
  // up into place 0, and the press that began on the first must not pick it up.
  for (const size_t copies : {1, 2}) {
    deck.main_deck.assign(copies, Search(L"")[0]);
    Mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, At(kMain, 0));
    RightClick(At(kMain, 0));
    Mouse(irr::EMIE_MOUSE_MOVED, At(kMain, 5));
    EXPECT_FALSE(app->deck_editor->is_dragging);
    EXPECT_EQ(deck.main_deck.size(), copies - 1);
  }
}

TEST_F(DeckEditorTest, EditsOutliveAFailedSaveAndADeclinedQuestion) {
  RightClick(At(kMain, 0));
  const DeckList edited = deck;
  {
    // The disk is full for this one click; the end of the block frees it again.
    const FullDisk full;
    Click(app->decks.deck_save_button);
  }
  ExpectMessage(kTextSaveFailed);
  Click(app->decks.deck_save_as_button);
  ExpectMessage(kTextInvalidName);

  // Neither failed attempt may count as a save, so choosing another deck still asks. The answer no
  // must put the old name back in the combo box as well as keep the edits.
  Choose(app->decks.deck_select_combo, 0);
  Click(app->dialogs.query_no_button);
  EXPECT_STREQ(app->decks.deck_select_combo->getText(), L"Kiln");
  EXPECT_EQ(deck, edited);

  Click(app->controls.quit_screen_button);
  Click(app->dialogs.query_yes_button);
  EXPECT_TRUE(app->main_menu.main_menu_window->isVisible());
  EXPECT_EQ(app->config.lastdeck, L"Kiln");
}

TEST_F(DeckEditorTest, ClosingTheWindowAsksBeforeItDropsChanges) {
  auto& device = static_cast<WindowDevice&>(*app->engine_device);
  // The request is made under the GUI lock, and the inner block gives the lock up before Settle
  // runs.
  const auto close_window = [&] {
    {
      const auto lock = app->LockGui();
      device.RequestClose();
    }
    Settle();
  };
  RightClick(At(kMain, 0));
  close_window();
  EXPECT_TRUE(app->dialogs.query_window->isVisible());
  std::wstring question = app->dialogs.query_text->getText();
  // The window shows the question with line breaks where the system string has spaces.
  std::ranges::replace(question, L'\n', L' ');
  EXPECT_EQ(question, card_database.SystemString(kTextAskDropChanges));
  Click(app->dialogs.query_no_button);
  // A StepFrame that returns true means the program goes on. After the answer yes it returns
  // false.
  ASSERT_TRUE(app->StepFrame());

  close_window();
  Click(app->dialogs.query_yes_button);
  EXPECT_FALSE(app->StepFrame());
}

TEST_F(DeckEditorTest, AnUnchangedDeckClosesAtOnce) {
  {
    const auto lock = app->LockGui();
    static_cast<WindowDevice&>(*app->engine_device).RequestClose();
  }
  EXPECT_FALSE(app->StepFrame());
}

TEST_F(DeckEditorTest, TheManagerKeepsStillBehindItsInputWindow) {
  const DeckWindows& gui = app->decks;
  Click(gui.deck_manage_button);
  Click(gui.manage_deck_rename_button);
  // The rename must still apply to Kiln, although another entry of the list is clicked while the
  // input window is open.
  Choose(gui.manage_deck_list, 0);
  Click(gui.deck_manager_window->getCloseButton());
  // An Irrlicht window removes itself from its parent when a click on its close button is not
  // handled elsewhere, so a parent shows that the manager is still there.
  ASSERT_TRUE(gui.deck_manager_window->getParent());
  gui.manage_input_edit->setText(L"Oven");
  Click(gui.manage_input_ok_button);
  EXPECT_TRUE(folder.Has("deck/Oven.vtd"));
  EXPECT_FALSE(folder.Has("deck/Kiln.vtd"));
  EXPECT_STREQ(gui.deck_select_combo->getText(), L"Oven");
}

TEST_F(DeckEditorTest, AFileFromOutsideIsReadOnlyUntilItIsSaved) {
  // The path alone on the command line opens the file, which lies outside the deck folder.
  Start("", {folder.Write("Gift.vtd", folder.Read("deck/Brine.vtd"))});
  const DeckList opened = deck;
  RightClick(At(kMain, 0));
  EXPECT_EQ(deck, opened);
  // Saving makes a copy in the deck folder, and from then on the same right click removes a card.
  Click(app->decks.deck_save_as_button);
  RightClick(At(kMain, 0));
  Click(app->decks.deck_save_button);
  DeckList saved;
  ASSERT_TRUE(DeckStore::ReadDeckFile(saved, L"deck/Gift.vtd"));
  EXPECT_EQ(saved.main_deck.size(), opened.main_deck.size() - 1);
}

TEST_F(DeckEditorTest, ThePreviewNeedsAPicture) {
  Mouse(irr::EMIE_LMOUSE_DOUBLE_CLICK, At(kMain, 0));
  EXPECT_TRUE(app->decks.preview_window->isVisible());
  std::filesystem::remove_all("pics");
  // With the pics folder gone and this picture null too, zooming must cope with having nothing to
  // show, and a double click must leave the preview hidden.
  picture_cache.unknown_picture = nullptr;
  Click(app->decks.preview_zoom_in_button);
  RightClick(At(kMain, 0));
  Mouse(irr::EMIE_LMOUSE_DOUBLE_CLICK, At(kMain, 0));
  EXPECT_FALSE(app->decks.preview_window->isVisible());
}

TEST_F(DeckEditorTest, SideDeckingSwapsCardsAndMustKeepTheSizes) {
  Choose(app->decks.deck_category_combo, kPackCategory);  // what the builder showed last must not matter
  const CardRecord* out = deck.main_deck.front();
  const CardRecord* in = deck.main_deck.back();
  // A full main deck of one card and a single other card in the side deck, so that each swap can
  // be told by its pointer.
  deck = {DeckList::Cards(kMaxMainDeckSize, out), {}, {in}};
  app->side_editing = true;
  app->decks.side_done_button->setVisible(true);
  app->deck_editor->BeginSideDecking();

  RightClick(At(kSide, 0));
  // The card swapped in is now the last of the main deck, one above the building limit. Dropped
  // beside the deck it must return, since side decking may not lose cards.
  Drag(At(kMain, kMaxMainDeckSize), {900, 300});
  EXPECT_EQ(deck.main_deck.size(), kMaxMainDeckSize + 1);
  // Main has one card too many and side one too few, so the builder refuses. Moving one copy of
  // the other card to the side deck restores both sizes.
  Click(app->decks.side_done_button);
  ExpectMessage(kTextSideSizesDiffer);
  RightClick(At(kMain, 0));
  EXPECT_EQ(deck.main_deck.back(), in);
  EXPECT_THAT(deck.side_deck, ElementsAre(out));
}

}  // namespace
}  // namespace vantor
