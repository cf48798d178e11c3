// A card's place, its reasons, and the order in which cards are listed.
#include "core/objects/card.h"

#include <tuple>

#include "core/constants/messages.h"
#include "core/field/field.h"

namespace vantor {
namespace {

// What scripts read from the save slots of a card that has never used them.
constexpr uint8_t kUnsetSlot = 0xff;

// Tallies go by real_field_id instead of the card's address, and a null card is counted under 0.
uint32_t TallyKey(const DuelCard* card) { return card ? card->real_field_id : 0; }

// A card held as overlay belongs to the side of its holder, whatever its own controller says.
uint8_t SideOf(const DuelCard* card) {
  return (card->overlay_holder ? card->overlay_holder : card)->current.controller;
}

bool OverlayOrderLess(const DuelCard* a, const DuelCard* b) {
  const auto key = [](const DuelCard* card) {
    return std::pair(card->overlay_holder ? card->overlay_holder->Sequence() : 0, card->Sequence());
  };
  return key(a) < key(b);
}

// Cards whose place is known to both players come last; the others are ordered by what they are.
bool HiddenDeckOrderLess(const DuelCard* a, const DuelCard* b) {
  // False sorts before true, so the shown top card and face-up cards go to the end. In a reversed
  // deck of 40, the shown card is the one with sequence 39. Face-up cards get an empty profile and
  // are therefore ordered by sequence alone. The minus signs put higher kinds, codes and sequences
  // first, while levels rise.
  const auto key = [](const DuelCard* card) {
    const DuelField& field = card->field();
    const size_t deck_size = field.players[card->current.controller].deck.size();
    const bool shown_on_top = field.deck_reversed && card->Sequence() + 1u == deck_size;
    const bool face_up = card->IsPosition(FACE_UP);
    const CardProfile printed = face_up ? CardProfile() : card->profile;
    const int64_t kind = printed.type & CTYPE_KIND_MASK;
    const uint32_t level = (kind & CTYPE_MONSTER) != 0 ? printed.level : 0;
    return std::tuple(shown_on_top, face_up, -kind, level, -int64_t{printed.code}, -card->Sequence());
  };
  return key(a) < key(b);
}

}  // namespace

// Only the first call for a key stores the card; later ones just raise its count.
void CardTally::Add(DuelCard* card) { ++entries_.try_emplace(TallyKey(card), Entry{card}).first->second.count; }

int CardTally::CountOf(const DuelCard* card) const {
  const auto entry = entries_.find(TallyKey(card));
  return entry == entries_.end() ? 0 : entry->second.count;
}

bool CardFieldOrderLess::operator()(const DuelCard* a, const DuelCard* b) const {
  const DuelField& field = a->field();
  const uint8_t side_a = SideOf(a);
  const uint8_t side_b = SideOf(b);
  if (side_a != side_b) {
    // The turn player's cards come first. If one side is PLAYER_NONE, the plain numbers decide.
    return side_a == PLAYER_NONE || side_b == PLAYER_NONE ? side_a < side_b : side_a == field.turn_player;
  }
  const uint8_t location = a->current.location;
  if (location != b->current.location) return location < b->current.location;
  if (location == ZONE_OVERLAY) return OverlayOrderLess(a, b);
  if (location == ZONE_DECK && !field.preserve_deck_sequence) return HiddenDeckOrderLess(a, b);
  // Piles are listed from the top, so sequence 39 precedes 38; elsewhere 0 precedes 1.
  const bool top_first = (location & (ZONE_DECK | ZONE_GRAVE | ZONE_REMOVED | ZONE_EXTRA)) != 0;
  return top_first ? a->Sequence() > b->Sequence() : a->Sequence() < b->Sequence();
}

DuelCard::DuelCard(DuelInstance& owning_duel, uint32_t id, const CardProfile& printed)
    : ScriptObject(owning_duel, kKind), card_id(id), profile(printed) {
  computing.position = kUnsetSlot;
  computing.sequence = kUnsetSlot;
}

// For an overlay card the last value is its own sequence, not a position: sequence 2 under a
// monster in zone 4 gives 4 and then 2.
PackedLocation DuelCard::GetPackedLocation() const {
  if (!overlay_holder) return {current.controller, current.location, Sequence(), current.position};
  const CardSnapshot& holder = overlay_holder->current;
  return {holder.controller, static_cast<uint8_t>(holder.location | ZONE_OVERLAY), overlay_holder->Sequence(),
          Sequence()};
}

// Hidden deck cards are numbered in the order they are asked for, 0, 1, 2 per controller, which
// keeps their real place out of the message. One listing must therefore share one set of counts.
uint8_t DuelCard::GetMessageSequence(DeckListingCounts& counts) const {
  const bool hidden = current.location == ZONE_DECK && !field().preserve_deck_sequence;
  return hidden ? counts[current.controller]++ : Sequence();
}

PackedLocation DuelCard::GetMessageLocation(DeckListingCounts& counts) const {
  PackedLocation place = GetPackedLocation();
  if (current.location == ZONE_DECK) place.sequence = GetMessageSequence(counts);
  return place;
}

// There is room for one saved reason, so a second call before RestoreReason replaces the first.
void DuelCard::SaveReason() {
  computing.reason = current.reason;
  computing.reason_effect = current.reason_effect;
  computing.reason_player = current.reason_player;
}

void DuelCard::RestoreReason() {
  current.reason = computing.reason;
  current.reason_effect = computing.reason_effect;
  current.reason_player = computing.reason_player;
}

void DuelCard::WriteHint(uint8_t kind, uint32_t value) const {
  duel.Write(DMSG_CARD_HINT).Location(GetPackedLocation()).U8(kind).U32(value);
}

}  // namespace vantor
