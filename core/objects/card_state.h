// The small records that a card keeps about its place, its past and the operations that wait for it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/constants/cards.h"

namespace vantor {

class DuelCard;
class DuelEffect;
class DuelGroup;

// A card's properties and place at one moment.
struct CardSnapshot {
  // Also knows the field zone (ZONE_FIELD_SPELL) and the pendulum zones (ZONE_PENDULUM).
  bool IsLocation(uint32_t mask) const {
    if ((location & mask) != 0) return true;
    return location == ZONE_SPELL && (((mask & ZONE_FIELD_SPELL) != 0 && sequence == SEQ_FIELD_SPELL) ||
                                      ((mask & ZONE_PENDULUM) != 0 && in_pendulum_zone));
  }

  uint32_t code = 0;
  uint32_t second_code = 0;
  std::vector<uint16_t> set_codes;
  uint32_t type = 0;
  uint32_t level = 0;
  uint32_t rank = 0;
  uint32_t left_scale = 0;
  uint32_t right_scale = 0;
  uint32_t attribute = 0;
  uint32_t race = 0;
  int32_t attack = 0;
  int32_t defense = 0;
  int32_t base_attack = 0;
  int32_t base_defense = 0;
  uint8_t controller = PLAYER_NONE;
  uint8_t location = 0;
  uint8_t sequence = 0;
  uint8_t position = 0;
  bool in_pendulum_zone = false;
  uint8_t reason_player = PLAYER_NONE;
  uint32_t reason = 0;
  DuelCard* reason_card = nullptr;
  DuelEffect* reason_effect = nullptr;
};

// Where a card is now. Its sequence is read through DuelCard::Sequence(), since a pile numbers its cards from a base of
// its own rather than in each card.
class CurrentPlace : public CardSnapshot {
 private:
  friend class DuelCard;
  using CardSnapshot::sequence;
};

// How a pile numbers its cards. The stamps from `base` up are dense: each is a card's or a gap's, a gap being the stamp
// of a card that left from within the pile. A card's index is its stamp less the base, less the gaps below it. So a
// card that joins either end, or leaves from anywhere, renumbers no other card; the gaps are closed up once they
// outnumber the cards, which costs no more than the leavings that made them.
struct PileNumbering {
  int64_t base = 0;
  std::vector<int64_t> gaps;  // In order.

  int64_t IndexOf(int64_t stamp) const {
    const int64_t below = gaps.empty() ? 0 : std::ranges::lower_bound(gaps, stamp) - gaps.begin();
    return stamp - base - below;
  }
};

struct PileNumber {
  const PileNumbering* pile = nullptr;  // Null for a card in no pile's numbering.
  int64_t stamp = 0;
};

// Counts cards by their `real_field_id`, so that one which left the field and came back is a new one. A direct attack
// counts under no card.
class CardTally {
 public:
  struct Entry {
    DuelCard* card = nullptr;
    int count = 0;
  };

  void Add(DuelCard* card);
  int CountOf(const DuelCard* card) const;

  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // Pairs of the id at the time of counting (0 for no card) and the entry.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::map<uint32_t, Entry> entries_;
};

// The counters of one type on a card.
struct CounterCounts {
  uint32_t Total() const { return uint32_t{kept} + removable; }
  void Add(uint16_t type, uint16_t count) { ((type & COUNTER_NEEDS_NO_PERMIT) != 0 ? kept : removable) += count; }

  uint16_t kept = 0;
  uint16_t removable = 0;  // Lost when the card is disabled.
};

// Where a queued destruction, release or sending takes the card.
struct CardDestination {
  uint8_t player = 0;
  uint8_t position = 0;
  uint8_t location = 0;
  uint8_t sequence = 0;
};

struct PositionRequest {
  uint8_t position = 0;
  bool no_flip_effect = false;
};

struct SpecialSummonRequest {
  uint8_t target_player = 0;
  bool ignore_condition = false;
  bool ignore_revive_limit = false;
  uint8_t positions = 0;
};

struct MoveToFieldRequest {
  uint8_t moving_player = 0;
  uint8_t target_player = 0;
  uint8_t location = 0;
  uint8_t positions = 0;
};

// What a card last told the host, so that a query can leave out what has not changed.
struct QueryMemory {
  static constexpr uint32_t kNothing = 0xffffffff;

  uint32_t place = kNothing;
  uint32_t code = kNothing;
  uint32_t type = kNothing;
  uint32_t level = kNothing;
  uint32_t rank = kNothing;
  uint32_t attribute = kNothing;
  uint32_t race = kNothing;
  uint32_t attack = kNothing;
  uint32_t defense = kNothing;
  uint32_t base_attack = kNothing;
  uint32_t base_defense = kNothing;
  uint32_t reason = kNothing;
  uint32_t status = kNothing;
  uint32_t left_scale = kNothing;
  uint32_t right_scale = kNothing;
  uint32_t link = kNothing;
  uint32_t link_marker = kNothing;
};

struct AttackDefense {
  int32_t attack = 0;
  int32_t defense = 0;
};

struct CodePair {
  uint32_t code = 0;
  uint32_t second_code = 0;  // 0 for none.
};

struct TributeRequirement {
  int min = 0;
  int max = 0;
};

struct ResolvedControl {
  uint8_t player = PLAYER_NONE;
  DuelEffect* effect = nullptr;  // The control effect that decides; null when the card goes to its owner.
};

// How a card may be normal summoned or set, besides by the procedures collected.
enum class PlainSummon {
  kLimitedAndNoProcedure = -2,  // It is limited to its own procedures, and none can be used now.
  kLimitedToProcedures = -1,
  kImpossible = 0,
  kPossible = 1,
};

// What a script hands to a synchro, xyz or link procedure. At most one of the three parts is filled.
struct ProcedureMaterialArgs {
  DuelCard* synchro_card = nullptr;
  DuelGroup* synchro_group = nullptr;
  int32_t synchro_min = 0;
  int32_t synchro_max = 0;
  DuelGroup* xyz_group = nullptr;
  int32_t xyz_min = 0;
  int32_t xyz_max = 0;
  DuelGroup* link_group = nullptr;
  DuelCard* link_card = nullptr;
  int32_t link_min = 0;
  int32_t link_max = 0;
};

// For each player, how many deck cards a message has listed so far; start each message with `{}`.
using DeckListingCounts = std::array<uint8_t, 2>;

}  // namespace vantor
