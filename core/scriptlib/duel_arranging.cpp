// The `Duel` functions that reveal cards, shuffle and sort piles, and move cards from slot to slot.
#include <algorithm>
#include <limits>
#include <ranges>
#include <span>

#include "core/constants/messages.h"
#include "core/script/random.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// Reveals, sorts, shuffles and moves cards for scripts, telling the hosts through messages and
// other effects through events. The Confirm functions only gather their cards and leave the rest
// to Reveal, which writes the message, queues a pause and yields, so they call it last. Functions
// that move single cards check their conditions and return quietly when these fail. After that
// they change the field, raise an event for each card, and finish with AnnounceMoved, which raises
// the group event and has the events processed.
constexpr size_t kMostRevealed = std::numeric_limits<uint8_t>::max();
// A larger count makes SortDecktop do nothing at all, whereas Reveal cuts a list that is too long.
constexpr int32_t kMostSorted = 16;

// The duel pauses afterwards, so that the hosts show the cards before anything else happens.
void Reveal(ScriptCall& call, uint8_t message_type, uint8_t player, CardVector cards) {
  // The count is written as a single byte, so of 300 cards only the first 255 are shown. Without
  // the cut, the count would not match the entries that follow it.
  cards.resize(std::min(cards.size(), kMostRevealed));
  ByteWriter message = call.duel.Write(message_type).U8(player).U8(cards.size());
  for (const DuelCard* card : cards) {
    message.U32(card->profile.code).U8(card->current.controller).U8(card->current.location).U8(card->Sequence());
  }
  // The pause is queued before the script yields, so it is already waiting when the script gives
  // up control.
  call.field().QueuePause();
  call.Yield();
}

CardVector FromTheTop(std::span<DuelCard* const> pile, size_t count) {
  // The top of a pile is its back, hence the reverse walk: from A, B, C a count of 2 gives C, then
  // B. A count beyond the pile takes the whole pile.
  return {pile.rbegin(), pile.rbegin() + std::min(count, pile.size())};
}

void ConfirmDecktop(ActingCall& call, PlayerArg player, uint32_t count) {
  DuelField& field = call.field();
  const CardVector& deck = field.players[player].deck;
  // Lifting cards off a deck that lies face-up shows the one below them.
  if (count < deck.size() && (field.global_flags & GFLAG_DECK_REVERSAL) && field.deck_reversed) {
    // Indexing from the back skips the lifted cards: with five cards and a count of 2 this is
    // deck[2], the third from the top. The bound checked above keeps the index inside the deck,
    // and when the whole deck is lifted there is no card to show.
    field.WriteDeckTop(player, count, deck.rbegin()[count]);
  }
  Reveal(call, DMSG_REVEAL_DECK_TOP, player, FromTheTop(deck, count));
}

void ConfirmExtratop(ActingCall& call, PlayerArg player, uint32_t count) {
  const PlayerState& piles = call.field().players[player];
  // Only the first FaceDownExtraCount() cards take part, so the face-up cards behind them are
  // never counted as the top. With four face-down and two face-up cards, a count of 1 shows
  // extra[3].
  Reveal(call, DMSG_REVEAL_EXTRA_TOP, player,
         FromTheTop(std::span(piles.extra).first(piles.FaceDownExtraCount()), count));
}

void ConfirmCards(ScriptCall& call, PlayerArg player, CardsArg shown) {
  const CardSet cards = shown.ToSet();
  // With nothing to show, the call ends before the check that an action is allowed, and without a
  // pause.
  if (cards.empty()) return;
  call.CheckActionAllowed();
  Reveal(call, DMSG_REVEAL_CARDS, player, Snapshot(cards));
}

void SortDecktop(ActingCall& call, PlayerArg sorting_player, PlayerArg deck_player, int32_t count) {
  // Counts of 0 and 17 both do nothing, while 1 and 16 are accepted.
  if (count < 1 || count > kMostSorted) return;
  call.field().QueueSortDeckTop(sorting_player, deck_player, count);
  call.Yield();
}

template <uint32_t kLocation>
void Shuffle(ScriptCall& call, PlayerArg player) {
  call.field().ShuffleLocation(player, kLocation);
}

// Raises the event for all of the cards together, and lets effects answer it and the cards' own events.
void AnnounceMoved(DuelField& field, const CardSet& cards, uint8_t controller) {
  field.RaiseGroupEvent(cards, EVC_MOVED, field.reason_effect, 0, field.reason_player, controller);
  field.ProcessEvents();
}

void RaiseMoved(DuelField& field, DuelCard* card) {
  // The controller is read from the card at the time of the call, so this belongs after the move.
  field.RaiseSingleEvent(card, EVC_MOVED, field.reason_effect, 0, field.reason_player, card->current.controller);
}

bool AreSetInOneRow(const CardSet& cards) {
  // The set must not be empty, since its first card sets the location and controller that the rest
  // must share. ShuffleSetCard makes sure of this by testing the size first.
  const CardSnapshot& first = (*cards.begin())->current;
  return (first.location & ZONE_ONFIELD) && std::ranges::all_of(cards, [&](const DuelCard* card) {
           return card->current.location == first.location && card->current.controller == first.controller &&
                  card->Sequence() < MAIN_SLOT_COUNT && !card->IsPosition(FACE_UP);
         });
}

