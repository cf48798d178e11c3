/*
 * Shrinks or enlarges a picture by weighing each source pixel by the area it shares with a target
 * pixel. Rows and columns are independent, so their shares are worked out once for each direction,
 * and the average multiplies the two weights.
 */
#include "shell/image_resampling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vantor {
namespace {

// How much of a source row or column falls within one target row or column.
struct Share {
  uint32_t index;
  double weight;
};
using Span = std::vector<Share>;

// Lists, for each target position, the source positions it touches. From 3 to 2, the first target
// covers 0 to 1.5 and gets index 0 with weight 1 and index 1 with weight 0.5.
std::vector<Span> SpansAlong(uint32_t source_length, uint32_t target_length) {
  std::vector<Span> spans(target_length);
  for (uint32_t i = 0; i < target_length; ++i) {
    const double from = static_cast<double>(i) * source_length / target_length;
    const double to = from + static_cast<double>(source_length) / target_length;
    // The second test keeps a rounding error in `to` from reaching past the last source position.
    for (auto index = static_cast<uint32_t>(from); index < to && index < source_length; ++index) {
      spans[i].push_back({index, 1 - std::max(0.0, from - index) - std::max(0.0, index + 1 - to)});
    }
  }
  return spans;
}

// The image as rows of 0xAARRGGBB, so that its format is decoded once a pixel rather than once a use.
std::vector<uint32_t> PixelsOf(const irr::video::IImage& image) {
  const irr::core::dimension2du size = image.getDimension();
  std::vector<uint32_t> pixels;
  pixels.reserve(size.getArea());
  for (uint32_t y = 0; y < size.Height; ++y) {
    for (uint32_t x = 0; x < size.Width; ++x) pixels.push_back(image.getPixel(x, y).color);
  }
  return pixels;
}

// `width` is the length of a source row, used to find a pixel in the flat array.
uint32_t Average(const uint32_t* pixels, size_t width, const Span& rows, const Span& columns) {
  double alpha = 0, red = 0, green = 0, blue = 0, total = 0;
  for (const Share& row : rows) {
    for (const Share& column : columns) {
      const uint32_t pixel = pixels[row.index * width + column.index];
      const double weight = column.weight * row.weight;
      alpha += (pixel >> 24) * weight;
      red += (pixel >> 16 & 0xFF) * weight;
      green += (pixel >> 8 & 0xFF) * weight;
      blue += (pixel & 0xFF) * weight;
      total += weight;
    }
  }
  // Empty spans, as from a source without pixels, give transparent black instead of a division by
  // zero.
  if (total <= 0) return 0;
  // Adding 0.5 rounds to the nearest value, since the cast cuts off the fraction.
  const auto rounded = [total](double sum) { return static_cast<uint32_t>(sum / total + 0.5); };
  return irr::video::SColor(rounded(alpha), rounded(red), rounded(green), rounded(blue)).color;
}

}  // namespace

void ResampleImage(const irr::video::IImage& source, irr::video::IImage& target) {
  const irr::core::dimension2du from = source.getDimension();
  const irr::core::dimension2du to = target.getDimension();
  const std::vector<Span> rows = SpansAlong(from.Height, to.Height);
  const std::vector<Span> columns = SpansAlong(from.Width, to.Width);
  const std::vector<uint32_t> pixels = PixelsOf(source);
  for (uint32_t y = 0; y < to.Height; ++y) {
    for (uint32_t x = 0; x < to.Width; ++x)
      target.setPixel(x, y, Average(pixels.data(), from.Width, rows[y], columns[x]));
  }
}

}  // namespace vantor
