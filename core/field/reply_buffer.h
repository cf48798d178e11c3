// The answer to the current prompt. Finished units also leave their results here for whoever queued them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor {

// The bytes are a stranger's, so no index is trusted: beyond the end, reads give 0 and writes are dropped.
// An index counts values of the accessor's own width.
class ReplyBuffer {
 public:
  static constexpr size_t kSize = 128;
  static constexpr int32_t kCancelled = -1;  // Also a pass.

  uint8_t U8(size_t index) const { return index < kSize ? bytes_[index] : 0; }
  int8_t I8(size_t index) const { return static_cast<int8_t>(U8(index)); }
  uint16_t U16(size_t index) const { return static_cast<uint16_t>(U8(2 * index) | U8(2 * index + 1) << 8); }
  int32_t Int(size_t index = 0) const {
    return static_cast<int32_t>(U16(2 * index) | uint32_t{U16(2 * index + 1)} << 16);
  }
  bool IsCancelled() const { return Int() == kCancelled; }

  void SetU8(size_t index, uint8_t value) {
    if (index < kSize) bytes_[index] = value;
  }
  void SetU16(size_t index, uint16_t value) {
    SetU8(2 * index, static_cast<uint8_t>(value));
    SetU8(2 * index + 1, static_cast<uint8_t>(value >> 8));
  }
  void SetInt(int32_t value) { SetInt(0, value); }
  void SetInt(size_t index, int32_t value) {
    SetU16(2 * index, static_cast<uint16_t>(value));
    SetU16(2 * index + 1, static_cast<uint16_t>(value >> 16));
  }
  // Replaces the whole buffer; what the bytes do not cover becomes 0.
  void Assign(std::span<const uint8_t> bytes) {
    bytes_.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), bytes_.begin());
  }

 private:
  std::array<uint8_t, kSize> bytes_{};
};

}  // namespace vantor
