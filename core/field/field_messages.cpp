// The messages that many rules write, and the snapshot of the whole field.
#include "common/byte_writer.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// Turns the state of the field into bytes for the hosts. The small writers each go through
// duel.Write, while WriteFieldSnapshot puts the whole field into one buffer: the message code and
// rule, then both sides through WriteSide, then the chain through WriteLink. No field carries a
// label, so a reader depends on exactly this order and on the counts and presence bytes written
// ahead of the variable parts.
void WriteSide(ByteWriter& out, const PlayerState& side) {
  out.I32(side.lp);
  for (const DuelCard* card : side.monster_slots) {
    // An empty slot is a single 0, an occupied one a 1 followed by its details, so the reader
    // learns from this byte whether more belongs to the slot.
    out.U8(card != nullptr);
    if (card) out.U8(card->current.position).U8(card->overlay_materials.size());
  }
  for (const DuelCard* card : side.spell_slots) {
    out.U8(card != nullptr);
    if (card) out.U8(card->current.position);
  }
  // A puzzle may lay a pile of thousands, past what a byte counts.
  for (const CardVector* pile : {&side.deck, &side.hand, &side.grave, &side.removed, &side.extra})
    out.U16(pile->size());
  out.U16(side.extra_faceup_count);
}

void WriteLink(ByteWriter& out, const ChainLink& link) {
  const DuelCard* handler = link.effect->GetHandler();
  const ChainHandlerState& state = link.handler_state;
  // A link whose effect has no handler still fills its full width, with code 0 and a default
  // location, which keeps the links after it aligned.
  out.U32(handler ? handler->profile.code : 0).Location(handler ? handler->GetPackedLocation() : PackedLocation{});
  out.U8(state.controller).U8(state.location).U8(state.sequence).U32(link.effect->description);
}

}  // namespace

void DuelField::WriteHint(uint8_t kind, uint8_t player, uint32_t value) {
  duel.Write(DMSG_HINT).U8(kind).U8(player).U32(value);
}

void DuelField::WriteSelectHint(uint8_t player, uint32_t text) { WriteHint(HINT_SELECT_TEXT, player, text); }

void DuelField::WriteEventHint(uint32_t text) {
  WriteHint(HINT_EVENT_TEXT, 0, text);
  WriteHint(HINT_EVENT_TEXT, 1, text);
}

void DuelField::WriteCardHint(const DuelCard* card) { WriteHint(HINT_CARD_CODE, 0, card ? card->profile.code : 0); }

void DuelField::WriteMove(DuelCard* card, PackedLocation from, uint32_t reason) {
  duel.Write(DMSG_MOVE).U32(card->profile.code).Location(from).Location(card->GetPackedLocation()).U32(reason);
}

void DuelField::WriteDeckTop(uint8_t player, uint8_t depth, const DuelCard* card) {
  // The face-up mark shares one word with the card's code, so a reader has to mask it off.
  const uint32_t face_up = card->current.position == FACE_UP_DEFENSE ? CODE_FACE_UP : 0;
  duel.Write(DMSG_DECK_TOP).U8(player).U8(depth).U32(card->profile.code | face_up);
}

void DuelField::ShowDeckTopIfVisible(uint8_t player, uint8_t unreported) {
  const CardVector& deck = players[player].deck;
  if (!(global_flags & GFLAG_DECK_REVERSAL) || deck.empty()) return;
  // The top of the deck is the back of the vector. It is shown when the whole deck is reversed or
  // when that card alone lies face up.
  if (deck_reversed || deck.back()->current.position == FACE_UP_DEFENSE) WriteDeckTop(player, unreported, deck.back());
}

void DuelField::WriteFieldSnapshot() { WriteFieldSnapshot(duel.message_buffer); }

void DuelField::WriteFieldSnapshot(ByteBuffer& buffer) {
  ByteWriter out(buffer);
  out.U8(DMSG_FIELD_SNAPSHOT).U8(rule);
  for (const PlayerState& side : players) WriteSide(out, side);
  out.U8(flow.chain.size());
  for (const ChainLink& link : flow.chain) WriteLink(out, link);
}

}  // namespace vantor
