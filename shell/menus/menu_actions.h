// What the menus' buttons and lists do, window by window. Everything here runs on the main thread under `gui_mutex`.
#pragma once

#include <irrlicht.h>

#include "content/deck_list.h"

namespace vantor {

class ClientApp;

// lan_windows.cpp
void ShowFoundRoom(ClientApp& app);
void JoinRoom(ClientApp& app);
void HostRoom(ClientApp& app);
// Starts the room server and connects to it as its host. A failure has been shown to the player.
bool OpenOwnRoom(ClientApp& app);

// room_window.cpp
void SubmitDeck(const DeckList& deck);
void TakeDuelSeat(ClientApp& app);
void KickSeat(const ClientApp& app, const irr::gui::IGUIElement& button);
bool DeclareReady(ClientApp& app);  // false when the chosen deck cannot be loaded
void WithdrawReady(ClientApp& app);
void OnReadyMark(ClientApp& app, irr::gui::IGUICheckBox& mark);
void LeaveRoom(ClientApp& app);

// replay_window.cpp
void ResetReplayWindow(ClientApp& app);
void DescribeReplay(ClientApp& app);
void WatchReplay(ClientApp& app);
void DeleteReplay(ClientApp& app, int index);
void RenameReplay(ClientApp& app, int index);
void ExportDecks(ClientApp& app);

// single_window.cpp
void DescribePuzzle(ClientApp& app);
void StartPuzzle(ClientApp& app);
void DescribeBot(ClientApp& app);

}  // namespace vantor
