// The prompts for zones on the field and for a battle position.
#include <algorithm>
#include <array>
#include <bit>

#include "core/operations/prompt_protocol.h"

namespace vantor {
namespace {

// Asks a player for zones, either to use or to disable, and for a battle position. Queueing stores
// the question in the unit's state, and the prompt function then runs at least twice when it has
// to ask: once to write the message and wait, and again to judge the reply. If the core answers
// for the player, it fills in the reply itself and finishes at once. For zones, the core's own
// picks and the player's answer go through the same claim, so both obey the same mask.
struct PlaceChoice {
  uint8_t player = 0;
  // One bit for each zone as this player sees the field; a set bit means the zone cannot be
  // chosen.
  uint32_t blocked = 0;
  // With 0 the player may name one zone or none.
  uint8_t count = 0;
};

struct PositionChoice {
  uint8_t player = 0;
  // Code and place are copied when the prompt is queued, so the card itself is not needed later.
  uint32_t code = 0;
  uint8_t positions = 0;
  PackedLocation place;  // of the card, as the prompt is queued
};

// A reply holds one of these for each chosen zone. Location 0 is no place.
struct Place {
  static constexpr size_t kSize = 3;

  static Place Read(const ReplyBuffer& reply, size_t index) {
    return {reply.U8(index * kSize), reply.U8(index * kSize + 1), reply.U8(index * kSize + 2)};
  }
  void Store(ReplyBuffer& reply, size_t index) const {
    reply.SetU8(index * kSize, player);
    reply.SetU8(index * kSize + 1, location);
    reply.SetU8(index * kSize + 2, sequence);
  }

  bool IsZone() const {
    // Must hold before BitSeenBy is used: the bounds keep a sequence from the reply from shifting
    // beyond the mask.
    return player < PLAYER_NONE && ((location == ZONE_MONSTER && sequence < MONSTER_SLOT_COUNT) ||
                                    (location == ZONE_SPELL && sequence < SPELL_SLOT_COUNT));
  }
  // The viewer's own side has the lower bits, so the same zone has a different bit for each
  // player.
  uint32_t BitSeenBy(uint8_t viewer) const {
    return 1u << sequence << (location == ZONE_SPELL ? ZMASK_SPELL_SHIFT : 0)
              << (player == viewer ? 0 : ZMASK_OPPONENT_SHIFT);
  }

