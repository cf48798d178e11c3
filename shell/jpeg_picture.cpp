#include "shell/jpeg_picture.h"

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// The library's header needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "shell/picture_header.h"

namespace vantor {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
// The level at which the library reports what it steps over: damage that it patches up, or a slip of the maker's.
constexpr int kWarning = -1;
constexpr int kFullByte = 255;
// A progressive picture comes in a dozen scans or so, and each scan passes over the whole picture however few bytes it
// has: a file of one megabyte can repeat a scan 40,000 times and keep the decoding busy for minutes.
constexpr int kMaxScans = 256;

// All that one decoding holds. It lives apart from the function that sets the jump, so that a jump back from deep in
// the library skips no release: the caller gives it all back, whichever way the decoding ended.
struct Decoding {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr source{};
  jpeg_progress_mgr progress{};
  std::jmp_buf failed{};
  irr::io::IReadFile* file = nullptr;
  std::array<JOCTET, kReadChunk> chunk{};
  EngineRef<irr::video::IImage> image;
  std::vector<JSAMPLE> four_colour_row;
};

Decoding& DecodingOf(j_common_ptr info) { return *static_cast<Decoding*>(info->client_data); }
Decoding& DecodingOf(j_decompress_ptr info) { return *static_cast<Decoding*>(info->client_data); }

[[noreturn]] void Fail(j_common_ptr info) { std::longjmp(DecodingOf(info).failed, 1); }

// Slips that other tools make in pictures that are whole: bytes left between two parts, an unknown version or colour
// note, a scan header that a plain picture does not need. Every other warning means that the library had to patch up
// the picture, filling in grey or skipping data, and it shows as unknown rather than half grey.
bool LeavesThePictureWhole(int message) {
  switch (message) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_ICC: return true;
    default: return false;
  }
}

void FailOnDamage(j_common_ptr info, int level) {
  if (level == kWarning && !LeavesThePictureWhole(info->err->msg_code)) Fail(info);
}

void StopAtTooManyScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) Fail(info);
}

void StartSource(j_decompress_ptr) {}
void EndSource(j_decompress_ptr) {}

boolean FillSource(j_decompress_ptr info) {
  Decoding& decoding = DecodingOf(info);
  const irr::s32 read = decoding.file->read(decoding.chunk.data(), static_cast<irr::u32>(decoding.chunk.size()));
  if (read <= 0) ERREXIT(info, JERR_INPUT_EOF);
  decoding.source.next_input_byte = decoding.chunk.data();
  decoding.source.bytes_in_buffer = static_cast<size_t>(read);
  return TRUE;
}

// A segment that the decoding passes over, such as camera data, is never read.
void SkipSource(j_decompress_ptr info, long count) {
  jpeg_source_mgr& source = DecodingOf(info).source;
  if (count <= 0) return;
  if (static_cast<size_t>(count) <= source.bytes_in_buffer) {
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
    return;
  }
  const long beyond = count - static_cast<long>(source.bytes_in_buffer);
  source.bytes_in_buffer = 0;
  if (!DecodingOf(info).file->seek(beyond, true)) ERREXIT(info, JERR_INPUT_EOF);
}

bool IsFourColour(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// Four-colour pictures of the usual tools store their inks inverted, and say so in their own marker.
void FourColourToRgb(const Decoding& decoding, uint8_t* rgb) {
  const bool inverted = decoding.info.saw_Adobe_marker;
  const std::vector<JSAMPLE>& inks = decoding.four_colour_row;
  for (size_t pixel = 0; pixel < decoding.info.output_width; ++pixel) {
    const JSAMPLE* ink = &inks[pixel * 4];
    const int black = inverted ? ink[3] : kFullByte - ink[3];
    for (int channel = 0; channel < 3; ++channel) {
      const int colour = inverted ? ink[channel] : kFullByte - ink[channel];
      rgb[pixel * 3 + channel] = static_cast<uint8_t>(colour * black / kFullByte);
    }
  }
}

bool FitsTheBound(const jpeg_decompress_struct& info) {
  return info.image_width <= kMaxPictureSide && info.image_height <= kMaxPictureSide &&
         uint64_t{info.image_width} * info.image_height <= kMaxPicturePixels;
}

// Nothing made here may need a destructor: a jump back from the library lands at the `setjmp` and skips them.
bool DecodeInto(Decoding& decoding, irr::video::IVideoDriver& driver) {
  if (setjmp(decoding.failed)) return false;
  jpeg_decompress_struct& info = decoding.info;
  jpeg_create_decompress(&info);
  info.src = &decoding.source;
  info.progress = &decoding.progress;
  jpeg_read_header(&info, TRUE);
  if (!FitsTheBound(info)) return false;
  const bool four_colour = IsFourColour(info.jpeg_color_space);
  info.out_color_space = four_colour ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);

  decoding.image.reset(
      driver.createImage(irr::video::ECF_R8G8B8, irr::core::dimension2du(info.output_width, info.output_height)));
  if (!decoding.image) return false;
  if (four_colour) decoding.four_colour_row.resize(size_t{info.output_width} * 4);
  auto* const pixels = static_cast<uint8_t*>(decoding.image->lock());
  const size_t pitch = decoding.image->getPitch();
  while (info.output_scanline < info.output_height) {
    uint8_t* const rgb = pixels + size_t{info.output_scanline} * pitch;
    JSAMPROW row = four_colour ? decoding.four_colour_row.data() : rgb;
    jpeg_read_scanlines(&info, &row, 1);
    if (four_colour) FourColourToRgb(decoding, rgb);
  }
  decoding.image->unlock();
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

EngineRef<irr::video::IImage> DecodeJpeg(irr::video::IVideoDriver& driver, irr::io::IReadFile& file) {
  const auto decoding = std::make_unique<Decoding>();
  decoding->file = &file;
  decoding->info.err = jpeg_std_error(&decoding->errors);
  decoding->errors.error_exit = Fail;
  decoding->errors.emit_message = FailOnDamage;
  decoding->info.client_data = decoding.get();
  decoding->source = {.init_source = StartSource,
                      .fill_input_buffer = FillSource,
                      .skip_input_data = SkipSource,
                      .resync_to_restart = jpeg_resync_to_restart,
                      .term_source = EndSource};
  decoding->progress.progress_monitor = StopAtTooManyScans;
  const bool decoded = DecodeInto(*decoding, driver);
  jpeg_destroy_decompress(&decoding->info);
  if (!decoded) return nullptr;
  return std::move(decoding->image);
}

}  // namespace vantor
