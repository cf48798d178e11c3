// Drawing cards.
#include <algorithm>
#include <iterator>
#include <span>

#include "core/operations/operation_unit.h"
#include "core/operations/prompt_protocol.h"

namespace vantor {
namespace {

// Draw ends with kContinue, so the cards are reported in a later step, after the events that the
// draw raised.
enum class DrawStep : uint16_t { kDraw = 0, kReport = 1 };

struct DrawState {
  OperationCause cause;
  uint8_t player = 0;
  int32_t count = 0;
  // Filled by the draw step and read by the report step, so it has to live in the unit's state.
  CardSet drawn{};
};

// A count byte tells at most kMaxListedEntries cards, so a longer list is told in parts, and no card is left out.
template <typename TellPart>
void TellInParts(const CardVector& cards, TellPart tell_part) {
  for (size_t told = 0; told < cards.size(); told += kMaxListedEntries) {
    // If the limit were 255, 300 cards would go out as a part of 255 with the last flag false,
    // then a part of 45 with it true. An empty list makes no call at all.
    const size_t size = std::min(cards.size() - told, kMaxListedEntries);
    tell_part(std::span(cards).subspan(told, size), told + size == cards.size());
  }
}

class DrawUnit : public OperationUnit<DrawState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() { return unit_.Step<DrawStep>() == DrawStep::kDraw ? Draw() : FinishWithCards(state_.drawn); }

 private:
  StepResult Draw() {
    const uint8_t player = state_.player;
    const bool by_rule = state_.cause.reason & WHY_RULE;
    // A draw by rule skips the permission check. A refused draw leaves through here before
    // draw_failed is written, so the flag keeps its earlier value.
    if (!by_rule && !field_.IsPlayerCanDraw(player)) return FinishWith(0);
    // Compared before any card leaves the deck: a count of 3 with 2 cards left sets the flag, a
    // count of 2 does not. Each draw that gets this far overwrites the player's earlier flag.
    flow_.draw_failed[player] = state_.count > std::ssize(field_.players[player].deck);

    const CardVector in_draw_order = DeckTop(field_, player, std::max(state_.count, 0));
    for (DuelCard* card : in_draw_order) PutInHand(card);
    // The vector keeps the order of drawing for the draw message, while the set serves the events
    // and the report.
    state_.drawn.insert(in_draw_order.begin(), in_draw_order.end());
    field_.AddHintTiming(player, HTIME_DRAW | HTIME_TO_HAND);
    field_.AdjustInstantly();
    if (by_rule && flow_.draw_failed[player]) field_.QueueAdjust();
    if (!in_draw_order.empty()) {
      Announce(in_draw_order);
      RaiseEvents();
    }
    return StepResult::kContinue;
  }

  void PutInHand(DuelCard* card) {
    TakeOffDeck(card);
    SetCause(card, state_.cause);
    card->current.reason |= WHY_DRAW;
    field_.AddCard(state_.player, card, ZONE_HAND, 0);
    card->SetEffectsInForce(true);
    // Asked once the card is in the hand with its effects in force, so the answer fits its new
    // place. Announce relies on this position to tell public cards from hidden ones.
    card->current.position = card->GetAffectingEffect(EFC_REVEALED_IN_HAND) ? FACE_UP : FACE_DOWN;
    card->ApplyReset(RSTF_TO_HAND, RSTF_KIND_EVENT);
  }

  void Announce(const CardVector& cards) {
    const uint8_t player = state_.player;
    const auto is_public = [](const DuelCard* card) { return card->IsPosition(FACE_UP); };
    // The top that the draw leaves is named before the last part, at the depth of the cards that part still takes.
    TellInParts(cards, [&](std::span<DuelCard* const> part, bool last) {
      if (last) field_.ShowDeckTopIfVisible(player, static_cast<uint8_t>(part.size()));
      ByteWriter draw = field_.duel.Write(DMSG_DRAW).U8(player).U8(part.size());
      for (const DuelCard* card : part) draw.U32(card->profile.code | (is_public(card) ? CODE_FACE_UP : 0));
    });
    if (!field_.deck_reversed || std::ranges::all_of(cards, is_public)) return;

    // Cards from a reversed deck were there for both players to see.
    TellInParts(Snapshot(state_.drawn), [&](std::span<DuelCard* const> part, bool) {
      ByteWriter reveal = field_.duel.Write(DMSG_REVEAL_CARDS).U8(1 - player).U8(part.size());
      for (const DuelCard* card : part) WriteCodeAndPlace(reveal, card);
    });
    // Shuffled after the reveal, so that the places just shown no longer tell which card is which.
    field_.ShuffleLocation(player, ZONE_HAND);
  }

  void RaiseEvents() {
    static constexpr uint32_t kEvents[] = {EVC_DRAW, EVC_TO_HAND, EVC_MOVED};
    // Each card's own events are raised and processed before the group events. Two drawn cards
    // give six single events, then three group events with a count of 2.
    for (DuelCard* card : state_.drawn) {
      MarkIfInForeignHand(card);
      for (const uint32_t code : kEvents) RaiseCardEvent(card, code, state_.cause, state_.player);
    }
    field_.ProcessSingleEvents();
    const auto count = static_cast<uint32_t>(state_.drawn.size());
    for (const uint32_t code : kEvents) RaiseCardsEvent(field_, state_.drawn, code, state_.cause, state_.player, count);
    field_.ProcessRaisedEvents();
  }
};

}  // namespace

void DuelField::QueueDraw(DuelEffect* effect, uint32_t reason, uint8_t by_player, uint8_t player, int32_t count) {
  AddUnit(PROC_DRAW).With(DrawState{{effect, reason, by_player}, player, count});
}

StepResult DuelField::RunDrawUnit(ProcessingUnit& unit) { return DrawUnit(*this, unit).Run(); }

}  // namespace vantor
