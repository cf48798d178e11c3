// Duel messages taken apart for tests. The layouts are written down here a second time, apart from the product's
// readers and writers, so that a slip on either side shows.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace vantor {

struct CoreMessage {
  uint8_t type = 0;
  ByteBuffer bytes;  // the whole message, its type byte included

  ByteReader Body() const { return ByteReader(ByteSpan(bytes).subspan(1)); }

  // The name without "DMSG_", then the fields: "MOVE 101 0:hand:0:10 0:monster:2:1 0x400". A place reads
  // controller:location:sequence, then the position where the message has one; a list stands in brackets.
  std::string Text() const;

  bool operator==(const CoreMessage&) const = default;
};

// Cuts a batch into its messages. Throws on an unknown type or a message cut short.
std::vector<CoreMessage> SplitMessages(ByteSpan batch);

std::string MessageName(uint8_t type);

inline void PrintTo(const CoreMessage& message, std::ostream* out) { *out << message.Text(); }

}  // namespace vantor
