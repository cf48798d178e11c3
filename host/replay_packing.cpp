/*
 * Packs a replay body into a bare LZMA stream with liblzma's raw encoder, and unpacks one again.
 * The stream tells neither its length nor its settings, so unpacking takes both from the caller:
 * the exact unpacked size, and the property bytes that packing put out.
 */
#include "host/replay_packing.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace vantor {
namespace {

constexpr uint32_t kPackingLevel = 5;  // lc 3, lp 0, pb 2, and 32 fast bytes
constexpr uint32_t kDictionarySize = 1 << 24;

std::array<lzma_filter, 2> FilterChain(lzma_options_lzma* options) {
  return {{{LZMA_FILTER_LZMA1EXT, options}, {LZMA_VLI_UNKNOWN, nullptr}}};
}

}  // namespace

std::optional<ByteBuffer> PackBody(ByteSpan body, size_t capacity, std::span<uint8_t, kLzmaPropsSize> props) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, kPackingLevel);
  // Set after the preset, which fills in a dictionary size of its own.
  options.dict_size = kDictionarySize;
  const auto filters = FilterChain(&options);

  ByteBuffer packed(capacity);
  size_t written = 0;
  const lzma_ret result =
      lzma_raw_buffer_encode(filters.data(), nullptr, body.data(), body.size(), packed.data(), &written, capacity);
  // An output longer than `capacity` fails the encoder, and `props` is then never written. On
  // success its first byte is 93, from pb, lp and lc as (2 * 5 + 0) * 9 + 3, and the dictionary
  // size follows.
  if (result != LZMA_OK || lzma_properties_encode(filters.data(), props.data()) != LZMA_OK) return std::nullopt;
  packed.resize(written);
  return packed;
}

std::optional<ByteBuffer> UnpackBody(ByteSpan packed, size_t body_size,
                                     std::span<const uint8_t, kLzmaPropsSize> props) {
  auto filters = FilterChain(nullptr);
  if (lzma_properties_decode(filters.data(), nullptr, props.data(), props.size()) != LZMA_OK) return std::nullopt;
  const std::unique_ptr<void, void (*)(void*)> allocation(filters[0].options, std::free);
  auto& options = *static_cast<lzma_options_lzma*>(allocation.get());
  // No match reaches further back than the body is long, whatever dictionary a stranger's file asks for.
  options.dict_size = std::max<size_t>(body_size, LZMA_DICT_SIZE_MIN);
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  // A stream without an end marker ends, for the decoder, once this many bytes have come out.
  lzma_set_ext_size(options, body_size);

  lzma_stream stream = LZMA_STREAM_INIT;
  const std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> decoder(&stream, lzma_end);
  if (lzma_raw_decoder(&stream, filters.data()) != LZMA_OK) return std::nullopt;
  ByteBuffer body(body_size);
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  stream.next_out = body.data();
  stream.avail_out = body.size();
  // The whole input is at hand, so a stream that does not end within this one call is cut or
  // damaged.
  if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END || stream.avail_out != 0) return std::nullopt;
  return body;
}

}  // namespace vantor
