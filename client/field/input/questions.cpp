// The query window's two answers, and what backing out (a right click, or the cancel/finish button) means in each
// prompt.
#include <utility>

#include "client/field/input/handlers.h"
#include "client/net/pending_reply.h"
#include "core/constants/messages.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

irr::gui::IGUIWindow* QueryWindow() { return client_app->dialogs.query_window; }

void AnswerYesNo(FieldView& field, bool yes) {
  // The card asked about is highlighted only as long as the question stands, so the mark and the
  // pointer are dropped together before the answer goes.
  if (CardView* card = std::exchange(field.prompt_card, nullptr)) card->highlighted = false;
  SendAnswer(field, yes ? 1 : 0, QueryWindow());
}

// The question is whether to choose further cards although the choice could end here.
void AnswerChooseMore(FieldView& field, bool yes) {
  // A no ends the choice with the cards picked so far. A yes sends nothing: the prompt stays open,
  // and the picker comes back if the choice was made there; otherwise picking goes on at the
  // field.
  if (!yes) return SendPickedCards(field, QueryWindow());
  client_app->HideWithFade(QueryWindow());
  if (field.pick_in_window) field.OpenCardPicker(true);
}

// The question is whether to activate something. After a yes, backing out asks it again.
void AnswerChainQuestion(FieldView& field, bool yes) {
  if (!yes) return SendAnswer(field, kReplyCancel, QueryWindow());
  client_app->HideWithFade(QueryWindow());
  // A chain that must be answered gets no cancel button, in line with BackOutOfChain, which
  // refuses to leave it.
  if (!field.chain_forced) field.SetCancelFinishButton(CancelFinish::kCancel);
}

// Sends no answer, so a main-phase or battle prompt remains open and other commands can still be
// chosen.
void CloseCommandWindows(FieldView& field) {
  client_app->HideWithFade(client_app->prompts.card_pick_window);
  client_app->HideWithFade(client_app->prompts.choice_window);
  field.SetCancelFinishButton(CancelFinish::kHidden);
}

// Goes back one step at a time. An open picker is only closed; the next call finds it gone and
// asks the question again; a call while the question is shown declines the chain.
void BackOutOfChain(FieldView& field) {
  const PromptWindows& gui = client_app->prompts;
  if (field.chain_forced) return;
  if (gui.card_pick_window->isVisible()) return client_app->HideWithFade(gui.card_pick_window);
  if (QueryWindow()->isVisible()) {
    SendAnswer(field, kReplyCancel, QueryWindow());
  } else {
    client_app->PopupWithFade(QueryWindow());
  }
  // Also reached after the question is brought back, so that no option window or cancel button
  // from the abandoned choice stays beside it.
  CloseCommandWindows(field);
}

void CancelPick(FieldView& field) { SendAnswer(field, kReplyCancel, client_app->prompts.card_pick_window); }

// With nothing picked, a cancelable prompt is canceled. Otherwise the picked cards are sent,
// either because the question about further cards is showing or because the choice is complete
// enough to confirm. If neither holds, nothing happens and picking goes on.
void CancelOrFinishPick(FieldView& field) {
  if (field.picked_cards.empty() && field.pick_cancelable) return CancelPick(field);
  if (QueryWindow()->isVisible()) return SendPickedCards(field, QueryWindow());
  if (field.ready_to_confirm) SendPickedCards(field, client_app->prompts.card_pick_window);
}

// The cards stay in the order in which they were listed.
void SkipOrdering(FieldView& field) {
  if (!client_app->prompts.card_pick_window->isVisible()) return;
  // Numbers already given to some cards are dropped, since the cancel reply replaces the whole
  // order.
  field.sort_numbers.clear();
  CancelPick(field);
}

}  // namespace

void OnQueryButton(FieldView& field, int id) {
  PlayClick();
  const bool yes = id == GID_QUERY_YES;
  switch (OpenPromptType()) {
    case DMSG_PROMPT_EFFECT_YESNO:
    case DMSG_PROMPT_YESNO: return AnswerYesNo(field, yes);
    case DMSG_PROMPT_CARDS:
    case DMSG_PROMPT_TRIBUTE:
    case DMSG_PROMPT_SUM: return AnswerChooseMore(field, yes);
    case DMSG_PROMPT_CHAIN: return AnswerChainQuestion(field, yes);
    // No prompt here takes a yes or no, so the window is just put away.
    default: return client_app->HideWithFade(QueryWindow());
  }
}

void FieldView::DismissOrFinishPick() {
  // Comes before the prompt types: while waiting there is nothing to answer, only windows to
  // close.
  if (client_app->screen_info.message_type == DMSG_WAITING) return CloseCommandWindows(*this);
  switch (OpenPromptType()) {
    case DMSG_PROMPT_MAIN:
    case DMSG_PROMPT_BATTLE: return CloseCommandWindows(*this);
    case DMSG_PROMPT_CHAIN: return BackOutOfChain(*this);
    // Backing out of a yes or no question counts as a no.
    case DMSG_PROMPT_EFFECT_YESNO:
    case DMSG_PROMPT_YESNO: return AnswerYesNo(*this, false);
    case DMSG_PROMPT_CARDS:
    case DMSG_PROMPT_TRIBUTE: return CancelOrFinishPick(*this);
    case DMSG_PROMPT_ZONE:
    case DMSG_PROMPT_ZONE_DISABLE: return CancelZonePick(*this);
    case DMSG_PROMPT_ORDER: return SkipOrdering(*this);
    case DMSG_PROMPT_SUM:
      // This prompt can't be canceled by backing out. Only when the question about further cards
      // is shown does it end, with the cards picked so far.
      if (QueryWindow()->isVisible()) SendPickedCards(*this, QueryWindow());
      return;
    case DMSG_PROMPT_PICK_UNPICK:
      // Backing out here only cancels, and does nothing where the prompt does not allow that.
      if (pick_cancelable) CancelPick(*this);
      return;
    default: return;
  }
}

}  // namespace vantor
