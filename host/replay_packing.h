// Replay bodies as bare LZMA streams: no container and no end marker, since the replay's head carries the size and the
// coder's properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace vantor {

inline constexpr size_t kLzmaPropsSize = 5;

// Nothing, and `props` untouched, when the result would be longer than `capacity`.
std::optional<ByteBuffer> PackBody(ByteSpan body, size_t capacity, std::span<uint8_t, kLzmaPropsSize> props);

// Nothing unless the stream holds exactly `body_size` bytes.
std::optional<ByteBuffer> UnpackBody(ByteSpan packed, size_t body_size, std::span<const uint8_t, kLzmaPropsSize> props);

}  // namespace vantor
