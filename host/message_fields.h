// The few fields of duel messages that hosts look at, and the query masks with which they describe cards afterwards.
// A `message` is a whole one, type byte first.
#pragma once

#include <cstdint>

#include "common/byte_reader.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"

namespace vantor {

// A player and a list of locations. It has a length, but no writer and no meaning.
inline constexpr uint8_t kReservedListMessage = 80;

inline constexpr uint32_t kBasicQuery = (QF_REASON | (QF_REASON - 1)) | QF_STATUS;  // QF_CODE to QF_REASON, and status
inline constexpr uint32_t kScaleQuery = QF_LEFT_SCALE | QF_RIGHT_SCALE;
inline constexpr uint32_t kMonsterQuery = kBasicQuery | QF_LINK;
inline constexpr uint32_t kSpellOrHandQuery = kBasicQuery | kScaleQuery;
inline constexpr uint32_t kNewHandQuery = kSpellOrHandQuery | QF_RESERVED;
inline constexpr uint32_t kPileQuery = kBasicQuery | QF_RESERVED;
inline constexpr uint32_t kExtraDeckQuery = kBasicQuery | kScaleQuery | QF_LINK;
inline constexpr uint32_t kCardQuery = kExtraDeckQuery | QF_RESERVED;
inline constexpr uint32_t kWholeCardQuery =
    kCardQuery | QF_EQUIP_CARD | QF_TARGET_CARDS | QF_OVERLAY_CARDS | QF_COUNTERS | QF_OWNER;

inline ByteReader BodyOf(ByteSpan message) {
  ByteReader reader(message);
  reader.Skip(1);
  return reader;
}

// Most messages that concern one player name it first.
inline uint8_t PlayerOf(ByteSpan message) { return BodyOf(message).ReadU8(); }

// Passes over a card's code and reads the location behind it.
inline PackedLocation ReadCardPlace(ByteReader& body) {
  body.ReadU32();
  return body.ReadLocation();
}

// For the messages that begin with a card's code and location.
inline PackedLocation PlaceOf(ByteSpan message) {
  ByteReader body = BodyOf(message);
  return ReadCardPlace(body);
}

struct HintFields {
  uint8_t kind;
  uint8_t player;

  static HintFields Of(ByteSpan message) {
    ByteReader body = BodyOf(message);
    return {body.ReadU8(), body.ReadU8()};
  }
};

struct MoveFields {
  PackedLocation from;
  PackedLocation to;

  static MoveFields Of(ByteSpan message) {
    ByteReader body = BodyOf(message);
    return {ReadCardPlace(body), body.ReadLocation()};
  }

  // Whether the card is now in another zone or pile, where it can be described: not gone, and not a material.
  bool EntersZone() const {
    return to.location != 0 && !(to.location & ZONE_OVERLAY) &&
           (to.location != from.location || to.controller != from.controller);
  }
};

struct PositionChangeFields {
  PackedLocation before;
  uint8_t new_position;

  static PositionChangeFields Of(ByteSpan message) {
    ByteReader body = BodyOf(message);
    return {ReadCardPlace(body), body.ReadU8()};
  }
};

}  // namespace vantor
