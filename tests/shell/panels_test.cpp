// Wrapped texts, the card panel, the chat and the places of the players.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "client/field/field_view.h"
#include "client/field/input/handlers.h"
#include "client/net/room_window.h"
#include "client/net/server_link.h"
#include "content/card_database.h"
#include "core/constants/cards.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/system_strings.h"
#include "shell/text_wrap.h"
#include "tests/shell/app_test.h"

namespace vantor {
namespace {

using testing::HasSubstr;

class Panels : public AppTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Start()); }

  std::wstring Wrap(std::wstring_view text, uint32_t width, int skip = 0) {
    return WrapTextToWidth(nullptr, width, app.skin_font.get(), text, skip);
  }
  // The digits and the space have no kerning, so a line of them is as wide as its glyphs.
  uint32_t WidthOf(std::wstring_view text) {
    uint32_t width = 0;
    for (const wchar_t character : text) width += app.skin_font->MeasureGlyph(character).Width;
    return width;
  }
  void Show(const CardRecord& card, const std::wstring& description = L"Text") {
    card_database.StoreCard(
        card, {.name = L"Card" + std::to_wstring(card.code), .description = description, .hint_strings = {}});
    app.FillCardPanel(card.code, /*force=*/true);
  }
};

TEST_F(Panels, WrappingBreaksInsideWordsAndTakesAnyLength) {
  const uint32_t two_digits = 2 * app.skin_font->MeasureGlyph(L'0').Width;
  EXPECT_EQ(Wrap(L"00000", two_digits), L"00\n00\n0");
  EXPECT_EQ(Wrap(L"ab\r\nc", 500), L"ab\nc");
  EXPECT_EQ(Wrap(L"a字c", 0), L"a\n字\nc");
  EXPECT_EQ(Wrap(L"0000\n1\n2", two_digits, 2), L"1\n2");
  EXPECT_EQ(Wrap(std::wstring(10000, L'0'), two_digits).size(), 14999u);
}

TEST_F(Panels, WrappingBreaksAfterTheLastSpaceBeforeTheEdge) {
  const struct {
    std::wstring_view text, widest_line;
    int skip;
    std::wstring_view wrapped;
  } cases[] = {
      {L"00 000", L"00 00", 0, L"00 \n000"},            // the word that would cross the edge moves down whole
      {L"00 00 00", L"00 00", 0, L"00 00\n00"},         // a space at the edge becomes the break
      {L"00 00   00", L"00 00", 0, L"00 00\n00"},       // and so do the spaces after it
      {L"0\n  0", L"00", 0, L"0\n  0"},                 // while a line feed of the text keeps them
      {L"00 00 \n  0", L"00 00", 0, L"00 00\n  0"},     // even where a break at the edge ends the line before it
      {L"00 00   \n0", L"00 00", 0, L"00 00\n0"},       // spaces at the edge of a text line leave no empty line
      {L"00 \n 00 00", L"00 00", 0, L"00 \n 00 \n00"},  // spaces before a line feed stay; an indent is kept
      {L"0\n\n0", L"00", 0, L"0\n\n0"},                 // an empty line of the text stays
      {L"0000\n  0", L"00", 0, L"00\n00\n  0"},         // a forced break does not eat the next line's indent
      {L"0 00000", L"0000", 0, L"0 \n0000\n0"},         // a word longer than a line still breaks at the edge
      {L"000000 0", L"0000", 0, L"0000\n00 0"},
      {L"00 000 00", L"00 0", 1, L"000 \n00"},         // a break after a space counts as a line to skip
      {L"字字字字字", L"字字", 0, L"字字\n字字\n字"},  // a script without spaces breaks at the edge
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wrap(c.text, WidthOf(c.widest_line), c.skip), c.wrapped) << testing::PrintToString(c.text);
  }
}

TEST_F(Panels, TheCardPanelWritesAMonstersValues) {
  const std::pair<CardRecord, std::wstring> cases[] = {
      {{.code = 1, .type = CTYPE_MONSTER, .level = 4, .attack = 1800, .defense = -2}, L"[★4] 1800/?"},
      {{.code = 1, .type = CTYPE_MONSTER | CTYPE_XYZ | CTYPE_PENDULUM, .level = 7, .left_scale = 1, .right_scale = 8},
       L"[☆7] 0/0   1/8"},
      {{.code = 1, .type = CTYPE_MONSTER | CTYPE_LINK, .level = 1, .attack = -2, .link_marker = 0x80},
       L"[LINK-1] ?/-   [↑]"},
      {{.code = 1, .type = CTYPE_SPELL}, L""},
  };
  for (const auto& [card, line] : cases) {
    Show(card);
    EXPECT_EQ(TextOf(app.info.card_info_line2_text), line);
  }
}

