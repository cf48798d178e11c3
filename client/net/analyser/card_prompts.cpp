// The prompts that choose cards, take counters from them or put them in order.
#include <algorithm>
#include <array>
#include <vector>

#include "client/net/analyser/duel_message.h"
#include "client/net/pending_reply.h"

namespace vantor {
namespace {

// `pick_value` holds two numbers.
constexpr int kSecondValueShift = 16;

// Turns prompt messages into lists of cards on the field model, with a caption and often a button
// to go with them. A handler reads its whole message and gives up on a failed read before it
// touches the field. BeginPick then clears what the last prompt left, Append fills the lists, and
// AwaitReply ends the setup. The sum prompt ends differently: it calls OpenPrompt itself and lets
// ReviewSumPick settle whether the caller waits.
struct ValuedCard {
  ListedCard listed;
  uint32_t value = 0;
};

struct Bounds {
  int min = 0;
  int max = 0;

  // The braces fix the order of the two reads: the minimum byte comes first, then the maximum,
  // each from 0 to 255.
  static Bounds Read(ByteReader& reader) { return {reader.ReadU8(), reader.ReadU8()}; }
};

// Replaces whatever an earlier prompt offered.
void BeginPick(FieldModel& field, Bounds bounds = {}, bool cancelable = false) {
  // The marks are found through the old lists, so this must come before the lists are emptied;
  // otherwise cards of the last prompt would stay marked.
  field.ResetSelectMarks();
  for (CardViewList* list : {&field.pickable_cards, &field.picked_cards, &field.sum_candidates, &field.addable_cards}) {
    list->clear();
  }
  field.sort_numbers.clear();
  field.pick_min = bounds.min;
  field.pick_max = bounds.max;
  field.pick_cancelable = cancelable;
  // Stays 0 except in the sum prompt, which sets its own count after this call.
  field.forced_pick_count = 0;
  field.pick_in_window = field.ready_to_confirm = false;
}

// A card's index is its place in the list before that is sorted.
CardView& Append(CardViewList& list, const ListedCard& listed, uint32_t value = 0) {
  CardView& card = LearnCode(listed);
  // Taken before the push, so the first card gets 0. When OfferCards runs twice on one list, the
  // count goes on: after three unpicked cards, the first picked one gets 3.
  card.pick_index = static_cast<int>(list.size());
  card.pick_value = value;
  list.push_back(&card);
  return card;
}

void OfferCards(FieldModel& field, const std::vector<ListedCard>& cards, bool picked) {
  for (const ListedCard& listed : cards) {
    CardView& card = Append(field.pickable_cards, listed);
    card.pickable = true;
    card.picked = picked;
  }
}

// Cards in piles or under monsters cannot be clicked, and those of a crowded hand are hard to tell apart.
bool NeedsPicker(const FieldModel& field) {
  constexpr int kCrowdedHand = 10;
  std::array<int, 2> in_hand{};
  return std::ranges::any_of(field.pickable_cards, [&](const CardView* card) {
    // A card outside the hand needs the window unless it is on the field.
    if (card->location != ZONE_HAND) return !(card->location & ZONE_ONFIELD);
    // The window is needed from the second offered card of one hand on, and only if that hand
    // holds ten or more. One offered card out of twelve can still be clicked.
    return ++in_hand[card->controller] > 1 && field.CardCount(card->controller, ZONE_HAND) >= kCrowdedHand;
  });
}

std::wstring CaptionWithBounds(DuelMessage& m, uint32_t fallback_text) {
  // Gives the caption followed by, say, (1-3). The bounds come from the field, so BeginPick must
  // have run.
  return FormatWide(L"%ls(%d-%d)", m.TakeCaption(fallback_text), m.field.pick_min, m.field.pick_max);
}

void ShowCaption(DuelMessage& m, const std::wstring& caption, bool in_picker) {
  if (!in_picker) return m.ShowFieldHint(caption);
  m.app.prompts.card_pick_window->setText(caption.c_str());
}

void PresentCards(DuelMessage& m, bool show_ok, CancelFinish button) {
  const bool in_picker = NeedsPicker(m.field);
  // Sorting moves the pointers but leaves pick_index as the place in the message. Cards already
  // picked go to the end.
  m.field.SortCardPointers(m.field.pickable_cards);
  ShowCaption(m, CaptionWithBounds(m, kTextChoose), in_picker);
  if (in_picker) m.field.OpenCardPicker(show_ok);
  m.field.SetCancelFinishButton(button);
  m.AwaitReply();
}

void OnCardsPrompt(DuelMessage& m) {
  m.SkipPlayer();
  const bool cancelable = m.ReadU8();
  const Bounds bounds = Bounds::Read(m);
  const auto cards = m.ReadList(&DuelMessage::ReadLocatedCard);
  if (!m.ok()) return;

  const bool may_be_empty = bounds.min == 0;
  BeginPick(m.field, bounds, cancelable);
  OfferCards(m.field, cards, false);
  m.field.ready_to_confirm = may_be_empty;
  // Cancel takes precedence over finish here. With a minimum of 0 and a cancelable prompt, the
  // button cancels while the picker is still asked to show its OK.
  PresentCards(m, may_be_empty,
               cancelable     ? CancelFinish::kCancel
               : may_be_empty ? CancelFinish::kFinish
                              : CancelFinish::kHidden);
}

void OnPickUnpickPrompt(DuelMessage& m) {
  m.SkipPlayer();
  const bool may_finish = m.ReadU8();
  const bool may_cancel = m.ReadU8();
  const Bounds bounds = Bounds::Read(m);
  const auto unpicked = m.ReadList(&DuelMessage::ReadLocatedCard);
  const auto picked = m.ReadList(&DuelMessage::ReadLocatedCard);
  if (!m.ok()) return;

  BeginPick(m.field, bounds, may_finish || may_cancel);
  // Unpicked cards go in first, as in the message, so that the indexes run on through both lists.
  OfferCards(m.field, unpicked, false);
  OfferCards(m.field, picked, true);
  m.field.ready_to_confirm = may_finish;
  AnalyserMemory& memory = m.memory;
  // A prompt that brings no caption of its own, marked by 0, reuses the last one given to a prompt
  // of this type. This must be done before PresentCards builds the caption.
  if (memory.choice_caption != 0) memory.pick_unpick_caption = memory.choice_caption;
  memory.choice_caption = memory.pick_unpick_caption;
  // Finish takes precedence over cancel, the reverse of OnCardsPrompt.
  PresentCards(m, m.field.pick_cancelable,
               may_finish   ? CancelFinish::kFinish
               : may_cancel ? CancelFinish::kCancel
                            : CancelFinish::kHidden);
}

void OnTributePrompt(DuelMessage& m) {
  m.SkipPlayer();
  const bool cancelable = m.ReadU8();
  const Bounds bounds = Bounds::Read(m);
  // The tribute count is one byte and fits the upper half of the word: 2 tributes become 2 << 16 |
  // 1, or 131073.
  const auto cards = m.ReadList([](DuelMessage& entry) { return ValuedCard{entry.ReadListedCard(), entry.ReadU8()}; });
  if (!m.ok()) return;

  BeginPick(m.field, bounds, cancelable);
  // A card that counts as several tributes may also count as one.
  for (const auto& [listed, tributes] : cards)
    Append(m.field.sum_candidates, listed, tributes << kSecondValueShift | 1);
  // With nothing picked yet, this fills pickable_cards from sum_candidates, which is why
  // OfferCards is not used.
  m.field.RefreshTributePick();
  m.ShowFieldHint(CaptionWithBounds(m, kTextChooseTributes));
  if (cancelable) m.field.SetCancelFinishButton(CancelFinish::kCancel);
  m.AwaitReply();
}

void OnSumPrompt(DuelMessage& m) {
  const auto read_entry = [](DuelMessage& entry) { return ValuedCard{entry.ReadListedCard(), entry.ReadU32()}; };
  // Here the mode byte comes before the player, so the skip must be second.
  const uint8_t mode = m.ReadU8();
  m.SkipPlayer();
  const int32_t target = m.ReadI32();
  const Bounds bounds = Bounds::Read(m);
  const auto forced = m.ReadList(read_entry);
  const auto candidates = m.ReadList(read_entry);
  if (!m.ok()) return;

  FieldView& field = m.field;
  BeginPick(field, bounds);
  field.sum_mode = mode;
  field.sum_target = target;
  field.forced_pick_count = static_cast<int>(forced.size());
  // Forced cards enter picked_cards before any choice of the player, which gives the leading
  // position that ReviewPickedValues relies on. Their values are stored as read, without packing.
  for (const auto& [listed, value] : forced) Append(field.picked_cards, listed, value).pick_index = 0;
  for (const auto& [listed, value] : candidates) {
    // One candidate outside the hand and field moves the whole pick into the window. The right
    // side of |= is evaluated even when the flag is already true, so no candidate goes unappended.
    field.pick_in_window |= !(Append(field.sum_candidates, listed, value).location & (ZONE_HAND | ZONE_ONFIELD));
  }
  field.SortCardPointers(field.sum_candidates);
  ShowCaption(m, FormatWide(L"%ls(%d)", m.TakeCaption(kTextChoose), target), field.pick_in_window);
  OpenPrompt();
  // When the review returns true, caller_waits is false and PlayMessage tells the caller to go on
  // without a reply.
  m.caller_waits = !field.ReviewSumPick(field.pick_in_window);
}

void OnCountersPrompt(DuelMessage& m) {
  m.SkipPlayer();
  const int type = m.ReadI16();
  const int count = m.ReadI16();
  const auto cards = m.ReadList([](DuelMessage& entry) { return ValuedCard{entry.ReadListedCard(), entry.ReadU16()}; });
  if (!m.ok()) return;

  BeginPick(m.field);
  m.field.counter_type = type;
  m.field.counters_left = count;
  // The first value counts down as counters are taken; the second keeps what there was.
  for (const auto& [listed, held] : cards) {
    // Three counters become 3 << 16 | 3, or 196611. The count is read as 16 bits, so neither half
    // spills into the other.
    Append(m.field.pickable_cards, {listed.card}, held << kSecondValueShift | held).pickable = true;
  }
  m.ShowFieldHint(SystemText(kTextRemoveCounters, count, card_database.CounterName(static_cast<uint32_t>(type))));
  m.AwaitReply();
}

void OnOrderPrompt(DuelMessage& m) {
  m.SkipPlayer();
  const auto cards = m.ReadList(&DuelMessage::ReadListedCard);
  if (!m.ok()) return;

  BeginPick(m.field, {0, static_cast<int>(cards.size())});
  // These cards are neither marked pickable nor sorted, so the window gets them in message order.
  for (const ListedCard& listed : cards) Append(m.field.pickable_cards, listed);
  // BeginPick has emptied the list, so each card starts with a fresh zero entry.
  m.field.sort_numbers.resize(cards.size());
  ShowCaption(m, SystemText(kTextSortCards), /*in_picker=*/true);
  m.field.OpenCardPicker(/*show_ok=*/false);
  m.AwaitReply();
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_PROMPT_CARDS, OnCardsPrompt},       {DMSG_PROMPT_PICK_UNPICK, OnPickUnpickPrompt},
    {DMSG_PROMPT_TRIBUTE, OnTributePrompt},   {DMSG_PROMPT_SUM, OnSumPrompt},
    {DMSG_PROMPT_COUNTERS, OnCountersPrompt}, {DMSG_PROMPT_ORDER, OnOrderPrompt},
};

}  // namespace

MessageHandlers CardPromptHandlers() { return kHandlers; }

}  // namespace vantor
