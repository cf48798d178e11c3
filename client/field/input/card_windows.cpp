// The card picker and the pile viewer: two windows that show five cards of a list at a time.
#include <algorithm>
#include <span>

#include "client/field/card_tips.h"
#include "client/field/input/handlers.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "engine_ext/gui/picture_button.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

using namespace irr::gui;

// Scroll positions that count as one card: 0 to 9 start the window at the first card of the list,
// 10 to 19 at the second.
constexpr int kScrollPerCard = 10;

// Backgrounds of the captions.
constexpr uint32_t kOwnColour = 0xffffffff;
constexpr uint32_t kOpponentColour = 0xffd0d0d0;
constexpr uint32_t kPickedColour = 0xffffff00;
constexpr uint32_t kUnusualColour = 0xff0000ff;  // Face down, or a material that its host's controller does not own.

struct Caption {
  std::wstring text;
  uint32_t background = kOwnColour;
};

// `face_down_piles` are those in which lying face down is worth pointing out.
uint32_t PlaceColour(const CardView& card, uint32_t face_down_piles) {
  const int side = card.Holder().controller;
  // A material is judged by its owner alone. For other cards the location is tested as a bit of
  // the mask, so a mask of 0, as the chain list passes, never marks a card for lying face down.
  const bool unusual = card.overlay_host ? card.owner != side : card.IsFaceDown() && (card.location & face_down_piles);
  if (unusual) return kUnusualColour;
  return side == kOpponentSide ? kOpponentColour : kOwnColour;
}

// Sequences count from 0 and are shown from 1, so sequence 0 reads [1].
std::wstring OwnPlaceText(const CardView& card) {
  const wchar_t* location = card_database.LocationText(card.location, static_cast<uint32_t>(card.Sequence()));
  return FormatWide(L"%ls[%d]", location, card.Sequence() + 1);
}

// A material is placed by its host, followed by its own number: the third material of a host at
// sequence 1 ends in [2](3).
std::wstring PlaceText(const CardView& card) {
  const std::wstring place = OwnPlaceText(card.Holder());
  return card.overlay_host ? FormatWide(L"%ls(%d)", place, card.Sequence() + 1) : place;
}

bool IsOrdering() { return client_app->screen_info.message_type == DMSG_PROMPT_ORDER; }

// The cases go from the most particular to the general one: a chain list and an ordering prompt
// have captions of their own, and what follows them adjusts the ordinary caption step by step.
Caption PickerCaption(const FieldView& field, size_t index) {
  const CardView& card = *field.pickable_cards[index];
  if (field.picker_lists_chain) return {OwnPlaceText(card), PlaceColour(card, 0)};
  if (IsOrdering()) {
    // The list of numbers can be shorter than the list of cards, as NumberCard empties it when it
    // answers. A missing number and a 0 both give a blank caption.
    const int number = index < field.sort_numbers.size() ? field.sort_numbers[index] : 0;
    return {number != 0 ? std::to_wstring(number) : L""};
  }
  Caption caption{PlaceText(card), PlaceColour(card, ZONE_DECK | ZONE_REMOVED | ZONE_EXTRA)};
  // The usual text would give away the card's position, so only the pile is named.
  if (field.grave_hidden && card.location == ZONE_GRAVE) caption.text = card_database.LocationText(ZONE_GRAVE, 0);
  // Replaces the background along with the text, so it has to come before the colour of a picked
  // card is set.
  if (field.continuous_pick) caption = {MISSING_TEXT};
  if (card.picked) caption.background = kPickedColour;
  return caption;
}

// The deck is not in this mask, unlike in the picker's, so a face-down card of the deck keeps its
// side's colour here.
Caption ViewerCaption(const FieldView& field, size_t index) {
  const CardView& card = *field.viewer_cards[index];
  return {PlaceText(card), PlaceColour(card, ZONE_REMOVED | ZONE_EXTRA)};
}

// One of the two windows, together with its list.
struct CardWindow {
  size_t FirstShown() const { return static_cast<size_t>(scroll->getPos() / kScrollPerCard); }
  void FillSlots() const;
  void Open(bool show_ok) const;

