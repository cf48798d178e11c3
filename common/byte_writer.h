// Appends little-endian values to a growing buffer: `ByteWriter(out).U8(player).U32(amount)`. Each writer keeps the low
// bits of what it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/packed_location.h"

namespace vantor {

using ByteBuffer = std::vector<uint8_t>;

class ByteWriter {
 public:
  explicit ByteWriter(ByteBuffer& out) : out_(&out) {}

  ByteWriter& U8(uint32_t value) { return Append(value, sizeof(uint8_t)); }
  ByteWriter& U16(uint32_t value) { return Append(value, sizeof(uint16_t)); }
  ByteWriter& U32(uint32_t value) { return Append(value, sizeof(uint32_t)); }
  ByteWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
  ByteWriter& Location(PackedLocation place) { return U32(place.Word()); }
  ByteWriter& Bytes(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) out_->push_back(byte);
    return *this;
  }
  ByteWriter& Zeros(size_t count) {
    out_->resize(out_->size() + count);
    return *this;
  }

  // Fills in a length or a flag word that was written as a placeholder at `offset`.
  void PatchU32(size_t offset, uint32_t value) {
    for (size_t i = 0; i < sizeof(value); ++i) out_->at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }

  size_t size() const { return out_->size(); }

 private:
  ByteWriter& Append(uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) out_->push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }

  ByteBuffer* out_;
};

}  // namespace vantor
