// Small steps that several parts of the duel screen's input take.
#include "client/field/input/handlers.h"
#include "client/net/pending_reply.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

// Attached cards have no case of their own: anything that is not one of the four piles is titled
// as materials, which fits the lists that ListPlace gives.
uint32_t ListName(uint32_t location) {
  switch (location) {
    case ZONE_DECK: return kTextDeck;
    case ZONE_GRAVE: return kTextGraveyard;
    case ZONE_REMOVED: return kTextBanished;
    case ZONE_EXTRA: return kTextExtraDeck;
    default: return kTextMaterials;
  }
}

}  // namespace

// With 0 for no open prompt, a handler can check in one comparison both that a prompt is open and
// that it is of the right type. OnPositionButton uses it that way to ignore a late click.
uint8_t OpenPromptType() { return IsPromptOpen() ? static_cast<uint8_t>(client_app->screen_info.message_type) : 0; }

bool IsCommandPrompt(uint8_t type) {
  return type == DMSG_PROMPT_MAIN || type == DMSG_PROMPT_BATTLE || type == DMSG_PROMPT_CHAIN;
}

void PlayClick() { audio_player.TriggerEffect(SFX_CLICK); }

// Guards the keyboard shortcuts. The focus is null when no element has it.
bool EditBoxHasFocus() {
  const irr::gui::IGUIElement* focus = client_app->gui_environment->getFocus();
  return focus && focus->getType() == irr::gui::EGUIET_EDIT_BOX;
}

// Accepts null, which counts as not shown. The mouse position is in screen coordinates, so it is
// compared with the absolute rectangle and not with the one relative to the parent.
bool IsShownUnder(const irr::gui::IGUIElement* element, const MouseInput& mouse) {
  return element && element->isVisible() && element->getAbsolutePosition().isPointInside({mouse.X, mouse.Y});
}

// The pile viewer or the concede window may have been popped up over a prompt's window, and closed again.
std::array<const irr::gui::IGUIElement*, 4> WindowsOverField(const FieldView& field) {
  const ClientApp& app = *client_app;
  return {field.modal_window, app.prompts.card_pick_window, app.prompts.choice_window, app.dialogs.query_window};
}

// The reply must already be set, as this only gets it on its way. A visible window is closed first
// and the reply is left to that closing; otherwise it goes out directly.
void SendAnswer(FieldView& field, irr::gui::IGUIElement* window) {
  field.SetCancelFinishButton(CancelFinish::kHidden);
  if (window && window->isVisible()) {
    client_app->HideWithFade(window, true);
  } else {
    SendPendingReply();
  }
}

// Storing the number comes first, because the other overload sends whatever reply is pending.
void SendAnswer(FieldView& field, int32_t answer, irr::gui::IGUIElement* window) {
  SetPendingReplyInt(answer);
  SendAnswer(field, window);
}

void SendPickedCards(FieldView& field, irr::gui::IGUIElement* window) {
  field.AnswerPickedCards();
  SendAnswer(field, window);
}

// A pile is listed from the top: cards stored as A, B, C come back as C, B, A. Materials keep
// their stored order. An empty zone, or a location that is neither a pile nor a monster zone,
// gives an empty list.
CardViewList ListPlace(const FieldModel& field, int side, uint32_t location, int sequence) {
  if (location & kPileLocations) {
    const CardViewList& pile = *field.Container(side, location);
    return {pile.rbegin(), pile.rend()};
  }
  const CardView* host = location == ZONE_MONSTER ? field.FindCard(side, location, sequence) : nullptr;
  return host ? host->attached_cards : CardViewList();
}

std::wstring ListTitle(uint32_t location, const CardViewList& cards) {
  return FormatWide(L"%ls(%d)", card_database.SystemString(ListName(location)), cards.size());
}

// A code of 0 means that the card is not known to this player, so the panel shows a card back
// instead.
void ShowInCardPanel(const CardView& card) {
  if (card.code != 0) {
    client_app->FillCardPanel(card.code);
  } else {
    client_app->BlankCardPanel(card.BackSide());
  }
}

void FieldView::SetCancelFinishButton(CancelFinish mode) {
  irr::gui::IGUIButton* button = client_app->controls.cancel_or_finish_button;
  // The setting and a running replay both overrule the mode, so callers can ask for the button
  // without checking either.
  const bool wanted = !client_app->config.hide_hint_button && !client_app->screen_info.replay_playing;
  button->setVisible(wanted && mode != CancelFinish::kHidden);
  button->setText(card_database.SystemString(mode == CancelFinish::kFinish ? kTextFinishPick : kTextCancelPick));
}

}  // namespace vantor