TEST_F(Panels, NoLineOfTheCardPanelOverlapsTheNext) {
  const InfoPanels& info = app.info;
  const auto text_height = [](const irr::gui::IGUIStaticText* line) { return line->getTextHeight(); };
  const CardRecord long_lines = {.code = 1,
                                 .set_codes = {0x101, 0x102, 0x103, 0x104},
                                 .type = CTYPE_MONSTER,
                                 .level = 4,
                                 .attribute = 0x7F,
                                 .race = 0xFFFFFF};
  for (const auto& [width, height] : {std::pair(1024u, 640u), std::pair(1920u, 1080u), std::pair(800u, 500u)}) {
    Resize(width, height);
    Show(long_lines);
    const irr::gui::IGUIStaticText* lines[] = {info.card_info_line1_text, info.card_info_line2_text,
                                               info.card_info_line3_text, info.card_description_text};
    ASSERT_GE(text_height(lines[0]), 2 * text_height(lines[1])) << "the type line should wrap";
    for (size_t i = 0; i + 1 < std::size(lines); ++i) {
      const Rect line = lines[i]->getRelativePosition();
      EXPECT_GE(line.getHeight(), text_height(lines[i])) << width << " wide, line " << i + 1;
      EXPECT_GE(lines[i + 1]->getRelativePosition().UpperLeftCorner.Y, line.LowerRightCorner.Y) << width << " wide";
    }
  }
}

TEST_F(Panels, AnAlternateArtworkGoesByItsOriginal) {
  Show({.code = 100, .set_codes = {0x101}, .type = CTYPE_SPELL});
  Show({.code = 119, .alias_code = 100, .type = CTYPE_SPELL});
  EXPECT_EQ(TextOf(app.info.card_name_text), L"Card100[00000100]");
  EXPECT_THAT(TextOf(app.info.card_info_line3_text), HasSubstr(card_database.SetNameText(0x101)));
  Show({.code = 120, .alias_code = 100, .type = CTYPE_SPELL});
  EXPECT_EQ(TextOf(app.info.card_name_text), L"Card120[00000120]");
  app.FillCardPanel(424242);
  EXPECT_EQ(TextOf(app.info.card_name_text), L"???[00424242]");
}

TEST_F(Panels, ALongCardTextScrollsToItsLastLine) {
  Show({.code = 1}, std::wstring(2000, L'm'));
  ASSERT_TRUE(app.info.card_text_scroll->isVisible());
  const Rect box = app.info.card_description_text->getRelativePosition();
  const std::wstring end =
      Wrap(app.shown_card_text, box.getWidth() - kCardTextScrollRoom, app.info.card_text_scroll->getMax());
  EXPECT_LE(static_cast<int>(app.skin_font->getDimension(end.c_str()).Height), box.getHeight());
  Show({.code = 2});
  EXPECT_FALSE(app.info.card_text_scroll->isVisible());
}

TEST_F(Panels, ChatLinesNameTheirSenderAndTheOldestGoes) {
  app.screen_info.player_names[1] = L"Ann";
  app.lobby.lan_nickname_edit->setText(L"Me");
  for (const int sender : {0, 1, 7, 8, 9, 10, 12, -1}) app.PushChatLine(L"hi", sender);
  app.config.hide_player_name = 1;
  app.PushChatLine(L"hi", 1);
  EXPECT_THAT(app.chat_lines, testing::ElementsAre(L"[********]: hi", L"[---]: hi", L"hi", L"[********]: hi",
                                                   L"[Script Error]: hi", L"[System]: hi", L"Me: hi", L"Ann: hi"));
}

// In the room's seats and before chat lines, as under the life points.
TEST_F(Panels, APlayerWithoutANameIsShownAsTheUnnamedDuelist) {
  const std::wstring unnamed = card_database.SystemString(kTextUnnamedDuelist);
  ScreenHold hold;
  for (const uint8_t seat : {0, 1}) OnSeatTaken(hold, {.name = L"", .seat = seat});
  OnSeatState(hold, {.seat = 1, .change = 3});  // moves to the last seat
  for (const int seat : {0, 3}) EXPECT_EQ(TextOf(app.lobby.room_player_names[seat]), unnamed) << "seat " << seat;
  EXPECT_EQ(TextOf(app.lobby.room_player_names[1]), L"");

  app.screen_info.player_names[0] = L"";
  app.lobby.lan_nickname_edit->setText(L"");
  app.PushChatLine(L"hi", 0);
  app.PushChatLine(L"hi", kChatSelf);
  EXPECT_THAT(app.chat_lines, testing::ElementsAre(unnamed + L": hi", unnamed + L": hi", L"", L"", L"", L"", L"", L""));
  EXPECT_EQ(app.ShownSideName(0), unnamed);
}

