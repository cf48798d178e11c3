// Answering the prompts that choose cards, take counters from them or put them in order, on the field or in the picker.
#include <algorithm>
#include <utility>

#include "client/field/input/handlers.h"
#include "client/net/pending_reply.h"
#include "common/byte_writer.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

irr::gui::IGUIWindow* PickerWindow() { return client_app->prompts.card_pick_window; }

int PickedCount(const FieldView& field) { return static_cast<int>(field.picked_cards.size()); }

// The pointer is erased in either case before it may be added, so a card stands in `picked_cards`
// at most once, and one that is picked again goes to the end. That order matters:
// AnswerPickedCards writes the cards in it.
void TogglePicked(FieldView& field, CardView& card) {
  card.picked = !card.picked;
  std::erase(field.picked_cards, &card);
  if (card.picked) field.picked_cards.push_back(&card);
}

// The choice goes on: offers to finish it when it is `enough`, or to cancel it while it has not begun.
void ContinuePick(FieldView& field, bool enough) {
  field.ready_to_confirm = enough;
  const bool cancelable = field.pick_cancelable && field.picked_cards.empty();
  field.SetCancelFinishButton(enough       ? CancelFinish::kFinish
                              : cancelable ? CancelFinish::kCancel
                                           : CancelFinish::kHidden);
}

// The answer goes out without a confirming click once `pick_max` is reached, or once the minimum
// is met and no card on the field is left to pick. With a minimum of 1, a maximum of 3 and two
// pickable cards on the field, the first click offers to finish and the second sends.
void PickByCount(FieldView& field, CardView& card, bool in_window) {
  TogglePicked(field, card);
  // The captions take their colour from `picked`, so the slots have to be filled after the toggle.
  if (in_window) RefillPicker(field);
  const bool enough = PickedCount(field) >= field.pick_min;
  const bool none_left = !in_window && field.picked_cards.size() == field.pickable_cards.size();
  if (PickedCount(field) >= field.pick_max || (enough && none_left)) return SendPickedCards(field, PickerWindow());
  if (in_window) client_app->prompts.pick_ok_button->setVisible(enough);
  ContinuePick(field, enough);
}

// Enough tributes alone do not send the answer: while `addable_cards` still holds some, the player
// may go on or finish by the button.
void PickTribute(FieldView& field, CardView& card) {
  TogglePicked(field, card);
  const bool enough = field.RefreshTributePick();
  if (enough && field.addable_cards.empty()) return SendPickedCards(field, PickerWindow());
  ContinuePick(field, enough);
}

// Only the mark changes here. ReviewSumPick then decides whether to send, to ask or to build the
// picker again, and needs `in_window` for that.
void PickForSum(FieldView& field, CardView& card, bool in_window) {
  // The card leaves the picker's list, so its button will not report the pointer leaving it.
  if (in_window) field.MarkRelations(card, false);
  TogglePicked(field, card);
  field.ReviewSumPick(in_window);
}

// Each click is an answer, whether it selects the card or takes it back.
void PickOrUnpick(FieldView& field, CardView& card, bool in_window) {
  // Unlike TogglePicked, this lists the card even when its mark has just been cleared, because the
  // reply must name the clicked card in both cases.
  card.picked = !card.picked;
  field.picked_cards.push_back(&card);
  if (in_window) RefillPicker(field);
  SendPickedCards(field, PickerWindow());
}

// In this prompt `pick_value` holds the counters a card had in its high half and those it still has in its low half.
uint32_t CountersLeftOn(const CardView& card) { return card.pick_value & 0xffff; }
// A `pick_value` of 0x00030001 means that there were 3 counters and 1 is left, so 2 were taken.
uint32_t CountersTakenFrom(const CardView& card) { return (card.pick_value >> 16) - CountersLeftOn(card); }

void TakeCounter(FieldView& field, CardView& card) {
  if (CountersLeftOn(card) == 0) return;
  // Taking one from the whole value changes just the low half, because zero was ruled out above.
  // From 0x00030000 it would borrow from the high half and give 0x0002ffff.
  --card.pick_value;
  // A card without counters stops being pickable, so PickFieldCard turns away further clicks on
  // it.
  card.pickable = CountersLeftOn(card) > 0;
  irr::gui::IGUIStaticText* hint = client_app->controls.field_hint_text;
  if (--field.counters_left > 0) {
    const wchar_t* name = card_database.CounterName(static_cast<uint32_t>(field.counter_type));
    hint->setText(FormatWide(card_database.SystemString(kTextRemoveCounters), field.counters_left, name).c_str());
    return;
  }
  ByteBuffer reply;
  // The reply holds one 16-bit number for each listed card, zero for an untouched one, and no card
  // indices. Position alone ties a number to its card, so `pickable_cards` must keep its order
  // while the prompt is open.
  for (const CardView* listed : field.pickable_cards) ByteWriter(reply).U16(CountersTakenFrom(*listed));
  hint->setVisible(false);
  SetPendingReplyBytes(reply);
  SendAnswer(field);
}

