/*
 * Builds the prompts of a duel, from the hand game to the race choice, and refits some of them to
 * the window's scale. Build makes each window and then its contents through a builder bound to it;
 * card backs and hand signs are taken from picture_cache at that moment, so they must be loaded
 * before. Layout moves the card windows and the position window clear of the left panel's buttons
 * and lifts the hand game above the chat bar, and leaves the other prompts alone. PictureButtonsOf
 * finds the picture buttons that belong to a window.
 */
#include "shell/windows/prompt_windows.h"

#include <algorithm>

#include <string>

#include "content/card_database.h"
#include "engine_ext/gui/picture_button.h"
#include "shell/picture_cache.h"
#include "shell/windows/duel_controls.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

using namespace irr::gui;

// The card pick window and the card view window are laid out alike. Where the room below the left panel is too
// short for them, the OK button stands beside a shorter scroll bar, which saves the row below the cards.
const Rect kCardWindow(320, 100, 1000, 400);
const Rect kCardOkButton(300, 265, 380, 290);
const Rect kCardScroll(30, 235, 650, 255);
const Rect kShortCardOkButton(570, 232, 650, 257);
const Rect kShortCardScroll(30, 235, 560, 255);
// The short layout's lowest edge is the OK button's at 257, so 265 leaves 8 units below it.
constexpr int kShortCardWindowHeight = 265;
constexpr int kGapAboveChat = 4;
const Rect kPositionWindow(340, 200, 935, 410);

// Lays the slots 125 apart, each 120 wide, so slot 2 spans 280 to 400. Ids count up from first_id,
// which needs a free run of kCardSlots ids.
void AddCardSlots(const WidgetBuilder& add, int first_id, std::array<IGUIStaticText*, kCardSlots>& labels,
                  std::array<CGUIPictureButton*, kCardSlots>& cards) {
  for (int slot = 0; slot < kCardSlots; ++slot) {
    const Point shift(125 * slot, 0);
    labels[slot] = add.Plate(Rect(30, 30, 150, 50) + shift, 0xffffffff);
    cards[slot] = add.PictureButton(Rect(30, 55, 150, 225) + shift, first_id + slot, {106, 152});
  }
}

// Its position counts ten to a card.
IGUIScrollBar* AddCardScroll(const WidgetBuilder& add, int id) {
  IGUIScrollBar* scroll = add.Scroll(kCardScroll, id, /*large_step=*/50);
  // One card; the large step of 50 is five.
  scroll->setSmallStep(10);
  return scroll;
}

// In a small window a prompt may be wider than the field beside the left panel. It then stands beside the panel
// where there is room, or else below the panel's buttons, and is cut to the height left there, but never below
// `least_height`.
Rect ClearOfPanel(Rect place, const Rect& screen, const Rect& panel_buttons, int least_height) {
  if (place.UpperLeftCorner.X >= panel_buttons.LowerRightCorner.X) return place;
  // Moving sideways is enough when the prompt still fits right of the buttons. With buttons ending
  // at 310, a prompt 680 wide fits a screen of 1024, which has 344 to spare, but not one of 800,
  // which has 120.
  if (screen.getWidth() - place.getWidth() >= panel_buttons.LowerRightCorner.X) {
    return place + Point(panel_buttons.LowerRightCorner.X - place.UpperLeftCorner.X, 0);
  }
  place += Point(0, std::max(panel_buttons.LowerRightCorner.Y - place.UpperLeftCorner.Y, 0));
  // The room can be less than the prompt's height, even negative. On a screen 480 high a prompt of
  // 300 starting at 200 is cut to 280; starting at 350 it has room for 130, so a least height of
  // 265 wins and it hangs over the edge until the caller applies KeptOnScreen.
  const int room = screen.LowerRightCorner.Y - place.UpperLeftCorner.Y;
  place.LowerRightCorner.Y = place.UpperLeftCorner.Y + std::max(std::min(room, place.getHeight()), least_height);
  return place;
}

// Scales where the prompt stands but not how large it is.
Rect KeptSizeOnScreen(const Rect& design, const ScreenScale& scale) {
  return KeptOnScreen(scale.ScaleRectKeepSize(design.UpperLeftCorner.X, design.UpperLeftCorner.Y,
                                              design.LowerRightCorner.X, design.LowerRightCorner.Y),
                      scale);
}

void PlaceCardWindow(IGUIWindow* window, IGUIScrollBar* scroll, IGUIButton* ok, const ScreenScale& scale,
                     const Rect& panel_buttons) {
  const Rect screen = scale.ScaleRect(0, 0, kDesignWidth, kDesignHeight);
  const Rect place = ClearOfPanel(KeptSizeOnScreen(kCardWindow, scale), screen, panel_buttons, kShortCardWindowHeight);
  // Any cut selects the short layout, so a height of 280 uses it as well as 265. The positions are
  // set in both cases, which lets the window go back to the tall layout when there is room again.
  const bool is_short = place.getHeight() < kCardWindow.getHeight();
  scroll->setRelativePosition(is_short ? kShortCardScroll : kCardScroll);
  ok->setRelativePosition(is_short ? kShortCardOkButton : kCardOkButton);
  window->setRelativePosition(KeptOnScreen(place, scale));
}

}  // namespace

