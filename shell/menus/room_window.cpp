// Waiting in a room: seats, the choice of a deck, and leaving.
#include <algorithm>
#include <array>
#include <cstdint>

#include "client/net/server_link.h"
#include "client/net/start_window.h"
#include "content/card_database.h"
#include "content/deck_store.h"
#include "host/protocol.h"
#include "shell/client_app.h"
#include "shell/menus/list_boxes.h"
#include "shell/menus/menu_actions.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

void EnableDeckChoice(const LobbyWindows& lobby, bool enabled) {
  SetEnabled({lobby.room_category_combo, lobby.room_deck_combo}, enabled);
}

// Sends deck_store.current_deck and not the selection itself, so the selected deck must have been
// loaded there first, as DeclareReady does.
void SendSelectedDeck(ClientApp& app, const DeckSelection& selection) {
  RememberDeck(selection, app.config);
  SubmitDeck(deck_store.current_deck);
}

}  // namespace

// The main and extra decks are counted together, and the codes follow in the order main, extra,
// side. With 40, 15 and 15 cards the counts are 55 and 15, followed by 70 codes.
void SubmitDeck(const DeckList& deck) {
  SubmitDeckMsg message = {.main_count = static_cast<uint32_t>(deck.main_deck.size() + deck.extra_deck.size()),
                           .side_count = static_cast<uint32_t>(deck.side_deck.size())};
  for (const DeckList::Cards* part : {&deck.main_deck, &deck.extra_deck, &deck.side_deck}) {
    for (const CardRecord* card : *part) message.codes.push_back(card->code);
  }
  SendToServer(UP_SUBMIT_DECK, RecordBytes(message));
}

void TakeDuelSeat(ClientApp& app) {
  EnableDeckChoice(app.lobby, true);
  SendToServer(UP_TO_DUEL_SEAT);
}

void KickSeat(const ClientApp& app, const irr::gui::IGUIElement& button) {
  const auto& buttons = app.lobby.room_kick_buttons;
  // The seat is the position of the button in the array, so the button must be one of the kick
  // buttons: any other would give the index just past the last seat.
  const auto seat = static_cast<uint8_t>(std::ranges::find(buttons, &button) - buttons.begin());
  SendToServer(UP_KICK_SEAT, std::array{seat});
}

// The deck goes to the server before the ready message. The deck lists are locked only after both,
// so a deck that cannot be loaded leaves the choice open.
bool DeclareReady(ClientApp& app) {
  const DeckSelection selection = SelectedDeck(app.lobby.room_category_combo, app.lobby.room_deck_combo);
  if (!DeckStore::LoadSelectedDeck(deck_store.current_deck, selection, app.config)) {
    app.ShowErrorBox(card_database.SystemString(kTextInvalidDeck));
    return false;
  }
  SendSelectedDeck(app, selection);
  SendToServer(UP_READY_ON);
  EnableDeckChoice(app.lobby, false);
  return true;
}

void WithdrawReady(ClientApp& app) {
  SendToServer(UP_READY_OFF);
  EnableDeckChoice(app.lobby, true);
}

void OnReadyMark(ClientApp& app, irr::gui::IGUICheckBox& mark) {
  if (!mark.isEnabled()) return;
  app.gui_environment->setFocus(app.lobby.room_window);
  // The box has already toggled when its event arrives, so this is the state the player wants. If
  // the deck cannot be loaded, DeclareReady returns false and the mark is taken off again.
  if (mark.isChecked()) {
    mark.setChecked(DeclareReady(app));
  } else {
    WithdrawReady(app);
  }
}

// Also serves TendBots, when the bot for an open room cannot be started.
void LeaveRoom(ClientApp& app) {
  ServerLink::Close(/*exiting=*/false);
  EnableConnectButtons();
  app.HideWithFade(app.lobby.room_window);
  ShowStartWindow();
  app.controls.chat_window->setVisible(false);
  app.ExitIfDone();
}

}  // namespace vantor