// Gives the card the next number, or takes its number back. `pick_min` counts the numbers given.
void NumberCard(FieldView& field, size_t index) {
  // The list of numbers is emptied when the reply is built, so a click that arrives after that
  // ends here.
  if (index >= field.sort_numbers.size()) return;
  // With numbers 2, 1, 3, 0 and a click on the first card, 2 is returned, `pick_min` falls from 3
  // to 2 and the list becomes 0, 1, 2, 0.
  if (const int returned = std::exchange(field.sort_numbers[index], 0); returned != 0) {
    --field.pick_min;
    // Closing the gap keeps the numbers in use at 1 to `pick_min`. Otherwise the next number given
    // could be one that another card already has.
    for (int& number : field.sort_numbers) number -= number > returned ? 1 : 0;
  } else {
    field.sort_numbers[index] = ++field.pick_min;
  }
  // This comes before the list is emptied below, so the last number given still shows in the
  // window.
  RefillPicker(field);
  if (field.pick_min < field.pick_max) return;

  ByteBuffer reply;
  // Numbers count from 1 on the screen and from 0 in the reply: 2, 1, 3 is sent as 1, 0, 2, in the
  // order of the listed cards.
  for (const int number : std::exchange(field.sort_numbers, {})) reply.push_back(static_cast<uint8_t>(number - 1));
  SetPendingReplyBytes(reply);
  SendAnswer(field, PickerWindow());
}

}  // namespace

// Builds one byte for the count and one for each card's `pick_index`, in the order of picking:
// cards 4 and then 1 give 2, 4, 1. The reply is only made ready here; sending it is a separate
// step.
void FieldView::AnswerPickedCards() {
  // One byte of the capacity is kept for the count itself. The count written is the capped one, so
  // it agrees with the number of bytes that follow.
  const size_t count = std::min(picked_cards.size(), PendingReply::kCapacity - 1);
  ByteBuffer reply = {static_cast<uint8_t>(count)};
  for (const CardView* card : std::span(picked_cards).first(count)) {
    reply.push_back(static_cast<uint8_t>(card->pick_index));
  }
  SetPendingReplyBytes(reply);
}

// Gives true only when the answer was sent and the picker was not on the screen, so that no fade
// has to be waited for.
bool FieldView::ReviewSumPick(bool in_window) {
  ready_to_confirm = EvaluateSumPick();
  if (ready_to_confirm && addable_cards.empty()) {
    // Must be read before the call below, which is handed the window to close.
    const bool waits_for_fade = PickerWindow()->isVisible();
    SendPickedCards(*this, PickerWindow());
    return !waits_for_fade;
  }
  // The window goes without a fade because it may be opened again a few lines further on with the
  // remaining cards.
  if (in_window) HidePickerAtOnce(*this);
  if (ready_to_confirm) {
    client_app->ShowQuery(FormatWide(L"%ls\n%ls", card_database.SystemString(kTextChoiceIsEnough),
                                     card_database.SystemString(kTextAskChooseMore)));
  } else if (in_window) {
    OpenCardPicker(false);
  }
  SetCancelFinishButton(ready_to_confirm ? CancelFinish::kFinish : CancelFinish::kHidden);
  return false;
}

void PickFieldCard(FieldView& field, CardView& card) {
  if (!card.pickable) return;
  switch (OpenPromptType()) {
    case DMSG_PROMPT_CARDS: return PickByCount(field, card, false);
    case DMSG_PROMPT_TRIBUTE: return PickTribute(field, card);
    case DMSG_PROMPT_COUNTERS: return TakeCounter(field, card);
    // The way the prompt is shown counts here, not the place of the click: if its cards are in the
    // picker, the picker must be rebuilt even after a click on the field.
    case DMSG_PROMPT_SUM: return PickForSum(field, card, field.pick_in_window);
    case DMSG_PROMPT_PICK_UNPICK: return PickOrUnpick(field, card, false);
    default: return;
  }
}

void OnPickerCard(FieldView& field, int id) {
  CardView* card = CardOnButton(field, id);
  if (!card || client_app->screen_info.replay_playing) return;
  const uint8_t type = OpenPromptType();
  // With a command prompt open, the listed cards stand for commands, so this test comes before the
  // prompts that pick cards.
  if (IsCommandPrompt(type)) return PickCommandCard(field, *card);
  switch (type) {
    case DMSG_PROMPT_CARDS: return PickByCount(field, *card, true);
    case DMSG_PROMPT_SUM: return PickForSum(field, *card, true);
    case DMSG_PROMPT_PICK_UNPICK: return PickOrUnpick(field, *card, true);
    // Passes the position and not the card, because `sort_numbers` runs parallel to the picker's
    // list.
    case DMSG_PROMPT_ORDER: return NumberCard(field, ListIndexOnButton(field, id));
    default: return;
  }
}

void OnPickerOk(FieldView& field, int) {
  const uint8_t type = OpenPromptType();
  if (type == DMSG_PROMPT_CARDS || type == DMSG_PROMPT_SUM) {
    if (field.ready_to_confirm) SendPickedCards(field, PickerWindow());
    return;
  }
  // Each click on a card was already an answer in this prompt, so OK has no picks to send and ends
  // the selection instead.
  if (type == DMSG_PROMPT_PICK_UNPICK) return SendAnswer(field, kReplyCancel, PickerWindow());

  client_app->HideWithFade(PickerWindow());
  // Closing the window does not decline the chain. The cancel button does that, and a forced chain
  // is not given one.
  if (type == DMSG_PROMPT_CHAIN && !field.chain_forced) field.SetCancelFinishButton(CancelFinish::kCancel);
  const DuelScreenInfo& screen = client_app->screen_info;
  // Revealed cards ask for no reply, so the flag is set directly to report that the player is done
  // with them. A replay leaves it alone.
  if (screen.message_type == DMSG_REVEAL_CARDS && !screen.replay_playing) client_app->user_reply_flag.Set();
}

}  // namespace vantor
