#include "shell/picture_header.h"

#include <algorithm>
#include <array>
#include <span>

namespace vantor {
namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<uint8_t, 4> kPngHeaderChunk = {'I', 'H', 'D', 'R'};
constexpr uint8_t kJpegMarker = 0xFF;
constexpr uint8_t kJpegStart = 0xD8;

// The picture formats store their sizes big-endian.
uint32_t ReadBig(ByteReader& reader, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | reader.ReadU8();
  return value;
}

bool Takes(ByteReader& reader, std::span<const uint8_t> expected) {
  const ByteSpan bytes = reader.ReadBytes(expected.size());
  return reader.ok() && std::equal(bytes.begin(), bytes.end(), expected.begin());
}

std::optional<PictureSize> ReadPngSize(ByteReader reader) {
  reader.Skip(kPngSignature.size() + sizeof(uint32_t));  // the chunk's length
  if (!Takes(reader, kPngHeaderChunk)) return std::nullopt;
  const uint32_t width = ReadBig(reader, 4);
  const uint32_t height = ReadBig(reader, 4);
  return reader.ok() ? std::optional(PictureSize{width, height}) : std::nullopt;
}

// The frame markers, which carry the size: C0 to CF but for the tables C4, C8 and CC.
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: the restarts, the start and the temporary one.
bool StandsAlone(uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01; }

// Walks the segments up to the frame; the picture data after it is never reached.
std::optional<PictureSize> ReadJpegSize(ByteReader reader) {
  reader.Skip(2);
  while (reader.ok()) {
    // Stray bytes between two segments, which some tools leave, are passed over as the decoder passes over them.
    while (reader.ReadU8() != kJpegMarker && reader.ok()) continue;
    uint8_t marker = reader.ReadU8();
    while (marker == kJpegMarker && reader.ok()) marker = reader.ReadU8();  // fill bytes
    if (StandsAlone(marker)) continue;
    const uint32_t length = ReadBig(reader, 2);
    if (IsFrameMarker(marker)) {
      reader.Skip(1);  // the sample precision
      const uint32_t height = ReadBig(reader, 2);
      const uint32_t width = ReadBig(reader, 2);
      return reader.ok() ? std::optional(PictureSize{width, height}) : std::nullopt;
    }
    if (length < 2) return std::nullopt;
    reader.Skip(length - 2);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureSize> ReadPictureSize(ByteSpan start) {
  if (start.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), start.begin())) {
    return ReadPngSize(ByteReader(start));
  }
  if (IsJpeg(start)) return ReadJpegSize(ByteReader(start));
  return std::nullopt;
}

bool IsJpeg(ByteSpan start) { return start.size() >= 2 && start[0] == kJpegMarker && start[1] == kJpegStart; }

bool IsDecodablePicture(ByteSpan start) {
  const auto size = ReadPictureSize(start);
  return size && size->width > 0 && size->height > 0 && size->width <= kMaxPictureSide &&
         size->height <= kMaxPictureSide && uint64_t{size->width} * size->height <= kMaxPicturePixels;
}

}  // namespace vantor
