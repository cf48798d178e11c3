// What the pointer rests on: the raised hand card, the marks of related cards, the card panel and the tip.
#include <algorithm>

#include "client/field/card_tips.h"
#include "client/field/field_geometry.h"
#include "client/field/input/handlers.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

// The hand moves by itself then, and the pointer must not disturb it.
bool IsShufflingHand() { return client_app->screen_info.message_type == DMSG_HAND_SHUFFLED; }

enum class TipSide { kAbove, kBelow };

// Left of the pointer, as far as the window allows.
void ShowTip(const std::wstring& text, Point pointer, TipSide side) {
  constexpr int kGap = 10, kPadding = 10;
  // Signed on purpose: the subtractions below may go under zero, which the clamp can only catch in
  // a signed type.
  irr::core::dimension2di size(client_app->skin_font->getDimension(text.c_str()));
  size += {kPadding, kPadding};
  // For a text 120 wide the tip is 130 wide. With the pointer at 400 it starts at 400 - 10 - 130 =
  // 260; with the pointer at 100 it would start at -40 and is moved to 0.
  const int left = pointer.X - kGap - size.Width;
  const int top = side == TipSide::kAbove ? pointer.Y - kGap - size.Height : pointer.Y + kGap;
  irr::gui::IGUIStaticText* tip = client_app->controls.hover_tip_text;
  tip->setText(text.c_str());
  tip->setRelativePosition(Rect({std::max(left, 0), std::max(top, 0)}, size));
  tip->setVisible(true);
}

void HoverLeftPanel(FieldView& field, const MouseInput& mouse) {
  const irr::gui::IGUIButton* button = client_app->controls.cancel_or_finish_button;
  // Asks for the topmost element, so a window over the button keeps the tip away. OnPointerMoved
  // has hidden the old tip by now, so it can't be the element found.
  if (client_app->gui_environment->getRootGUIElement()->getElementFromPoint({mouse.X, mouse.Y}) != button) return;
  field.tipped_button = button;
  ShowTip(FormatWide(card_database.SystemString(kTextRightClickTip), button->getText()), {mouse.X, mouse.Y},
          TipSide::kAbove);
}

CardView* CardAtHoverPlace(const FieldView& field) {
  const int side = field.hover_controller;
  const uint32_t location = field.hover_location;
  if (location == ZONE_HAND && IsShufflingHand()) return nullptr;
  // Outside the piles the sequence names the card directly; in a pile the pointer means the top
  // card, whose sequence is the count less one.
  if (!(location & kPileLocations)) return field.FindCard(side, location, field.hover_sequence);
  CardView* top = field.FindCard(side, location, field.CardCount(side, location) - 1);
  // A face-down card on top of the banished pile or the extra deck counts as no card, so hovering
  // does not put it in the card panel.
  return top && top->IsFaceDown() && (location & (ZONE_REMOVED | ZONE_EXTRA)) ? nullptr : top;
}

int PlayerAreaAt(Point point) {
  for (const int side : kSides) {
    if (kPlayerAreas[side].isPointInside(point)) return side;
  }
  return kNoSide;
}

// Called in pairs by HoverCard, with true for the new card and false for the one left. The
// relation marks change wherever the card lies; only a hand card is also moved, and not during a
// shuffle.
void SetHovered(FieldView& field, CardView& card, bool hovered) {
  constexpr int kRaiseFrames = 5;
  field.MarkRelations(card, hovered);
  if (card.location != ZONE_HAND || IsShufflingHand()) return;
  // Set before the animation is started, so that the move can take the new state into account.
  card.hovered = hovered;
  field.AnimateMove(card, kRaiseFrames);
}

void HoverCard(FieldView& field, CardView* card) {
  // Updated even when the card is the same as before, because that card may have entered or left
  // the hand since the last move.
  client_app->hand_hovered = card && card->location == ZONE_HAND && card->controller == kLocalSide;
  if (card == field.hovered_card) return;
  // The old card's marks go before the new card sets its own. The other way round, a card related
  // to both would lose its mark.
  if (field.hovered_card) SetHovered(field, *field.hovered_card, false);
  field.hovered_card = card;
  // Leaving for an empty place keeps an open command menu and the card panel as they are; only
  // another card closes the menu.
  if (!card) return;
  if (card != field.menu_card) field.CloseCommandMenus();
  SetHovered(field, *card, true);
  ShowInCardPanel(*card);
}

}  // namespace

