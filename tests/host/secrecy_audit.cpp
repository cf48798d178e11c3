/*
 * Checks what a room sends during a duel against what the receiving seat may know. Attach hooks
 * the audit into the server; after each batch from the core the cards are surveyed again, which
 * keeps the states on both sides of it. A sent message is searched for surveyed codes, and one its
 * seat may know in neither state becomes a leak.
 */
#include "tests/host/secrecy_audit.h"

#include <algorithm>
#include <utility>

#include "core/field/field.h"
#include "core/objects/card.h"
#include "tests/support/duel/prompt.h"

namespace vantor {
namespace {

constexpr uint32_t kAll = ~0u;

// These show hidden cards because a rule or an effect says so.
bool Reveals(ByteSpan message) {
  switch (message[0]) {
    case DMSG_REVEAL_CARDS:
    case DMSG_REVEAL_DECK_TOP:
    case DMSG_REVEAL_EXTRA_TOP:
    case DMSG_CHAIN_ADDING: return true;
    default: return message[0] == DMSG_HINT && message[1] == HINT_DECLARED_CODE;
  }
}

bool IsCaption(ByteSpan message) { return message[0] == DMSG_HINT && message[1] == HINT_SELECT_TEXT; }

bool IsWaitingWithPartner(const DuelCard& card) {
  const PlayerState& side = card.field().players[card.current.controller];
  return std::ranges::count(side.partner_deck, &card) || std::ranges::count(side.partner_hand, &card) ||
         std::ranges::count(side.partner_extra, &card);
}

}  // namespace

void SecrecyAudit::Attach(RoomServerOptions& options) {
  options.on_batch = [this](DuelInstance* duel, ByteSpan batch) { OnBatch(*duel, batch); };
  options.on_message_sent = [this](DuelInstance* duel, uint8_t seat, ByteSpan message) {
    ++messages_checked;
    if (duel) OnSent(*duel, seat, message);
  };
  options.on_stop_told = [this](DuelInstance* duel, uint8_t seat, std::string_view named) {
    if (duel) OnStopTold(*duel, seat, named);
  };
}

void SecrecyAudit::BeginDuel(DuelInstance& duel) {
  duels.emplace_back();
  // Single players give {0, 1}; teams of two give {0, 3}, the first seat and the last.
  holder_ = {0, static_cast<uint8_t>(2 * team_size_ - 1)};
  before_batch_ = after_batch_ = Survey(duel);
}

void SecrecyAudit::OnBatch(DuelInstance& duel, ByteSpan batch) {
  for (const CoreMessage& message : SplitMessages(batch)) {
    // Flipping the lowest bit hands over to the partner: seat 0 becomes 1, seat 3 becomes 2.
    if (message.type == DMSG_PARTNERS_SWAPPED) holder_[message.bytes[1]] ^= 1;
    duels.back().push_back(message.bytes);
  }
  // The old after-state moves into the before-state, since a message may tell of a card as it lay
  // on either side of the batch.
  before_batch_ = std::exchange(after_batch_, Survey(duel));
}

void SecrecyAudit::OnSent(DuelInstance& duel, uint8_t seat, ByteSpan bytes) {
  const CoreMessage message{bytes[0], {bytes.begin(), bytes.end()}};
  // Only seat 0's copy opens a duel, so that it gets one entry. OnBatch appends to the last entry,
  // so this must come before the first batch.
  if (message.type == DMSG_DUEL_START && seat == 0) BeginDuel(duel);
  if (Reveals(bytes)) return;
  const auto may_know = [&](const Viewers& viewers) {
    uint32_t allowed = viewers.always;
    if (IsCaption(bytes) || ParsePrompt(message)) allowed |= viewers.when_choosing;
    if (IsCaption(bytes)) allowed |= viewers.when_placing;
    return allowed >> seat & 1;
  };
  // The type fills offset 0. A code may lie unaligned, so a nine-byte message is read at offsets 1
  // to 5.
  for (size_t offset = 1; offset + sizeof(uint32_t) <= bytes.size(); ++offset) {
    const uint32_t code = ByteReader(bytes.subspan(offset)).ReadU32() & CODE_MASK;
    const auto card = after_batch_.find(code);
    if (card == after_batch_.end() || may_know(card->second) || may_know(before_batch_[code])) continue;
    leaks.push_back("seat " + std::to_string(seat) + " learns " + std::to_string(code) + " from " + message.Text());
  }
}

void SecrecyAudit::OnStopTold(const DuelInstance& duel, uint8_t seat, std::string_view named) {
  ++stops_told;
  const DuelCard* card = duel.script_host.stopped_card();
  // Only the lasting right counts here: even the holder of a deck may not be told a name from it.
  if (!card || named == "a hidden card" || ViewersOf(*card).always >> seat & 1) return;
  leaks.push_back("seat " + std::to_string(seat) + " is told that " + std::string(named) + " stopped at location " +
                  std::to_string(card->current.location));
}

SecrecyAudit::Knowledge SecrecyAudit::Survey(DuelInstance& duel) const {
  Knowledge knowledge;
  for (const auto& card : duel.cards) {
    const Viewers viewers = ViewersOf(*card);
    for (const uint32_t code : {card->profile.code, card->profile.alias_code}) {
      // Zero would match any four zero bytes in a message.
      if (code == 0) continue;
      Viewers& known = knowledge[code];
      // Rights add up over copies: one lying face up makes the code known to all, even while
      // another is in a hand.
      known.always |= viewers.always;
      known.when_choosing |= viewers.when_choosing;
      known.when_placing |= viewers.when_placing;
    }
  }
  return knowledge;
}

SecrecyAudit::Viewers SecrecyAudit::ViewersOf(const DuelCard& card) const {
  const bool nowhere = card.current.location == 0;  // a token about to be summoned
  if (nowhere || card.IsLocation(ZONE_GRAVE | ZONE_OVERLAY) || card.IsPosition(FACE_UP)) return {.always = kAll};
  const uint8_t player = card.current.controller;
  // With teams of two, side 1 gets 0b11 << 2 = 0b1100, seats 2 and 3.
  const auto team_of = [this](uint8_t side) { return ((1u << team_size_) - 1) << side * team_size_; };
  const uint32_t team = team_of(player);
  if (card.IsLocation(ZONE_MONSTER)) {
    return {.always = team, .when_placing = 1u << holder_[1 - player]};
  }
  if (card.IsLocation(ZONE_SPELL | ZONE_REMOVED)) return {.always = team};
  // Tested before the holder is used, or the waiting partner's cards would count as the active
  // seat's.
  if (IsWaitingWithPartner(card)) return {};
  const uint32_t holder = 1u << holder_[player];
  if (card.IsLocation(ZONE_DECK)) return {.when_choosing = holder};
  return {.always = holder};
}

}  // namespace vantor