  // The references point into the field, so a CardWindow is made afresh by Picker or Viewer for
  // each use and not stored.
  const FieldView& field;
  const CardViewList& cards;
  Caption (*caption_of)(const FieldView& field, size_t index);
  // When set, a card whose code is 0 is drawn with its `activation_code` instead.
  bool shows_activations;
  IGUIWindow* window;
  std::span<IGUIStaticText* const> labels;
  std::span<CGUIPictureButton* const> buttons;
  IGUIScrollBar* scroll;
  IGUIButton* ok_button;
};

// `continuous_pick` is copied at this moment, so it has to be set on the field before this call.
CardWindow Picker(const FieldView& field) {
  const PromptWindows& gui = client_app->prompts;
  return {field,           field.pickable_cards, PickerCaption,   field.continuous_pick, gui.card_pick_window,
          gui.pick_labels, gui.pick_cards,       gui.pick_scroll, gui.pick_ok_button};
}

CardWindow Viewer(const FieldView& field) {
  const PromptWindows& gui = client_app->prompts;
  return {field,          field.viewer_cards, ViewerCaption,     false, gui.card_view_window, gui.view_labels,
          gui.view_cards, gui.view_scroll,    gui.view_ok_button};
}

// This holds only while the viewer's ids are numbered from its first card button upwards and all
// of the picker's lie below. The scroll bars' ids go through this test as well.
bool IsViewerId(int id) { return id >= GID_VIEW_CARD_1; }

CardWindow WindowWith(const FieldView& field, int id) { return IsViewerId(id) ? Viewer(field) : Picker(field); }

// The ids of a window's card buttons must follow one another: GID_VIEW_CARD_1 + 2 is slot 2.
size_t SlotOf(int id) { return static_cast<size_t>(id - (IsViewerId(id) ? GID_VIEW_CARD_1 : GID_PICK_CARD_1)); }

void ShowPicture(CGUIPictureButton* button, uint32_t code, int side) {
  if (code != 0) {
    client_app->queued_button_pictures[button] = code;
  } else {
    // Drops a picture still queued for this button, which belongs to the card that the slot showed
    // before.
    client_app->queued_button_pictures.erase(button);
    button->setImage(picture_cache.card_backs[side]);
  }
}

void CardWindow::FillSlots() const {
  // Slot and list index advance together from the first card shown. Slots beyond the end of the
  // list are hidden: with three cards, the last two.
  for (size_t slot = 0, index = FirstShown(); slot < buttons.size(); ++slot, ++index) {
    SetVisible({labels[slot], buttons[slot]}, index < cards.size());
    if (index >= cards.size()) continue;
    const CardView& card = *cards[index];
    ShowPicture(buttons[slot], card.code == 0 && shows_activations ? card.activation_code : card.code, card.BackSide());
    const Caption caption = caption_of(field, index);
    labels[slot]->setText(caption.text.c_str());
    labels[slot]->setBackgroundColor(caption.background);
    labels[slot]->setOverrideColor(caption.background == kUnusualColour ? 0xffffffff : 0xff000000);
  }
}

void CardWindow::Open(bool show_ok) const {
  constexpr int kMargin = 30, kPitch = 125, kSlotWidth = 120;
  // Negative when the list does not fill the window. Three cards give -2, and the row then starts
  // at 30 + 125 * 2 / 2 = 155, which centres it.
  const int hidden_cards = static_cast<int>(cards.size()) - kCardSlots;
  int x = kMargin + kPitch * std::max(-hidden_cards, 0) / 2;
  for (size_t slot = 0; slot < buttons.size(); ++slot, x += kPitch) {
    labels[slot]->setRelativePosition(Rect(x, 30, x + kSlotWidth, 50));
    buttons[slot]->setRelativePosition(Rect(x, 55, x + kSlotWidth, 225));
  }
  scroll->setVisible(hidden_cards > 0);
  scroll->setMin(0);
  // Each hidden card adds one step, and the last step gets its full ten positions. Eight cards
  // hide 3, so the maximum is 39, and 39 / 10 = 3 shows cards 3 to 7.
  scroll->setMax(hidden_cards > 0 ? kScrollPerCard * (hidden_cards + 1) - 1 : 0);
  scroll->setPos(0);
  ok_button->setVisible(show_ok);
  // Reads the first card to show from the scroll bar, so it must follow the reset to 0.
  FillSlots();
  client_app->PopupWithFade(window);
}

}  // namespace