// Each move starts without a tip and builds the hover state anew: first the place, then the card
// there, then the tip for the card or the player area. RefreshCardTip keeps the tip right between
// moves.
void OnPointerMoved(FieldView& field, const MouseInput& mouse) {
  if (!client_app->screen_info.duel_running) return;
  client_app->controls.hover_tip_text->setVisible(false);
  field.tipped_card = nullptr;
  field.tipped_button = nullptr;
  const Point point = client_app->UnscalePoint(mouse.X, mouse.Y);
  // Returns before HoverCard, so the last card stays the hovered one while the pointer is over the
  // panel.
  if (point.X < kFieldLeftEdge) return HoverLeftPanel(field, mouse);

  // Stays 0 when a window covers the spot, so that the place behind it does not count as hovered.
  field.hover_location = 0;
  const bool covered = std::ranges::any_of(WindowsOverField(field),
                                           [&mouse](const auto* window) { return IsShownUnder(window, mouse); });
  if (!covered) field.PickZoneAt(point.X, point.Y);
  CardView* card = CardAtHoverPlace(field);
  HoverCard(field, card);
  // A card whose code is 0 has nothing to tell, and the top card of a pile is hovered without a
  // tip.
  if (card && card->code != 0 && !(card->location & kPileLocations)) {
    field.tipped_card = card;
    // Remembered so that RefreshCardTip can tell when the card has moved, and can place a changed
    // text at the same pointer position.
    field.tipped_controller = card->controller;
    field.tipped_location = card->location;
    field.tip_pointer = Point(mouse.X, mouse.Y);
    ShowTip(FieldCardTip(*card), field.tip_pointer, TipSide::kAbove);
  } else if (const int side = PlayerAreaAt(point); !covered && field.hover_location == 0 && side != kNoSide) {
    // Only where neither a window nor a zone lies. tipped_card stays null here, so RefreshCardTip
    // leaves this tip alone until the next move.
    ShowTip(client_app->ShownSideName(side) + PlayerTipLines(field, client_app->screen_info, side), {mouse.X, mouse.Y},
            TipSide::kBelow);
  }
}

void RefreshCardTip(FieldView& field) {
  // A click on the button may hide it while the pointer rests where it was.
  if (field.tipped_button && !field.tipped_button->isVisible()) {
    client_app->controls.hover_tip_text->setVisible(false);
    field.tipped_button = nullptr;
  }
  const CardView* card = field.tipped_card;
  if (!card) return;
  irr::gui::IGUIStaticText* tip = client_app->controls.hover_tip_text;
  // The tip's own rectangle is tested, not the pointer, since a window can open over the tip
  // without lying under the pointer.
  const Rect place = tip->getAbsolutePosition();
  const bool covered = std::ranges::any_of(WindowsOverField(field), [&place](const irr::gui::IGUIElement* window) {
    return window && window->isVisible() && window->getAbsolutePosition().isRectCollided(place);
  });
  // A life point change is drawn below the tips, and matters more. The card stays the hovered one when it moves, say
  // back to a hand, until the pointer moves too.
  const bool moved = card->location != field.tipped_location || card->controller != field.tipped_controller;
  // Besides being covered, the tip goes when its card has moved, is no longer hovered or has lost
  // its code. A tip hidden elsewhere also ends here, so that a changed text can't bring it back.
  const bool hides = covered || moved || !client_app->lp_change_text.empty() || card != field.hovered_card ||
                     card->code == 0 || !tip->isVisible();
  if (hides) {
    tip->setVisible(false);
    field.tipped_card = nullptr;
    return;
  }
  // Redrawn only when the text differs, as the new text may need another size and position.
  if (const std::wstring text = FieldCardTip(*card); text != tip->getText()) {
    ShowTip(text, field.tip_pointer, TipSide::kAbove);
  }
}

}  // namespace vantor