  uint8_t player = 0;
  uint8_t location = 0;
  uint8_t sequence = 0;
};

// Marks a zone as chosen; false when it is not to be had.
bool Claim(PlaceChoice& choice, Place place) {
  if (!place.IsZone() || (choice.blocked & place.BitSeenBy(choice.player))) return false;
  // Blocking the zone at once is what refuses a reply that names it twice, and what makes the
  // core's next pick a different one.
  choice.blocked |= place.BitSeenBy(choice.player);
  // Left plus right minus the sequence swaps the two: taking the left one on one's own side also
  // blocks the right one on the other side.
  if (place.location == ZONE_MONSTER && place.sequence >= MAIN_SLOT_COUNT) {
    // The same extra monster zone, under the name it has on the other side.
    const Place facing{static_cast<uint8_t>(1 - place.player), ZONE_MONSTER,
                       static_cast<uint8_t>(SEQ_EXTRA_MONSTER_LEFT + SEQ_EXTRA_MONSTER_RIGHT - place.sequence)};
    choice.blocked |= facing.BitSeenBy(choice.player);
  }
  return true;
}

// The choice is passed by value, so claims made for a reply that turns out wrong do not stay in
// the unit's state.
bool AcceptPlaces(const ReplyBuffer& reply, PlaceChoice choice) {
  if (choice.count == 0) return Place::Read(reply, 0).location == 0 || Claim(choice, Place::Read(reply, 0));
  for (size_t index = 0; index < choice.count; ++index) {
    if (!Claim(choice, Place::Read(reply, index))) return false;
  }
  return true;
}

// The core prefers its own side, monster zones, and in each row the middle.
Place ClaimPreferredPlace(PlaceChoice& choice) {
  // The extra monster zones come before the main row, which goes from slot 2 outwards.
  static constexpr std::array<uint8_t, 7> kMonsterSlots{SEQ_EXTRA_MONSTER_RIGHT, SEQ_EXTRA_MONSTER_LEFT, 2, 1, 3, 0, 4};
  static constexpr std::array<uint8_t, 7> kSpellSlots{2, 1, 3, 0, 4, SEQ_OLD_PENDULUM_LEFT, SEQ_OLD_PENDULUM_RIGHT};
  for (const uint8_t side : Sides(choice.player, true, true)) {
    for (const uint8_t location : {ZONE_MONSTER, ZONE_SPELL}) {
      for (const uint8_t slot : location == ZONE_MONSTER ? kMonsterSlots : kSpellSlots) {
        if (const Place place{side, location, slot}; Claim(choice, place)) return place;
      }
    }
  }
  // Nothing was free. Location 0 stores this as no place.
  return {};
}

// Takes the first allowed position in this order: of face-up attack and face-down defense it picks
// face-up attack. With no position allowed it still answers face-up attack.
uint8_t PreferredPosition(uint8_t positions) {
  for (const uint8_t position : {FACE_UP_DEFENSE, FACE_UP_ATTACK, FACE_DOWN_DEFENSE, FACE_DOWN_ATTACK}) {
    if (positions & position) return position;
  }
  return FACE_UP_ATTACK;
}

}  // namespace

void DuelField::QueueSelectPlace(uint8_t player, uint32_t blocked, uint8_t count) {
  AddUnit(PROC_SELECT_PLACE).With(PlaceChoice{player, blocked, count});
}

void DuelField::QueueSelectDisableField(uint8_t player, uint32_t blocked, uint8_t count) {
  AddUnit(PROC_SELECT_DISABLE_FIELD).With(PlaceChoice{player, blocked, count});
}

StepResult DuelField::PromptSelectPlace(ProcessingUnit& unit) {
  auto& choice = unit.State<PlaceChoice>();
  if (HasAsked(unit)) return JudgeReply(*this, unit, AcceptPlaces(reply, choice));
  if (IsAnsweredByCore(*this, choice.player)) {
    // A count of 0 still gets one zone when the core answers.
    const size_t count = std::max<size_t>(choice.count, 1);
    for (size_t index = 0; index < count; ++index) ClaimPreferredPlace(choice).Store(reply, index);
    return StepResult::kFinished;
  }
  const uint8_t request = unit.type == PROC_SELECT_PLACE ? DMSG_PROMPT_ZONE : DMSG_PROMPT_ZONE_DISABLE;
  duel.Write(request).U8(choice.player).U8(choice.count).U32(choice.blocked);
  reply.SetU8(0, 0);
  return AwaitReply(unit);
}

void DuelField::QueueSelectPosition(uint8_t player, const DuelCard* card, uint8_t positions) {
  AddUnit(PROC_SELECT_POSITION)
      .With(PositionChoice{player, card->profile.code, static_cast<uint8_t>(positions & FACE_ANY),
                           card->GetPackedLocation()});
}

StepResult DuelField::PromptSelectPosition(ProcessingUnit& unit) {
  const auto& choice = unit.State<PositionChoice>();
  if (HasAsked(unit)) {
    const auto answer = static_cast<uint32_t>(reply.Int());
    // Exactly one position, and an allowed one. An answer of 0 has no bit set and is refused, as
    // are two allowed positions combined.
    return JudgeReply(*this, unit, std::has_single_bit(answer) && (answer & choice.positions));
  }
  // With one position or none there is nothing to ask.
  if (std::popcount(choice.positions) <= 1 || IsAnsweredByCore(*this, choice.player)) {
    return AnswerWith(*this, PreferredPosition(choice.positions));
  }
  position_prompt_place = choice.place;
  duel.Write(DMSG_PROMPT_POSITION).U8(choice.player).U32(choice.code).U8(choice.positions);
  reply.SetInt(0);
  return AwaitReply(unit);
}

}  // namespace vantor
