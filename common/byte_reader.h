// The one reader for bytes that come from outside: packets, duel messages, replies and files. Integers are
// little-endian. A read past the end yields zeros and turns ok() false for good, so a caller reads a whole record and
// then checks once, before it changes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/packed_location.h"

namespace vantor {

using ByteSpan = std::span<const uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  uint8_t ReadU8() { return ReadUnsigned<uint8_t>(); }
  uint16_t ReadU16() { return ReadUnsigned<uint16_t>(); }
  uint32_t ReadU32() { return ReadUnsigned<uint32_t>(); }
  int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
  int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  PackedLocation ReadLocation() { return PackedLocation::FromWord(ReadU32()); }

  // The next `count` bytes, borrowed from the input; empty when there are fewer.
  ByteSpan ReadBytes(size_t count) {
    if (!ok_ || count > remaining()) {
      Fail();
      return {};
    }
    const ByteSpan taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }
  ByteSpan ReadRest() { return ReadBytes(remaining()); }
  void Skip(size_t count) { ReadBytes(count); }

  // Marks the input as bad, for a caller that read a value which cannot be right.
  void Fail() {
    ok_ = false;
    position_ = bytes_.size();
  }

  bool ok() const { return ok_; }
  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }

 private:
  template <typename Unsigned>
  Unsigned ReadUnsigned() {
    const ByteSpan bytes = ReadBytes(sizeof(Unsigned));
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i) value |= uint32_t{bytes[i]} << (8 * i);
    return static_cast<Unsigned>(value);
  }

  ByteSpan bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace vantor
