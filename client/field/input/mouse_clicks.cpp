// Clicks on the field itself.
#include <algorithm>

#include "client/field/input/handlers.h"
#include "core/constants/messages.h"
#include "host/protocol.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

bool IsOverPhaseButton(const MouseInput& mouse) {
  const DuelControls& gui = client_app->controls;
  return IsShownUnder(gui.phase_battle_button, mouse) || IsShownUnder(gui.phase_main2_button, mouse);
}

// A visible window blocks clicks on the whole field, wherever the pointer is. Hovering is laxer:
// OnPointerMoved minds only a window right under the pointer.
bool IsFieldCovered(const FieldView& field) {
  return std::ranges::any_of(WindowsOverField(field), [](const auto* window) { return window && window->isVisible(); });
}

// Someone who only looks on gets a place's cards without a menu.
void BrowseHoveredPlace(FieldView& field) {
  // The deck can be browsed in a replay, but not while watching a running duel.
  if (field.hover_location == ZONE_DECK && !client_app->screen_info.replay_playing) return;
  field.pickable_cards = ListPlace(field, field.hover_controller, field.hover_location, field.hover_sequence);
  if (field.pickable_cards.empty()) return;
  client_app->prompts.card_pick_window->setText(ListTitle(field.hover_location, field.pickable_cards).c_str());
  field.OpenCardPicker(true);
}

void ActOnHoveredPlace(FieldView& field, Point point) {
  // The hover place changes with the next pointer move, so the clicked one is kept apart from it
  // for the menu that may open now.
  field.click_controller = field.hover_controller;
  field.click_location = field.hover_location;
  field.click_sequence = field.hover_sequence;
  const uint8_t type = OpenPromptType();
  // Tested before the prompt type: while the duel waits, the click offers only the place's list,
  // whatever else would apply.
  if (client_app->screen_info.message_type == DMSG_WAITING) {
    OpenPlaceListCommand(field, point.X, point.Y);
  } else if (IsCommandPrompt(type)) {
    OpenPlaceCommands(field, point.X, point.Y);
  } else if (type == DMSG_PROMPT_ZONE || type == DMSG_PROMPT_ZONE_DISABLE) {
    PickClickedZone(field);
  } else if (field.clicked_card) {
    // Reached by the prompts that have no menu or zone pick. It needs a card from the hand or the
    // field, as clicked_card is null for other places.
    PickFieldCard(field, *field.clicked_card);
  }
}

}  // namespace

void OnLeftRelease(FieldView& field, const MouseInput& mouse) {
  const DuelScreenInfo& screen = client_app->screen_info;
  if (!screen.duel_running) return;
  // Cleared ahead of the returns below, so that a click beside the field or on a window leaves no
  // old place behind.
  field.hover_location = 0;
  const Point point = client_app->UnscalePoint(mouse.X, mouse.Y);
  if (point.X < kFieldLeftEdge) return;
  // Comes before the checks for buttons and windows, so the chain mode hears of the release even
  // when the field ignores it.
  OnChainModeMouse(field, mouse);
  // A release on the menu itself must leave it open, or its buttons would vanish under the click.
  if (!IsShownUnder(client_app->controls.command_menu_window, mouse)) field.CloseCommandMenus();
  if (IsOverPhaseButton(mouse) || IsFieldCovered(field)) return;

  // Zones are found in base layout coordinates, while the window checks above take the unscaled
  // mouse position.
  field.PickZoneAt(point.X, point.Y);
  const bool on_card = (field.hover_location & (ZONE_HAND | ZONE_ONFIELD)) != 0;
  field.clicked_card =
      on_card ? field.FindCard(field.hover_controller, field.hover_location, field.hover_sequence) : nullptr;
  if (screen.replay_playing || screen.self_slot == SEAT_WATCHER) {
    BrowseHoveredPlace(field);
  } else {
    ActOnHoveredPlace(field, point);
  }
}

void OnRightRelease(FieldView& field, const MouseInput& mouse) {
  // With the left button still held, the right release does nothing, not even to the chain mode.
  if (client_app->screen_info.replay_playing || mouse.isLeftPressed()) return;
  OnChainModeMouse(field, mouse);
  client_app->HideWithFade(client_app->prompts.concede_window);
  field.CloseCommandMenus();
  // Backing out may send an answer, so it waits until no window is fading.
  if (client_app->window_fades.empty()) field.DismissOrFinishPick();
}

}  // namespace vantor
