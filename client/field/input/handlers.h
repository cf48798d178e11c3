// The parts of the duel screen's input, by prompt and by screen area, and the steps they share. FieldView::OnEvent
// routes each event to one of them.
#pragma once

#include <irrlicht.h>

#include <array>
#include <cstdint>
#include <string>

#include "client/field/field_view.h"

namespace vantor {

using MouseInput = irr::SEvent::SMouseInput;
using KeyInput = irr::SEvent::SKeyInput;

// In the base layout the information panel lies left of this, and the field right of it.
inline constexpr int kFieldLeftEdge = 300;

// Values of the setting `control_mode`.
inline constexpr int kKeyboardControl = 0;
inline constexpr int kMouseControl = 1;

// shared_steps.cpp

// The DMSG_ type of the prompt that awaits an answer, or 0. Whatever acts on a prompt asks this first.
uint8_t OpenPromptType();
bool IsCommandPrompt(uint8_t type);
void PlayClick();
bool EditBoxHasFocus();
bool IsShownUnder(const irr::gui::IGUIElement* element, const MouseInput& mouse);
// The windows that keep the mouse from the field while they are shown. The first may be null.
std::array<const irr::gui::IGUIElement*, 4> WindowsOverField(const FieldView& field);
// Send the answer that has been set: at once, or when `window`, if it is shown, has faded away.
void SendAnswer(FieldView& field, irr::gui::IGUIElement* window = nullptr);
void SendAnswer(FieldView& field, int32_t answer, irr::gui::IGUIElement* window = nullptr);
void SendPickedCards(FieldView& field, irr::gui::IGUIElement* window);
// A pile from the top down, or the materials of a monster. Any other place lists nothing.
CardViewList ListPlace(const FieldModel& field, int side, uint32_t location, int sequence);
std::wstring ListTitle(uint32_t location, const CardViewList& cards);
// Shows the card in the information panel; a hidden card shows its back.
void ShowInCardPanel(const CardView& card);

// card_windows.cpp

// The card on one of the picker's or the viewer's buttons; null when the list has none there.
CardView* CardOnButton(const FieldView& field, int id);
size_t ListIndexOnButton(const FieldView& field, int id);
void RefillPicker(FieldView& field);
// Without a fade, for when another window takes its place.
void HidePickerAtOnce(FieldView& field);
void OnCardWindowScrolled(FieldView& field, int id);
void OnCardButtonEntered(FieldView& field, int id);
void OnCardButtonLeft(FieldView& field, int id);

// mouse_clicks.cpp, mouse_hover.cpp

void OnLeftRelease(FieldView& field, const MouseInput& mouse);
void OnRightRelease(FieldView& field, const MouseInput& mouse);
void OnPointerMoved(FieldView& field, const MouseInput& mouse);
// Each frame: a card's tip shows the card as it is now, and goes when the card leaves or something covers it; a
// button's goes with the button.
void RefreshCardTip(FieldView& field);

// commands.cpp: the main-phase, battle and chain prompts

// For the click place, at a point of the base layout.
void OpenPlaceCommands(FieldView& field, int x, int y);
void OpenPlaceListCommand(FieldView& field, int x, int y);
void OnCommandButton(FieldView& field, int id);
void OnViewListButton(FieldView& field, int id);
void OnPhaseButton(FieldView& field, int id);
void PickCommandCard(FieldView& field, CardView& card);
int32_t ActivationReply(int index);

// card_picks.cpp: the prompts that choose, count or order cards

void PickFieldCard(FieldView& field, CardView& card);
void OnPickerCard(FieldView& field, int id);
void OnPickerOk(FieldView& field, int id);

// questions.cpp: the query window, and backing out of any prompt

void OnQueryButton(FieldView& field, int id);

// zone_picks.cpp

void PickClickedZone(FieldView& field);
void CancelZonePick(FieldView& field);
void OnPositionButton(FieldView& field, int id);

// option_window.cpp

void OnOptionButton(FieldView& field, int id);
void OnOptionPageButton(FieldView& field, int id);
void OnOptionsScrolled(FieldView& field, int id);

// declarations.cpp

void OnDeclarationBoxChanged(FieldView& field, int id);
void OnDeclaredNameChanged(FieldView& field, int id);
void OnDeclarableCardSelected(FieldView& field, int id);
void OnDeclareCardOk(FieldView& field, int id);
void OnNumberButton(FieldView& field, int id);
void OnDeclareNumberOk(FieldView& field, int id);

// screen_controls.cpp: the buttons that belong to no prompt

void OnPlaybackButton(FieldView& field, int id);
void OnSwapSidesButton(FieldView& field, int id);
void OnSaveNameButton(FieldView& field, int id);
void OnNoticeClose(FieldView& field, int id);
void OnHandSign(FieldView& field, int id);
void OnTurnOrderButton(FieldView& field, int id);
void OnQuitButton(FieldView& field, int id);
void OnConcedeButton(FieldView& field, int id);

// chain_modes.cpp, pile_keys.cpp

void OnChainModeButton(FieldView& field, int id);
void OnChainModeKey(FieldView& field, const KeyInput& key);
// For a press or release of the left or the right button.
void OnChainModeMouse(FieldView& field, const MouseInput& mouse);
void OnPileKey(FieldView& field, const KeyInput& key);

}  // namespace vantor