// A host may move players to the watchers more times than the count can hold, from none or from the most that its own
// count gives.
TEST_F(Panels, TheWatcherCountStopsAtTheMostItHolds) {
  const SeatStateMsg to_watchers{.seat = 1, .change = PCHG_TO_WATCHERS};
  const std::wstring most = SystemText(kTextWatchers) + std::to_wstring(INT_MAX);
  ScreenHold hold;
  OnSeatState(hold, to_watchers, SIZE_MAX);
  EXPECT_EQ(TextOf(app.lobby.room_observer_text), most);
  OnWatcherCount(hold, {.count = UINT16_MAX});
  OnSeatState(hold, to_watchers, INT_MAX);
  OnSeatState(hold, to_watchers);
  EXPECT_EQ(TextOf(app.lobby.room_observer_text), most);
  OnWatcherCount(hold, {});  // for the tests after it in this process
}

TEST_F(Panels, TheCancelButtonsTipGoesWithTheButton) {
  app.screen_info.duel_running = true;
  app.field_view->SetCancelFinishButton(CancelFinish::kCancel);
  const irr::gui::IGUIStaticText* tip = app.controls.hover_tip_text;
  irr::SEvent moved = {.EventType = irr::EET_MOUSE_INPUT_EVENT};
  const Point centre = app.controls.cancel_or_finish_button->getAbsolutePosition().getCenter();
  moved.MouseInput = {.X = centre.X, .Y = centre.Y, .Event = irr::EMIE_MOUSE_MOVED};
  app.field_view->OnEvent(moved);
  Step();
  ASSERT_TRUE(tip->isVisible());
  EXPECT_THAT(TextOf(tip), HasSubstr(TextOf(app.controls.cancel_or_finish_button)));

  app.field_view->SetCancelFinishButton(CancelFinish::kHidden);  // as a click on it does, with the pointer at rest
  Step();
  EXPECT_FALSE(tip->isVisible());
}

// The winner of the hand game is asked who goes first; the other player is told that the choice is awaited.
TEST_F(Panels, TheLoserOfTheHandGameWaitsWithAWord) {
  app.frame_waiter = [](int) {};
  const irr::gui::IGUIStaticText* hint = app.controls.field_hint_text;
  const struct {
    uint8_t own, opposing;
    bool waits;
  } cases[] = {{1, 2, true}, {2, 1, true}, {3, 3, false}, {0, 2, false}};
  for (const auto& [own, opposing, waits] : cases) {
    app.screen_info.duel_running = false;  // each case is the hand game of a duel of its own
    ServerLink::HandlePacket(std::array<uint8_t, 1>{DOWN_DUEL_BEGIN});
    ServerLink::HandlePacket(std::array<uint8_t, 1>{DOWN_ASK_HAND_SIGN});
    SendToServer(UP_HAND_SIGN, std::array<uint8_t, 1>{own});  // as the player's click on a sign does
    ServerLink::HandlePacket(std::array<uint8_t, 3>{DOWN_HAND_SIGNS, own, opposing});
    EXPECT_EQ(hint->isVisible(), waits) << int{own} << " against " << int{opposing};
    if (waits) {
      EXPECT_EQ(TextOf(hint), card_database.SystemString(kTextFirstWaiting));
    }
    ServerLink::HandlePacket(std::array<uint8_t, 1>{DOWN_ASK_TURN_ORDER});
    EXPECT_FALSE(hint->isVisible()) << "the chooser waits for nobody";
  }
}

// In a match's later duels the loser of the last one chooses, with no hand game before: both players wait with a word
// from their side decks on, until the chooser is asked.
TEST_F(Panels, AfterSideDeckingBothPlayersWaitWithAWord) {
  app.frame_waiter = [](int) {};
  const irr::gui::IGUIStaticText* hint = app.controls.field_hint_text;
  ServerLink::HandlePacket(std::array<uint8_t, 1>{DOWN_SIDE_DECKING});
  ServerLink::HandlePacket(std::array<uint8_t, 1>{DOWN_DUEL_BEGIN});  // as the side deck is taken
  ASSERT_TRUE(hint->isVisible());
  EXPECT_EQ(TextOf(hint), card_database.SystemString(kTextFirstWaiting));
  ServerLink::HandlePacket(std::array<uint8_t, 1>{DOWN_ASK_TURN_ORDER});
  EXPECT_FALSE(hint->isVisible());
}