void PromptWindows::Build(const WidgetBuilder& screen) {
  const WidgetBuilder centred = screen.Placed(Placement::kCentred);
  BuildOpeningWindows(centred);
  BuildQuestionWindows(centred);
  BuildCardWindows(centred);
  BuildAnnounceWindows(centred);
}

void PromptWindows::BuildOpeningWindows(const WidgetBuilder& screen) {
  hand_game_window = screen.BareWindow({500, 450, 825, 605});
  const WidgetBuilder hand_game = screen.In(hand_game_window);
  for (int sign = 0; sign < std::ssize(hand_sign_buttons); ++sign) {
    hand_sign_buttons[sign] = hand_game.Button(Rect(10, 10, 105, 144) + Point(105 * sign, 0), GID_HANDSIGN_1 + sign);
    hand_sign_buttons[sign]->setImage(picture_cache.hand_sign_textures[sign]);
  }

  first_turn_window = screen.Window({550, 240, 780, 340}, kTextChoose);
  const WidgetBuilder first_turn = screen.In(first_turn_window);
  go_first_button = first_turn.Button({10, 30, 220, 55}, GID_GO_FIRST, kTextGoFirst);
  go_second_button = first_turn.Button({10, 60, 220, 85}, GID_GO_SECOND, kTextGoSecond);
}

void PromptWindows::BuildQuestionWindows(const WidgetBuilder& screen) {
  concede_window = screen.Window(kDialogRect, kTextChoose);
  const WidgetBuilder concede = screen.In(concede_window);
  concede_text = concede.Message(kTextAskConcede);
  concede_confirm_button = concede.Button({100, 105, 150, 130}, GID_CONCEDE_CONFIRM, kTextYes);
  concede_decline_button = concede.Button({200, 105, 250, 130}, GID_CONCEDE_DECLINE, kTextNo);

  choice_window = screen.Window(kDialogRect);
  const WidgetBuilder choice = screen.In(choice_window);
  choice_text = choice.Message();
  choice_confirm_button = choice.Button({130, 105, 220, 130}, GID_CHOICE_CONFIRM, kTextOk);
  choice_back_button = choice.Button({20, 105, 60, 130}, GID_CHOICE_BACK, L"<<<");
  choice_forward_button = choice.Button({290, 105, 330, 130}, GID_CHOICE_FORWARD, L">>>");
  for (int slot = 0; slot < kChoiceSlots; ++slot) {
    // Rows are 30 high and 40 apart, so slot 2 takes y 110 to 140. That crosses the OK and arrow
    // buttons at 105 to 130, so the two sets cannot be shown together without overlapping.
    choice_buttons[slot] = choice.Button(Rect(10, 30, 340, 60) + Point(0, 40 * slot), GID_CHOICE_1 + slot);
  }
  choice_scroll = choice.Scroll({350, 30, 365, 220}, GID_CHOICE_SCROLL);
}

void PromptWindows::BuildCardWindows(const WidgetBuilder& screen) {
  position_window = screen.Window(kPositionWindow, kTextChoosePosition);
  const WidgetBuilder position = screen.In(position_window);
  for (int i = 0; i < std::ssize(position_buttons); ++i) {
    // The buttons follow the ids from GID_POS_UP_ATTACK on, so the position ids must be
    // consecutive. Face-down choices get the card back here, while face-up ones are left without
    // an image; defense is shown by turning the picture.
    const int id = GID_POS_UP_ATTACK + i;
    CGUIPictureButton* button = position.PictureButton(Rect(10, 45, 150, 185) + Point(145 * i, 0), id, {88, 127});
    if (id == GID_POS_DOWN_ATTACK || id == GID_POS_DOWN_DEFENSE) button->setImage(picture_cache.card_backs[0]);
    if (id == GID_POS_UP_DEFENSE || id == GID_POS_DOWN_DEFENSE) button->SetTurnAngle(270);
    position_buttons[i] = button;
  }

  card_pick_window = screen.Window(kCardWindow);
  const WidgetBuilder pick = screen.In(card_pick_window);
  AddCardSlots(pick, GID_PICK_CARD_1, pick_labels, pick_cards);
  pick_scroll = AddCardScroll(pick, GID_PICK_SCROLL);
  pick_ok_button = pick.Button(kCardOkButton, GID_PICK_OK, kTextOk);
  pick_tip_text = pick.Tip(GID_PICK_TIP);

  card_view_window = screen.Window(kCardWindow);
  const WidgetBuilder view = screen.In(card_view_window);
  AddCardSlots(view, GID_VIEW_CARD_1, view_labels, view_cards);
  view_scroll = AddCardScroll(view, GID_VIEW_SCROLL);
  view_ok_button = view.Button(kCardOkButton, GID_VIEW_OK, kTextOk);
}