// The shuffle changes `pickable_cards` itself, so a position in it need not match the prompt's
// order afterwards. AnswerPickedCards is not affected, as it sends each card's `pick_index`.
void FieldView::OpenCardPicker(bool show_ok) {
  // The order of a hidden graveyard stays hidden. An ordering prompt's reply, though, goes by this list's order.
  const auto in_grave = [](const CardView* card) { return card->location == ZONE_GRAVE; };
  if (grave_hidden && !IsOrdering() && std::ranges::any_of(pickable_cards, in_grave)) {
    std::ranges::shuffle(pickable_cards, shuffle_rng_);
  }
  // PickerCaption reads this flag while the slots are filled, so it is set before the window
  // opens.
  picker_lists_chain = false;
  Picker(*this).Open(show_ok);
}

void FieldView::OpenChainPicker() {
  picker_lists_chain = true;
  continuous_pick = false;
  // OK closes the window without choosing a card, so a forced chain does not show it.
  Picker(*this).Open(!chain_forced);
}

void FieldView::OpenPileViewer() { Viewer(*this).Open(true); }

void FieldView::BuildHoverHint(const CardView& card, const IGUIElement& button, IGUIElement& window) {
  constexpr int kTextWidth = 320, kPadding = 10, kLeftLimit = 10, kRightLimit = 670;
  const std::wstring text = ListedCardTip(*this, card);
  if (text.empty()) return;
  IGUIStaticText* tip = client_app->prompts.pick_tip_text;
  // Both windows share one tip. It is placed relative to its parent, so it first moves into the
  // window that holds the button.
  window.addChild(tip);
  CGUITrueTypeFont* font = client_app->skin_font.get();
  const irr::core::dimension2di size(font->getDimension(WrapTextToWidth(tip, kTextWidth, font, text).c_str()));

  const Rect under = button.getRelativePosition();
  const int half = (size.Width + kPadding) / 2;
  // Centred under the button but kept between the limits. A text 200 wide has a half of 105; under
  // a button whose centre is at 90, the tip's centre moves to 115 and it spans 10 to 220.
  const int centre = std::min(std::max(under.getCenter().X, kLeftLimit + half), kRightLimit - half);
  const int bottom = under.LowerRightCorner.Y;
  tip->setRelativePosition(Rect(centre - half, bottom - kPadding, centre + half, bottom + size.Height));
  tip->setVisible(true);
}

// With the scroll bar at 20, the third button stands for index 2 + 2 = 4.
size_t ListIndexOnButton(const FieldView& field, int id) { return WindowWith(field, id).FirstShown() + SlotOf(id); }

// Gives null for a slot past the end of the list, so callers have to check before they use the
// card.
CardView* CardOnButton(const FieldView& field, int id) {
  // The window is a temporary, but its `cards` member is a reference to the field's own list,
  // which outlives it.
  const CardViewList& cards = WindowWith(field, id).cards;
  const size_t index = ListIndexOnButton(field, id);
  return index < cards.size() ? cards[index] : nullptr;
}

// Leaves the scroll bar where it is, whereas opening the window again would go back to the first
// card.
void RefillPicker(FieldView& field) { Picker(field).FillSlots(); }

void HidePickerAtOnce(FieldView& field) {
  // The tip is hidden as well, since it may have been moved into the viewer and would not vanish
  // with the picker.
  SetVisible({client_app->prompts.card_pick_window, client_app->prompts.pick_tip_text}, false);
  field.continuous_pick = false;
}

void OnCardWindowScrolled(FieldView& field, int id) { WindowWith(field, id).FillSlots(); }

void OnCardButtonEntered(FieldView& field, int id) {
  const CardView* card = CardOnButton(field, id);
  if (!card) return;
  const CardWindow window = WindowWith(field, id);
  field.MarkRelations(*card, true);
  field.BuildHoverHint(*card, *window.buttons[SlotOf(id)], *window.window);
  ShowInCardPanel(*card);
}

void OnCardButtonLeft(FieldView& field, int id) {
  // The card is looked up anew, so if the list changed under the pointer this finds another one.
  // PickForSum therefore clears the marks itself before such a change.
  if (const CardView* card = CardOnButton(field, id)) field.MarkRelations(*card, false);
  client_app->prompts.pick_tip_text->setVisible(false);
}

}  // namespace vantor