void ShuffleSetCard(ScriptCall& call, DuelGroup* group) {
  // This is a copy, so the final event names the same cards even if the group changes meanwhile.
  const CardSet cards = group->cards;
  if (cards.size() < 2 || !AreSetInOneRow(cards)) return;
  DuelField& field = call.field();
  CardVector shuffled = Snapshot(cards);
  const uint8_t controller = shuffled.front()->current.controller;
  const uint8_t location = shuffled.front()->current.location;
  std::vector<uint8_t> slots;
  // The slots are noted before the shuffle and keep their order; only the cards are dealt out
  // anew. With slots 0, 2, 3 and a shuffled order C, A, B, card C goes to 0, A to 2 and B to 3.
  for (const DuelCard* card : cards) slots.push_back(card->Sequence());
  // A Fisher-Yates shuffle from the end. The range includes i itself, so a card may stay where it
  // is.
  for (int32_t i = std::ssize(shuffled) - 1; i > 0; --i)
    std::swap(shuffled[i], shuffled[call.duel.RandomInRange(0, i)]);

  ByteWriter message = call.duel.Write(DMSG_SET_CARDS_SHUFFLED).U8(location).U8(shuffled.size());
  for (size_t i = 0; i < shuffled.size(); ++i) {
    DuelCard* card = shuffled[i];
    // The old place must be written before SetSequence changes it.
    message.Location(card->GetPackedLocation());
    (*field.players[controller].Cards(location))[slots[i]] = card;
    // The field's slot and the card's own sequence are updated together, or the two would disagree
    // about where the card lies.
    card->SetSequence(slots[i]);
    field.RaiseSingleEvent(card, EVC_MOVED, card->current.reason_effect, card->current.reason,
                           card->current.reason_player, controller);
  }
  // Everybody can see where overlay materials go, so only their holders' new places are told.
  for (const DuelCard* card : shuffled) {
    // This needs a second loop, run once all cards have their new slots. A card without materials
    // gets an empty location, which keeps one entry per card without giving away where it went.
    message.Location(card->overlay_materials.empty() ? PackedLocation() : card->GetPackedLocation());
  }
  AnnounceMoved(field, cards, controller);
}

void MoveSequence(ScriptCall& call, DuelCard* card, uint8_t sequence) {
  DuelField& field = call.field();
  const uint8_t controller = card->current.controller;
  // Nothing happens to a card that no player controls or that the current effect cannot touch.
  if (!IsPlayer(controller) || !card->IsSubjectToEffect(field.reason_effect)) return;
  field.MoveCard(controller, card, card->current.location, sequence);
  RaiseMoved(field, card);
  AnnounceMoved(field, {card}, controller);
}

void SwapSequence(ScriptCall& call, DuelCard* a, DuelCard* b) {
  DuelField& field = call.field();
  const auto can_move = [&](DuelCard* card) {
    return card->current.location == ZONE_MONSTER && card->IsSubjectToEffect(field.reason_effect);
  };
  // Swapping a card with itself would move nothing yet still raise events, so it is turned away
  // along with pairs under different controllers.
  if (a == b || a->current.controller != b->current.controller || !can_move(a) || !can_move(b)) return;
  field.SwapSequence(a, b);
  for (DuelCard* card : {a, b}) RaiseMoved(field, card);
  AnnounceMoved(field, {a, b}, a->current.controller);
}

// Shuffle is instantiated once per pile, so a script names the pile by the function it calls and
// passes only the player.
constexpr LibraryFunction kFunctions[] = {
    {"ConfirmDecktop", Bind<ConfirmDecktop>, kChangesDuel},
    {"ConfirmExtratop", Bind<ConfirmExtratop>, kChangesDuel},
    {"ConfirmCards", Bind<ConfirmCards>, kChangesDuel},
    {"SortDecktop", Bind<SortDecktop>, kChangesDuel},
    {"ShuffleDeck", Bind<Shuffle<ZONE_DECK>>, kChangesDuel},
    {"ShuffleExtra", Bind<Shuffle<ZONE_EXTRA>>, kChangesDuel},
    {"ShuffleHand", Bind<Shuffle<ZONE_HAND>>, kChangesDuel},
    {"ShuffleSetCard", Bind<ShuffleSetCard>, kChangesDuel},
    {"SwapDeckAndGrave", [](ActingCall& call, PlayerArg player) { call.field().SwapDeckAndGrave(player); },
     kChangesDuel},
    {"MoveSequence", Bind<MoveSequence>, kChangesDuel},
    {"SwapSequence", Bind<SwapSequence>, kChangesDuel},
    {"DisableShuffleCheck", Bind<SetFieldSwitch<&DuelField::shuffle_check_off>>, kChangesDuel},
    {"PreserveSelectDeckSequence", Bind<SetFieldSwitch<&DuelField::preserve_deck_sequence>>, kChangesDuel},
};

}  // namespace

LibraryTable DuelArrangingFunctions() { return kFunctions; }

}  // namespace vantor
