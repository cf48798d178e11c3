// Moving cards with the mouse: dragging with the left button, in and out with the right, another copy with the middle.
#include <utility>

#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/picture_cache.h"

namespace vantor {

using enum DeckPart;

// A press only arms a drag, and the first real movement starts it, so a click that stays in place
// lifts no card. Each event refreshes the hover before its handler, which acts on it.
void DeckEditor::OnMouse(const irr::SEvent::SMouseInput& mouse) {
  const Point position(mouse.X, mouse.Y);
  const bool moved = std::exchange(pointer_pos, position) != position;
  if (mouse.Event == irr::EMIE_MOUSE_MOVED && moved && std::exchange(drag_armed, false)) StartDrag();
  // The deck or the windows may have changed under a pointer that stood still.
  UpdateHover();
  switch (mouse.Event) {
    case irr::EMIE_LMOUSE_PRESSED_DOWN: ArmDrag(); break;
    case irr::EMIE_LMOUSE_LEFT_UP: OnLeftRelease(); break;
    case irr::EMIE_RMOUSE_LEFT_UP: OnRightRelease(); break;
    case irr::EMIE_MMOUSE_LEFT_UP: AddCopyOfHoveredCard(); break;
    case irr::EMIE_MOUSE_WHEEL: OnWheel(mouse.Wheel); break;
    case irr::EMIE_LMOUSE_DOUBLE_CLICK:
      if (!is_dragging && !app.side_editing && hover_code != 0) ShowPreview(hover_code);
      break;
    default: break;
  }
  // The handler may have added or removed cards or opened a window, so what lies under the pointer
  // is worked out again.
  UpdateHover();
}

irr::gui::IGUIElement* DeckEditor::ElementAtPointer() const {
  // Takes the pointer in screen coordinates, whereas the card grid needs them unscaled to the
  // design.
  return app.gui_environment->getRootGUIElement()->getElementFromPoint(pointer_pos);
}

// The root element is returned only where no other element covers the point, so cards behind a
// window do not react.
bool DeckEditor::IsOverBareScreen() const { return ElementAtPointer() == app.gui_environment->getRootGUIElement(); }

// Null over an empty place, whose index is -1, and also when the list has become shorter than a
// remembered index.
const CardRecord* DeckEditor::CardAt(const DeckSpot& spot) const {
  const DeckList::Cards& cards = CardsShownIn(spot.part);
  return spot.index >= 0 && spot.index < std::ssize(cards) ? cards[spot.index] : nullptr;
}

void DeckEditor::UpdateHover() {
  hover = IsOverBareScreen() ? Grid().SpotAt(app.UnscalePoint(pointer_pos.X, pointer_pos.Y)) : DeckSpot();
  const CardRecord* card = CardAt(hover);
  const uint32_t old_code = std::exchange(hover_code, card ? card->code : 0);
  // During a drag the panel keeps its card, though `hover_code` has already been updated.
  // Otherwise the panel is filled only on a change, and over an empty place it keeps the last
  // card.
  if (is_dragging || hover_code == old_code) return;
  if (hover_code != 0) app.FillCardPanel(hover_code);
  if (old_code != 0) picture_cache.RemovePicture(old_code);
}

void DeckEditor::ResetPointer() {
  pointer_pos = Point();
  hover = {};
  hover_code = 0;
  is_dragging = drag_armed = false;
}

bool DeckEditor::Insert(DeckPart part, const CardRecord& card, int index) {
  const bool inserted = InsertCard(deck_store.current_deck, part, card, index, app.side_editing);
  // The |= keeps an earlier change marked when this insertion is refused.
  library.deck_changed |= inserted;
  return inserted;
}

// The order of `parts` is the preference. A part that refuses the card's kind or is full is passed
// over, so callers need not look at the kind.
bool DeckEditor::AppendToFirst(PartChoices parts, const CardRecord& card) {
  for (const DeckPart part : parts) {
    if (Insert(part, card)) return true;
  }
  return false;
}

bool DeckEditor::AppendToOtherSide(DeckPart from, const CardRecord& card) {
  return from == kSide ? AppendToFirst({kExtra, kMain}, card) : Insert(kSide, card);
}

// A search result stays where it is.
void DeckEditor::Remove(const DeckSpot& spot) {
  DeckList::Cards* cards = CardsOf(deck_store.current_deck, spot.part);
  if (!cards) return;
  // `spot` must hold a card, as erase does not check the index; callers find the card with CardAt
  // first.
  cards->erase(cards->begin() + spot.index);
  library.deck_changed = true;
  drag_armed = false;  // the card that the left button holds may have gone, or moved up
}

// Remembers both the card and its place, so that StartDrag can tell whether the same card is still
// there.
void DeckEditor::ArmDrag() {
  const CardRecord* card = CardAt(hover);
  if (!card || is_dragging || IsPopupOpen() || IsReadOnly()) return;
  dragged_card = card;
  drag_source = hover;
  drag_armed = true;
}

void DeckEditor::StartDrag() {
  // Another deck may have been loaded since the button went down.
  if (CardAt(drag_source) != dragged_card || IsReadOnly()) return;
  // Only a search result adds a copy; a card from the deck is already counted and merely moves.
  if (drag_source.part == kResults && !CanAddCard(deck_store.current_deck, *dragged_card, *ban_limits)) return;
  is_dragging = true;
  audio_player.TriggerEffect(SFX_CARD_PICKED);
  Remove(drag_source);
}

void DeckEditor::OnLeftRelease() {
  drag_armed = false;
  if (!std::exchange(is_dragging, false)) {
    if (!app.side_editing && ElementAtPointer() == app.info.card_picture_image) ShowPreview(app.shown_card_code);
    return;
  }
  audio_player.TriggerEffect(SFX_CARD_DROPPED);
  // The card left the deck when the drag began, so putting it nowhere is enough. While side
  // decking it falls through instead, the insertion into the results fails and the card goes back.
  if (hover.part == kResults && !app.side_editing) return;  // thrown out of the deck
  // insert_after adds 1 to the index, and over an empty place -1 means the end. If the part
  // refuses the card, it returns to the end of its source, which has the place it left. One from
  // the search results is simply dropped, as it was never in the deck.
  if (!Insert(hover.part, *dragged_card, hover.index + hover.insert_after)) Insert(drag_source.part, *dragged_card);
}

void DeckEditor::OnRightRelease() {
  if (app.side_editing) return SwapHoveredCard();
  if (app.decks.preview_window->isVisible()) return ClosePreview();
  if (IsPopupOpen()) return;
  if (!std::exchange(is_dragging, false)) return TakeOrAddHoveredCard();
  audio_player.TriggerEffect(SFX_CARD_PICKED);
  // A right click during a drag sends the card across: from the side deck to the extra or main
  // deck, from elsewhere to the side deck. If there is no room, it goes back to its source.
  if (!AppendToOtherSide(drag_source.part, *dragged_card)) Insert(drag_source.part, *dragged_card);
}

void DeckEditor::SwapHoveredCard() {
  const CardRecord* card = CardAt(hover);
  if (!card || is_dragging) return;
  audio_player.TriggerEffect(SFX_CARD_DROPPED);
  // Added first and removed only on success, so a full target cannot lose the card. The target is
  // a different part, so the hovered index still fits.
  if (AppendToOtherSide(hover.part, *card)) Remove(hover);
}

void DeckEditor::TakeOrAddHoveredCard() {
  const CardRecord* card = CardAt(hover);
  if (!card || IsReadOnly()) return;
  audio_player.TriggerEffect(SFX_CARD_DROPPED);
  if (hover.part != kResults) return Remove(hover);
  // The extra and main decks each refuse the other's kind, so the card reaches the one it belongs
  // to, and the side deck only when that is full.
  if (CanAddCard(deck_store.current_deck, *card, *ban_limits)) AppendToFirst({kExtra, kMain, kSide}, *card);
}

void DeckEditor::AddCopyOfHoveredCard() {
  const CardRecord* card = CardAt(hover);
  if (!card || app.side_editing || is_dragging || IsPopupOpen() || IsReadOnly()) return;
  if (!CanAddCard(deck_store.current_deck, *card, *ban_limits)) return;
  audio_player.TriggerEffect(SFX_CARD_PICKED);
  // The hovered part comes first, so a copy from the side deck stays there if it can. Over a
  // search result that entry is refused, and the kind decides.
  AppendToFirst({hover.part, kExtra, kMain, kSide}, *card);
}

void DeckEditor::OnWheel(float delta) {
  constexpr float kZoomPerNotch = 0.1f;
  if (ElementAtPointer() == app.decks.preview_image) return RescalePreview(kZoomPerNotch * delta, pointer_pos);
  irr::gui::IGUIScrollBar* bar = app.search.result_scroll;
  // A bar that has the focus follows the wheel by itself.
  if (!bar->isVisible() || app.gui_environment->hasFocus(bar) || !IsOverBareScreen()) return;
  // Moves one result per event, whatever the size of `delta`; turning the wheel down raises the
  // position.
  bar->setPos(bar->getPos() + (delta < 0 ? 1 : -1));
}

}  // namespace vantor
