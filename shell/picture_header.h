// What a picture's first bytes say of its size, read before the engine decodes it. The engine's decoders make room for
// every pixel that a header claims, so a file of a few hundred bytes could ask for gigabytes and seconds of decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/byte_reader.h"

namespace vantor {

// Enough for the header and the segments that come before a JPEG's frame, such as its camera data.
inline constexpr size_t kPictureHeaderBytes = 256 * 1024;

// The largest picture decoded, far past any card picture or background in use: 128 MiB once decoded.
inline constexpr uint32_t kMaxPictureSide = 8192;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{4096} * 4096 * 2;

struct PictureSize {
  uint32_t width;
  uint32_t height;
};

// The size of a JPEG or PNG picture from its first bytes; none for any other kind, or when the size is not among them.
std::optional<PictureSize> ReadPictureSize(ByteSpan start);

// Whether a picture is of a kind the program shows, and small enough to decode.
bool IsDecodablePicture(ByteSpan start);

bool IsJpeg(ByteSpan start);

}  // namespace vantor
