// Owning the card views and keeping them in their containers.
#include "client/field/field_model.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "core/constants/cards.h"
#include "shell/duel_screen_info.h"

namespace vantor {
namespace {

// In these rows the index is a fixed slot and null marks an empty one. Elsewhere the cards lie
// without gaps, so an index shifts when a card below it leaves.
bool IsSlotRow(uint32_t location) { return location == ZONE_MONSTER || location == ZONE_SPELL; }

bool HasIndex(const CardViewList& cards, int index) { return index >= 0 && std::cmp_less(index, cards.size()); }

// A base that has drifted this far, over a long duel of cards taken from a bottom, is set back to zero.
constexpr int kFarthestBase = 1 << 30;

// Gives the place in a side's `sequence_bases_`, or -1 for a location without a base. The slot
// rows have none, because a card there never shifts when another one leaves.
int BaseIndex(uint32_t location) {
  switch (location) {
    case ZONE_DECK: return 0;
    case ZONE_HAND: return 1;
    case ZONE_GRAVE: return 2;
    case ZONE_REMOVED: return 3;
    case ZONE_EXTRA: return 4;
    default: return -1;
  }
}

// The cards above one that joins or leaves a pile rise or sink at once.
void ShiftHeights(CardViewList& pile, int first, float height) {
  // `first` may equal the pile's size, which gives an empty span and moves nothing. It must not be
  // greater.
  for (CardView* card : std::span(pile).subspan(first)) {
    card->place_xyz.Z += height;
    // The matrix holds its own copy of the position, so it has to follow `place_xyz`.
    card->world_matrix.setTranslation(card->place_xyz);
  }
}

void SwapPlayers(DuelScreenInfo& screen) {
  screen.local_is_player0 = !screen.local_is_player0;
  screen.sides_swapped = !screen.sides_swapped;
  std::ranges::reverse(screen.life_points);
  std::ranges::reverse(screen.life_point_texts);
  // Names swap within the pairs 0/1 and 2/3. Reversing all four would put name 3 where name 1
  // belongs.
  std::swap(screen.player_names[0], screen.player_names[1]);
  std::swap(screen.player_names[2], screen.player_names[3]);
  std::ranges::reverse(screen.tag_partner_active);
  std::ranges::reverse(screen.seconds_left);
  screen.timer_side = static_cast<uint8_t>(OtherSide(screen.timer_side));
}

}  // namespace

FieldModel::FieldModel(DuelScreenInfo& screen_info) : screen_(screen_info) { ResetField(); }

// The new card lies in no container yet; the caller has to insert, attach or delete it. The map is
// keyed by the card's address, so that DeleteCard can find the owner from a reference alone.
CardView* FieldModel::NewCard() {
  if (IsFull()) return nullptr;
  auto card = std::make_unique<CardView>(*this);
  const CardView* key = card.get();
  return cards_.emplace(key, std::move(card)).first->second.get();
}

void FieldModel::DeleteCard(CardView& card) {
  for (const int side : kSides) {
    for (const uint32_t location : kContainerLocations) {
      const CardViewList& cards = *Container(side, location);
      // Where the card is not found, the index equals the container's size, say 40 in a pile of
      // 40, and TakeCard turns that down without changing anything.
      TakeCard(side, location, static_cast<int>(std::ranges::find(cards, &card) - cards.begin()));
    }
  }
  // This has to come before ForgetCard, which clears `hovered_card` and would make the test fail.
  // The erase from `cards_` stands last because it destroys the card that `card` refers to.
  if (&card == hovered_card) MarkRelations(card, false);
  ForgetCard(&card);
  cards_.erase(&card);
}

// Every member that can point at a card is named here, apart from the containers and the cards' own links.
void FieldModel::ForgetCard(CardView* card) {
  // `sort_numbers` runs parallel to `pickable_cards`, so the card's number goes first, while the
  // list still shows its index. Counting down keeps an erase from shifting entries not yet
  // visited, and the smaller size covers prompts that fill only one of the two.
  for (size_t i = std::min(pickable_cards.size(), sort_numbers.size()); i-- > 0;) {
    if (pickable_cards[i] == card) sort_numbers.erase(sort_numbers.begin() + static_cast<ptrdiff_t>(i));
  }
  for (CardViewList* list :
       {&overlay_pool, &summon_list, &spsummon_list, &mset_list, &sset_list, &reposition_list, &attack_list,
        &marker_activations, &pickable_cards, &picked_cards, &sum_candidates, &addable_cards, &viewer_cards}) {
    std::erase(*list, card);
  }
  std::erase_if(activate_list, [card](const Activation& activation) { return activation.card == card; });
  for (CardView** pointer :
       {&prompt_card, &hovered_card, &clicked_card, &menu_card, &tipped_card, &attacker_card, &attacked_card}) {
    if (*pointer == card) *pointer = nullptr;
  }
  // The entry itself stays, with its code and place, so the other links of the chain keep their
  // positions.
  const auto forget_in = [card](ClientChainEntry& entry) {
    if (entry.card == card) entry.card = nullptr;
    entry.targets.erase(card);
  };
  std::ranges::for_each(chain_entries, forget_in);
  forget_in(pending_chain_entry);
}

void FieldModel::ResetField() {
  // Assigning an empty value to each base part puts all its members back to their defaults, so a
  // member added to either struct is reset without a line here.
  static_cast<PromptState&>(*this) = {};
  static_cast<PointerState&>(*this) = {};
  for (const int side : kSides) {
    // The slot rows are emptied too: the resize below adds nulls only for missing elements and
    // would otherwise keep the old pointers.
    for (const uint32_t location : kContainerLocations) Container(side, location)->clear();
    monster_slots[side].resize(MONSTER_SLOT_COUNT);
    spell_slots[side].resize(SPELL_SLOT_COUNT);
  }
  overlay_pool.clear();
  extra_face_up_count = {};
  sequence_bases_ = {};
  player_desc_hints = {};
  chain_entries.clear();
  pending_chain_entry = {};
  attacker_card = attacked_card = nullptr;
  disabled_zones = 0;
  deck_top_shown = grave_hidden = false;
  // The cards are destroyed after the lists that point at them have been emptied.
  cards_.clear();
}

void FieldModel::SetupPiles(int side, int deck_count, int extra_count) {
  for (const auto& [location, count] : {std::pair(ZONE_DECK, deck_count), std::pair(ZONE_EXTRA, extra_count)}) {
    CardViewList* pile = Container(side, location);
    // Testing IsFull before each card is what allows the result of NewCard to be dereferenced.
    // When the field fills up, the pile simply stays shorter than asked.
    for (int i = 0; pile && i < count && !IsFull(); ++i) {
      CardView& card = *NewCard();
      card.owner = card.controller = side;
      card.location = location;
      // The size is read before the card is added, so it is the card's own index: 0 for the first
      // card of an empty pile.
      card.SetSequence(static_cast<int>(pile->size()));
      card.position = FACE_DOWN_DEFENSE;
      pile->push_back(&card);
      PlaceCard(card);
    }
  }
}

int FieldModel::SideOf(int player) const {
  if (player != 0 && player != 1) return kNoSide;
  return screen_.local_is_player0 ? player : OtherSide(player);
}

// The location must match exactly one constant. A combination of bits, or a place with
// ZONE_OVERLAY still set, gives null.
const CardViewList* FieldModel::Container(int side, uint32_t location) const {
  if (side != kLocalSide && side != kOpponentSide) return nullptr;
  switch (location) {
    case ZONE_DECK: return &deck_pile[side];
    case ZONE_HAND: return &hand_row[side];
    case ZONE_MONSTER: return &monster_slots[side];
    case ZONE_SPELL: return &spell_slots[side];
    case ZONE_GRAVE: return &grave_pile[side];
    case ZONE_REMOVED: return &banish_pile[side];
    case ZONE_EXTRA: return &extra_pile[side];
    default: return nullptr;
  }
}

CardViewList* FieldModel::Container(int side, uint32_t location) {
  return const_cast<CardViewList*>(std::as_const(*this).Container(side, location));
}

int FieldModel::CardCount(int side, uint32_t location) const {
  const CardViewList* cards = Container(side, location);
  return cards ? static_cast<int>(cards->size()) : 0;
}

CardView* FieldModel::FindCard(int side, uint32_t location, int sequence, int overlay_index) const {
  // The overlay bit is removed to find the host first. ZONE_OVERLAY alone leaves location 0, which
  // has no container, and so gives null.
  const CardViewList* cards = Container(side, location & ~uint32_t{ZONE_OVERLAY});
  CardView* card = cards && HasIndex(*cards, sequence) ? (*cards)[sequence] : nullptr;
  if (!card || !(location & ZONE_OVERLAY)) return card;
  return HasIndex(card->attached_cards, overlay_index) ? card->attached_cards[overlay_index] : nullptr;
}

CardView* FieldModel::FindPlayerCard(int player, uint32_t location, int sequence, int overlay_index) const {
  return FindCard(SideOf(player), location, sequence, overlay_index);
}

bool FieldModel::CanInsert(int side, uint32_t location, int sequence) const {
  const CardViewList* cards = Container(side, location);
  return cards && (!IsSlotRow(location) || (HasIndex(*cards, sequence) && !(*cards)[sequence]));
}

// For a slot row `sequence` is the slot. In the deck 0 means the bottom and any other value the
// top; the remaining containers ignore it. The card's position must be set beforehand, since it
// decides where the card goes in the extra deck.
bool FieldModel::InsertCard(CardView& card, int side, uint32_t location, int sequence) {
  if (!CanInsert(side, location, sequence)) return false;
  CardViewList& cards = *Container(side, location);
  card.controller = side;
  card.location = location;
  if (IsSlotRow(location)) {
    card.SetSequence(sequence);
    cards[sequence] = &card;
    return true;
  }

  int index = static_cast<int>(cards.size());
  if (location == ZONE_DECK) {
    card.shown_reversed = false;
    if (sequence == 0) index = 0;
  } else if (location == ZONE_EXTRA && card.IsFaceUp()) {
    ++extra_face_up_count[side];
  } else if (location == ZONE_EXTRA) {
    // A face-down card goes just below the face-up ones: with 15 cards, 3 of them face-up, it gets
    // index 12. The clamp keeps the index within the pile even if the counter exceeds its size.
    index -= std::clamp(extra_face_up_count[side], 0, index);
    if (!relayout_pending_) ShiftHeights(cards, index, kCardThickness);
  }
  cards.insert(cards.begin() + index, &card);
  NumberJoined(cards, side, location, index);
  return true;
}

CardView* FieldModel::TakeCard(int side, uint32_t location, int sequence) {
  CardViewList* cards = Container(side, location);
  if (!cards || !HasIndex(*cards, sequence) || !(*cards)[sequence]) return nullptr;
  CardView* card = std::exchange((*cards)[sequence], nullptr);
  card->location = 0;
  // A card outside any container has no base to subtract, so its key is the plain sequence it had.
  card->sequence_key_ = sequence;
  if (IsSlotRow(location)) return card;

  cards->erase(cards->begin() + sequence);
  NumberLeft(*cards, side, location, sequence);
  // Once the whole field is to be laid out anyway, a pile of thousands is not shifted at each card that leaves it.
  if (location != ZONE_HAND && !relayout_pending_) ShiftHeights(*cards, sequence, -kCardThickness);
  // The count relies on the card facing the same way as when it was inserted, so a card turned
  // over inside the extra deck needs the counter changed as well.
  if (location == ZONE_EXTRA && card->IsFaceUp() && extra_face_up_count[side] > 0) --extra_face_up_count[side];
  return card;
}

int* FieldModel::BaseOf(int side, uint32_t location) {
  const int index = BaseIndex(location);
  return (side == kLocalSide || side == kOpponentSide) && index >= 0 ? &sequence_bases_[side][index] : nullptr;
}

int FieldModel::SequenceBase(int side, uint32_t location) const {
  const int index = BaseIndex(location);
  return (side == kLocalSide || side == kOpponentSide) && index >= 0 ? sequence_bases_[side][index] : 0;
}

void FieldModel::RenumberContainer(int side, uint32_t location) {
  CardViewList* cards = Container(side, location);
  if (!cards) return;
  int* base = BaseOf(side, location);
  if (base) *base = 0;
  for (int sequence = 0; std::cmp_less(sequence, cards->size()); ++sequence) {
    if (CardView* card = (*cards)[sequence]) card->sequence_key_ = sequence;
  }
}

// Called after the insertion, for containers with a base only. It keeps the rule that key equals
// index plus base. With 5 cards and base 0 after a card joined at the bottom, the base becomes -1
// and the new card gets key -1; the others keep keys 0 to 3, which now stand for indexes 1 to 4.
void FieldModel::NumberJoined(CardViewList& cards, int side, uint32_t location, int index) {
  int& base = *BaseOf(side, location);
  if (cards.size() == 1 || std::abs(base) > kFarthestBase) return RenumberContainer(side, location);
  const auto count = static_cast<int>(cards.size());
  // Those nearer the end that is farther from `index` keep their keys.
  if (index < count - 1 - index) {
    --base;
    for (int sequence = 0; sequence <= index; ++sequence) cards[sequence]->sequence_key_ = sequence + base;
  } else {
    for (int sequence = index; sequence < count; ++sequence) cards[sequence]->sequence_key_ = sequence + base;
  }
}

// Called after the removal, so `index` is where the next card above now lies. If the bottom one of
// 5 cards leaves at base 0, the base becomes 1 and no key is written: the card with key 1 now
// reads as index 0. If index 1 leaves instead, only the card below it is rewritten, to key 1.
void FieldModel::NumberLeft(CardViewList& cards, int side, uint32_t location, int index) {
  int& base = *BaseOf(side, location);
  if (cards.empty() || std::abs(base) > kFarthestBase) return RenumberContainer(side, location);
  const auto count = static_cast<int>(cards.size());
  if (index < count - index) {
    ++base;
    for (int sequence = 0; sequence < index; ++sequence) cards[sequence]->sequence_key_ = sequence + base;
  } else {
    for (int sequence = index; sequence < count; ++sequence) cards[sequence]->sequence_key_ = sequence + base;
  }
}

void FieldModel::AttachMaterial(CardView& host, CardView& material) {
  material.overlay_host = &host;
  material.location = ZONE_OVERLAY;
  // The key is the index in `attached_cards`, read before the push, and no base applies to it.
  material.sequence_key_ = static_cast<int>(host.attached_cards.size());
  host.attached_cards.push_back(&material);
  overlay_pool.push_back(&material);
}

void FieldModel::DetachMaterial(CardView& material) {
  material.LeaveHost();
  material.location = 0;
  std::erase(overlay_pool, &material);
}

void FieldModel::SwapSides() {
  for (const uint32_t location : kContainerLocations) {
    Container(kLocalSide, location)->swap(*Container(kOpponentSide, location));
  }
  // The containers were exchanged whole and their cards keep their keys, so the bases and the
  // face-up counts must change sides with them.
  std::ranges::reverse(extra_face_up_count);
  std::ranges::reverse(sequence_bases_);
  // Going through the owning map also reaches the overlay materials, which lie in no container.
  for (const auto& [key, card] : cards_) {
    card->controller = OtherSide(card->controller);
    card->owner = OtherSide(card->owner);
  }
  RelayoutAll();

  const auto swap_entry = [this](ClientChainEntry& entry) {
    entry.controller = OtherSide(entry.controller);
    // The mark is located with the controller just changed, and after the cards have been laid out
    // on their new sides.
    entry.mark_pos = LocateChainMark(entry.controller, entry.location, entry.sequence);
  };
  std::ranges::for_each(chain_entries, swap_entry);
  swap_entry(pending_chain_entry);
  // The rotation exchanges the two halves of the mask, so the local side's zones stay in the low
  // half.
  disabled_zones = std::rotl(disabled_zones, ZMASK_OPPONENT_SHIFT);
  SwapPlayerHints();
  SwapPlayers(screen_);
}

// The hint that hides the graveyards is a flag on the local side and an ordinary hint on the other.
void FieldModel::SwapPlayerHints() {
  // The flag is written out as a local hint so that the reversal carries it to the opponent. The
  // opponent's own hint is erased before that and becomes the new flag, so it never arrives in the
  // local list.
  if (grave_hidden) player_desc_hints[kLocalSide][kGraveHiddenHint] = 1;
  grave_hidden = player_desc_hints[kOpponentSide].erase(kGraveHiddenHint) != 0;
  std::ranges::reverse(player_desc_hints);
}

}  // namespace vantor
