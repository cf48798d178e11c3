/*
 * Turns the protocol's records into bytes and back, and wraps a payload in a frame. A Read takes
 * its fields in wire order and leaves the verdict to the reader's ok state, which ParseRecord
 * checks before it hands a record out. The matching Write lays out the same fields, pad bytes
 * included, so a change to one of a pair has to be made in the other.
 */
#include "host/protocol.h"

#include <algorithm>
#include <string_view>

#include "common/text.h"

namespace vantor {
namespace {

constexpr uint8_t kHostBit = 0x10;
constexpr int kNibbleBits = 4;
constexpr uint8_t kNibbleMask = 0xf;

// Reads text that may lack a terminator. Checking remaining() first keeps the reader from failing
// when the payload ends early; an odd last byte stays unread. At max_length the loop stops without
// looking for a 0 unit.
std::wstring ReadOpenText(ByteReader& reader, size_t max_length) {
  std::wstring text;
  while (text.size() < max_length && reader.remaining() >= sizeof(uint16_t)) {
    const wchar_t unit = reader.ReadU16();
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

void WriteChatText(ByteWriter& writer, std::wstring_view text) {
  // The field is as long as the text, plus one unit for the terminator: 5 characters ask for 6
  // units, 300 characters for 256.
  WriteTextField(writer, text, std::min(text.size(), kMaxChatLength) + 1);
}

}  // namespace

ByteBuffer BuildFrame(uint8_t type, ByteSpan payload) {
  // The cut leaves at most 8189 bytes, so the size below is at most 8190 and fits its u16. That
  // size does not count itself: a 3-byte payload gives size 4 in a frame of 6 bytes.
  payload = payload.first(std::min(payload.size(), kMaxPayloadSize));
  ByteBuffer frame;
  frame.reserve(kFrameSizeBytes + sizeof(type) + payload.size());
  ByteWriter(frame).U16(sizeof(type) + payload.size()).U8(type).Bytes(payload);
  return frame;
}

RoomRules RoomRules::Read(ByteReader& reader) {
  RoomRules rules;
  rules.banlist_hash = reader.ReadU32();
  rules.card_pool = reader.ReadU8();
  rules.room_mode = reader.ReadU8();
  rules.rule_version = reader.ReadU8();
  rules.skip_deck_check = reader.ReadU8() != 0;
  rules.keep_deck_order = reader.ReadU8() != 0;
  // Pads the nine bytes before to 12, where start_lp begins; the whole record takes 20 bytes.
  reader.Skip(3);
  rules.start_lp = reader.ReadI32();
  rules.start_hand = reader.ReadU8();
  rules.draw_per_turn = reader.ReadU8();
  rules.turn_time = reader.ReadU16();
  return rules;
}

void RoomRules::Write(ByteWriter& writer) const {
  writer.U32(banlist_hash).U8(card_pool).U8(room_mode).U8(rule_version).U8(skip_deck_check).U8(keep_deck_order);
  writer.Zeros(3).I32(start_lp).U8(start_hand).U8(draw_per_turn).U16(turn_time);
}

PlayerNameMsg PlayerNameMsg::Read(ByteReader& reader) { return {ReadOpenText(reader, kMaxNameLength)}; }

void PlayerNameMsg::Write(ByteWriter& writer) const { WriteTextField(writer, name, kNameUnits); }

HostRoomMsg HostRoomMsg::Read(ByteReader& reader) {
  // The language evaluates braced initializers from left to right, so the reads follow the wire
  // order. As plain function arguments they would have no fixed order.
  return {RoomRules::Read(reader), ReadTextField(reader, kNameUnits), ReadTextField(reader, kNameUnits)};
}

void HostRoomMsg::Write(ByteWriter& writer) const {
  rules.Write(writer);
  WriteTextField(writer, room_name, kNameUnits);
  WriteTextField(writer, password, kNameUnits);
}

EnterRoomMsg EnterRoomMsg::Read(ByteReader& reader) {
  const uint16_t version = reader.ReadU16();
  reader.Skip(2);
  return {version, reader.ReadU32(), ReadTextField(reader, kNameUnits)};
}

void EnterRoomMsg::Write(ByteWriter& writer) const {
  writer.U16(version).Zeros(2).U32(room_id);
  WriteTextField(writer, password, kNameUnits);
}

SubmitDeckMsg SubmitDeckMsg::Read(ByteReader& reader) {
  SubmitDeckMsg deck{reader.ReadU32(), reader.ReadU32(), {}};
  // Summed in 64 bits because two u32 counts can wrap: 0xFFFFFFFF and 2 would give 1. Nothing is
  // reserved from the count, and the loop ends once the reader fails, so a huge count costs no
  // more than the payload holds.
  const uint64_t count = uint64_t{deck.main_count} + deck.side_count;
  while (reader.ok() && deck.codes.size() < count) deck.codes.push_back(reader.ReadU32());
  return deck;
}

void SubmitDeckMsg::Write(ByteWriter& writer) const {
  writer.U32(main_count).U32(side_count);
  for (const uint32_t code : codes) writer.U32(code);
}

ChatTextMsg ChatTextMsg::Read(ByteReader& reader) { return {ReadOpenText(reader, kMaxChatLength)}; }

void ChatTextMsg::Write(ByteWriter& writer) const { WriteChatText(writer, text); }

ChatLineMsg ChatLineMsg::Read(ByteReader& reader) { return {reader.ReadU16(), ReadOpenText(reader, kMaxChatLength)}; }

void ChatLineMsg::Write(ByteWriter& writer) const { WriteChatText(writer.U16(sender), text); }

RefusedMsg RefusedMsg::Read(ByteReader& reader) {
  const uint8_t kind = reader.ReadU8();
  reader.Skip(3);
  return {kind, reader.ReadU32()};
}

void RefusedMsg::Write(ByteWriter& writer) const { writer.U8(kind).Zeros(3).U32(code); }

HandSignsMsg HandSignsMsg::Read(ByteReader& reader) { return {reader.ReadU8(), reader.ReadU8()}; }

void HandSignsMsg::Write(ByteWriter& writer) const { writer.U8(own).U8(opposing); }

DeckCountsMsg DeckCountsMsg::Read(ByteReader& reader) {
  DeckCountsMsg counts;
  for (Sizes& sizes : counts.sides) sizes = {reader.ReadU16(), reader.ReadU16(), reader.ReadU16()};
  return counts;
}

void DeckCountsMsg::Write(ByteWriter& writer) const {
  for (const Sizes& sizes : sides) writer.U16(sizes.main).U16(sizes.extra).U16(sizes.side);
}

YourSeatMsg YourSeatMsg::Read(ByteReader& reader) {
  const uint8_t packed = reader.ReadU8();
  // 0x11 is the host in seat 1, and 0x07 is a watcher who is not the host.
  return {(packed & kHostBit) != 0, static_cast<uint8_t>(packed & kNibbleMask)};
}

void YourSeatMsg::Write(ByteWriter& writer) const { writer.U8((is_host ? kHostBit : 0) | seat); }

TimeLeftMsg TimeLeftMsg::Read(ByteReader& reader) {
  const uint8_t player = reader.ReadU8();
  reader.Skip(1);
  return {player, reader.ReadU16()};
}

void TimeLeftMsg::Write(ByteWriter& writer) const { writer.U8(player).Zeros(1).U16(seconds); }

SeatTakenMsg SeatTakenMsg::Read(ByteReader& reader) {
  SeatTakenMsg taken{ReadTextField(reader, kNameUnits), reader.ReadU8()};
  reader.Skip(1);
  return taken;
}

void SeatTakenMsg::Write(ByteWriter& writer) const {
  WriteTextField(writer, name, kNameUnits);
  writer.U8(seat).Zeros(1);
}

SeatStateMsg SeatStateMsg::Read(ByteReader& reader) {
  const uint8_t packed = reader.ReadU8();
  // 0x29 is seat 2 with change 9, PCHG_READY. Both values must stay below 16 to share the byte.
  return {static_cast<uint8_t>(packed >> kNibbleBits), static_cast<uint8_t>(packed & kNibbleMask)};
}

void SeatStateMsg::Write(ByteWriter& writer) const { writer.U8(seat << kNibbleBits | change); }

WatcherCountMsg WatcherCountMsg::Read(ByteReader& reader) { return {reader.ReadU16()}; }

void WatcherCountMsg::Write(ByteWriter& writer) const { writer.U16(count); }

LanProbe LanProbe::Read(ByteReader& reader) {
  if (reader.ReadU16() != LAN_PROBE_ID) reader.Fail();
  return {};
}

void LanProbe::Write(ByteWriter& writer) const { writer.U16(LAN_PROBE_ID); }

LanRoomAnswer LanRoomAnswer::Read(ByteReader& reader) {
  // A wrong id skips the version read, which shifts the later fields, but the reader has failed by
  // then and ParseRecord drops the record.
  if (reader.ReadU16() != LAN_ANSWER_ID || reader.ReadU16() != PROTOCOL_VERSION) reader.Fail();
  const uint16_t port = reader.ReadU16();
  reader.Skip(2);
  return {port, reader.ReadU32(), ReadTextField(reader, kNameUnits), RoomRules::Read(reader)};
}

void LanRoomAnswer::Write(ByteWriter& writer) const {
  writer.U16(LAN_ANSWER_ID).U16(PROTOCOL_VERSION).U16(port).Zeros(2).U32(address);
  WriteTextField(writer, room_name, kNameUnits);
  rules.Write(writer);
}

}  // namespace vantor
