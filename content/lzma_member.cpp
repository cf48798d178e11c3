#include "content/lzma_member.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/byte_reader.h"

namespace vantor {
namespace {

// A zip member's LZMA data opens with the coder's version and the size of its properties, then the properties.
constexpr size_t kVersionSize = 2;
constexpr size_t kPropertiesSize = 5;
constexpr size_t kInputChunk = 64 << 10;

struct StreamEnd {
  void operator()(lzma_stream* stream) const { lzma_end(stream); }
};

bool ReadExactly(zip_file_t& packed, uint8_t* into, size_t count) {
  return zip_fread(&packed, into, count) == static_cast<zip_int64_t>(count);
}

// The coder's properties, with a dictionary no larger than the member: a true stream never reaches further back than
// its own start, and a hostile one must not make the coder take gigabytes for it.
bool ReadProperties(zip_file_t& packed, size_t size, lzma_options_lzma& options) {
  std::array<uint8_t, kVersionSize + sizeof(uint16_t) + kPropertiesSize> header;
  if (!ReadExactly(packed, header.data(), header.size())) return false;
  ByteReader reader(header);
  reader.Skip(kVersionSize);
  if (reader.ReadU16() != kPropertiesSize) return false;
  lzma_filter filter{.id = LZMA_FILTER_LZMA1, .options = nullptr};
  if (lzma_properties_decode(&filter, nullptr, header.data() + kVersionSize + sizeof(uint16_t), kPropertiesSize) !=
      LZMA_OK) {
    return false;
  }
  options = *static_cast<lzma_options_lzma*>(filter.options);
  std::free(filter.options);
  options.dict_size = std::max<uint64_t>(LZMA_DICT_SIZE_MIN, std::min<uint64_t>(options.dict_size, size));
  return true;
}

}  // namespace

std::optional<std::unique_ptr<char[]>> UnpackLzmaMember(zip_file_t& packed, size_t size, uint32_t crc) {
  lzma_options_lzma options;
  if (!ReadProperties(packed, size, options)) return std::nullopt;
  const lzma_filter filters[] = {{.id = LZMA_FILTER_LZMA1, .options = &options}, {.id = LZMA_VLI_UNKNOWN}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return std::nullopt;
  const std::unique_ptr<lzma_stream, StreamEnd> ending(&stream);

  // One byte of room past the size shows a stream that would produce more.
  auto bytes = std::make_unique_for_overwrite<char[]>(size + 1);
  stream.next_out = reinterpret_cast<uint8_t*>(bytes.get());
  stream.avail_out = size + 1;
  std::array<uint8_t, kInputChunk> input;
  for (;;) {
    const zip_int64_t count = zip_fread(&packed, input.data(), input.size());
    if (count <= 0) break;
    stream.next_in = input.data();
    stream.avail_in = static_cast<size_t>(count);
    const lzma_ret result = lzma_code(&stream, LZMA_RUN);
    if (result == LZMA_STREAM_END) break;
    if (result != LZMA_OK || stream.avail_out == 0) return std::nullopt;
  }
  if (stream.total_out != size) return std::nullopt;
  if (lzma_crc32(reinterpret_cast<const uint8_t*>(bytes.get()), size, 0) != crc) return std::nullopt;
  return bytes;
}

}  // namespace vantor