void PromptWindows::BuildAnnounceWindows(const WidgetBuilder& screen) {
  constexpr int kColumns = 4;
  announce_number_window = screen.Window({550, 180, 780, 430});
  const WidgetBuilder number = screen.In(announce_number_window);
  announce_number_combo = number.Combo({40, 30, 190, 50});
  announce_number_combo->setTextAlignment(EGUIA_CENTER, EGUIA_CENTER);
  for (int i = 0; i < std::ssize(announce_number_buttons); ++i) {
    // Button i shows i + 1, so button 5 reads 6 and stands second in the second row.
    announce_number_buttons[i] = number.PushButton(GridCell({20, 40, 60, 80}, {50, 50}, kColumns, i),
                                                   GID_ANNOUNCE_NUMBER_1 + i, std::to_wstring(i + 1));
  }
  announce_number_ok_button = number.Button({80, 60, 150, 85}, GID_ANNOUNCE_NUMBER_OK, kTextOk);

  announce_card_window = screen.Window({510, 120, 820, 420});
  const WidgetBuilder card = screen.In(announce_card_window);
  announce_card_edit = card.Edit({20, 25, 290, 45}, {}, GID_ANNOUNCE_CARD_EDIT);
  announce_card_list = card.List({20, 50, 290, 265}, GID_ANNOUNCE_CARD_LIST);
  announce_card_ok_button = card.Button({110, 270, 200, 295}, GID_ANNOUNCE_CARD_OK, kTextOk);

  announce_attribute_window = screen.Window({500, 200, 830, 285}, kTextDeclareAttribute);
  const WidgetBuilder attribute = screen.In(announce_attribute_window);
  // The loop index is the attribute's bit, so box 5 stands for mask 0x20. The boxes share one id,
  // so it takes their place in the array to tell them apart, and that order must stay the order of
  // the bits.
  for (int bit = 0; bit < kAttributeChoices; ++bit) {
    attribute_checks[bit] = attribute.Check(GridCell({10, 25, 90, 50}, {80, 25}, kColumns, bit),
                                            card_database.AttributeText(1u << bit), false, GID_ANNOUNCE_ATTRIBUTE);
  }

  announce_race_window = screen.Window({450, 200, 880, 410}, kTextDeclareRace);
  const WidgetBuilder race = screen.In(announce_race_window);
  // Same scheme as the attributes. The shift works on a 32-bit unsigned value, so kRaceChoices may
  // not pass 32.
  for (int bit = 0; bit < kRaceChoices; ++bit) {
    race_checks[bit] = race.Check(GridCell({10, 25, 115, 50}, {105, 25}, kColumns, bit),
                                  card_database.RaceText(1u << bit), false, GID_ANNOUNCE_RACE);
  }
}

void PromptWindows::Layout(const ScreenScale& scale, const Rect& panel_buttons) {
  PlaceCardWindow(card_pick_window, pick_scroll, pick_ok_button, scale, panel_buttons);
  PlaceCardWindow(card_view_window, view_scroll, view_ok_button, scale, panel_buttons);
  const Rect screen = scale.ScaleRect(0, 0, kDesignWidth, kDesignHeight);
  const Rect position = KeptSizeOnScreen(kPositionWindow, scale);
  // Passing its own height as the least height means that this window is moved but never cut.
  position_window->setRelativePosition(
      KeptOnScreen(ClearOfPanel(position, screen, panel_buttons, position.getHeight()), scale));
  // The opponent may have something to say before the signs are shown.
  const Rect hand_game = hand_game_window->getRelativePosition();
  // Only a window reaching past this line is moved, and by just the excess: with the line at 450
  // and a bottom edge of 470 it goes up by 20.
  const int above_chat = screen.LowerRightCorner.Y - kChatBarHeight - kGapAboveChat;
  if (hand_game.LowerRightCorner.Y > above_chat) {
    hand_game_window->setRelativePosition(
        KeptOnScreen(hand_game - Point(0, hand_game.LowerRightCorner.Y - above_chat), scale));
  }
}

// Windows are compared by pointer, and one that is none of these three gives an empty span. The
// span views the member arrays without copying, so it must not outlive this object.
std::span<CGUIPictureButton* const> PromptWindows::PictureButtonsOf(const IGUIElement* window) const {
  if (window == position_window) return position_buttons;
  if (window == card_pick_window) return pick_cards;
  if (window == card_view_window) return view_cards;
  return {};
}

}  // namespace vantor