// Wherever the player clicks a hand card, its menu opens above it, in any window.
TEST_F(Panels, AHandCardsMenuLeavesTheCardInView) {
  FieldView& field = *app.field_view;
  app.screen_info.duel_running = true;
  CardView& card = *field.NewCard();
  ASSERT_TRUE(field.InsertCard(card, kLocalSide, ZONE_HAND, 0));
  field.PlaceCard(card);
  card.command_flags = CMD_SUMMON | CMD_MSET;
  for (const auto& [width, height] : {std::pair(1280u, 800u), {1024u, 640u}, {800u, 500u}}) {
    Resize(width, height);
    for (const int y : {520, 560, 595}) {
      field.clicked_card = &card;
      field.click_location = ZONE_HAND;
      OpenPlaceCommands(field, 460, y);
      const Rect menu = app.controls.command_menu_window->getRelativePosition();
      EXPECT_LE(menu.LowerRightCorner.Y, app.ScalePoint(0, 485).Y) << width << "x" << height << ", click at " << y;
    }
  }
}

TEST_F(Panels, ScriptErrorsGoWhereTheSettingSays) {
  errorlog = kErrorLogToChat;
  app.AddScriptErrorLine("first");
  errorlog = kErrorLogToFile;
  app.AddScriptErrorLine("second");
  EXPECT_EQ(app.chat_lines[0], L"[Script Error]: first");
  EXPECT_THAT(game.Read("error.log"), testing::MatchesRegex(R"(\[[-0-9 :]+\]\[Script Error\]: second.)"));
  // A script's text of many lines passes for no other line, and wipes none on a terminal.
  app.AddScriptErrorLine("third\n[2026-12-30 08:40:00][Script Error]: ./script/c102.lua:3: forged\r\n\x1b[1A\x1b[2K");
  const std::string log = game.Read("error.log");
  EXPECT_EQ(std::ranges::count(log, '\n'), 2);
  EXPECT_EQ(log.find('\x1b'), log.npos);
  // Nor do the controls of eight bits, in UTF-8 or as bytes of no sequence, nor the marks that turn the direction of
  // the rest of the line; the rest of its text stays as it was, and the line grows no longer than its text.
  const std::vector<std::string> turns = {"\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac", "\xe2\x80\xad",
                                          "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8",
                                          "\xe2\x81\xa9", "\xe2\x80\x8e", "\xe2\x80\x8f", "\xd8\x9c"};
  std::string every_turn;
  for (const std::string& turn : turns) every_turn += turn + "x";
  const std::string backwards = "\xe2\x80\xae:rorrE tpircS][\xe2\x80\xac";
  for (const std::string& controls : {std::string("\xc2\x9b\x32K"), std::string("\x9b\x32K"),
                                      std::string("\xc2\x85\xe2\x80\xa8"), backwards, every_turn}) {
    const size_t before = game.Read("error.log").size();
    const std::string text = std::string("d\xc3\xa9j\xc3\xa0 ") + controls;
    app.AddScriptErrorLine(text);
    const std::string last = game.Read("error.log").substr(before);
    EXPECT_THAT(last, testing::HasSubstr("d\xc3\xa9j\xc3\xa0 ")) << controls;
    EXPECT_LE(last.size(), sizeof("[2026-12-30 08:40:00][Script Error]: \n") - 1 + text.size()) << controls;
    for (const char* control : {"\x9b", "\x85", "\xe2\x80\xa8"}) EXPECT_EQ(last.find(control), last.npos) << controls;
    for (const std::string& turn : turns) EXPECT_EQ(last.find(turn), last.npos) << controls;
  }
}

TEST_F(Panels, SeatsMoveToTheNearSideWhenTheDuelStarts) {
  const auto slots = [this] {
    return std::array{app.MapPlayerSlot(0), app.MapPlayerSlot(1), app.MapPlayerSlot(2), app.MapPlayerSlot(3)};
  };
  app.screen_info.four_player = true;
  ServerLink::link_seat = 3;
  EXPECT_EQ(slots(), (std::array{0, 2, 1, 3 | kOwnSlotBit}));
  app.screen_info.duel_running = true;
  EXPECT_EQ(slots(), (std::array{1, 3, 0, 2 | kOwnSlotBit}));
  app.screen_info.room_duel_started = app.screen_info.local_is_player0 = true;
  EXPECT_EQ(slots(), (std::array{0, 2 | kOwnSlotBit, 1, 3}));
  ServerLink::link_seat = 7;
  EXPECT_EQ(slots(), (std::array{0, 2, 1, 3}));
  EXPECT_EQ(app.MapPlayerSlot(7), 7);
}

}  // namespace
}  // namespace vantor
