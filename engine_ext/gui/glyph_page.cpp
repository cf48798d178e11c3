/*
 * Packs rendered glyphs into the slots of one texture and draws text from it in batches. Place
 * reserves a slot and queues a copy of the glyph's pixels; UpdateTexture later creates the texture
 * if needed, clears it once and copies the queue onto it. QueueDraw gathers positions and source
 * rectangles, and FlushDraws uploads waiting glyphs before it draws them all in one call. Place
 * does not check for space, so HasRoom has to be asked first.
 */
#include "engine_ext/gui/glyph_page.h"

#include <ft2build.h>

#include <algorithm>

#include FT_FREETYPE_H

namespace vantor {
namespace {

using irr::core::dimension2du;
using irr::core::position2di;
using irr::core::recti;
using irr::video::IImage;
using irr::video::ITexture;
using irr::video::IVideoDriver;
using irr::video::SColor;

// White, so that a glyph takes the colour of its text and its edges blend without a dark fringe.
SColor White(uint32_t alpha) { return {alpha, 255, 255, 255}; }

// Half as much again as the font's size, for glyphs that exceed it: 24 pixels for a size of 16.
uint32_t SlotSide(uint32_t pixel_size) { return pixel_size + pixel_size / 2; }

// Half a pixel size stays free along each edge of a page.
uint32_t SlotsAlong(uint32_t side, uint32_t pixel_size) {
  // A side of 256 at size 16 gives (256 - 16) / 24 = 10 slots. The comparison keeps the unsigned
  // subtraction from wrapping around on a page smaller than the font.
  return side > pixel_size ? (side - pixel_size) / SlotSide(pixel_size) : 0;
}

uint32_t Coverage(const FT_Bitmap& bitmap, int x, int y) {
  const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
  // One-bit rows hold eight pixels a byte, the leftmost in the highest bit: x = 10 tests 0x20 of
  // byte 1.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] & (0x80 >> x % 8)) ? 255 : 0;
  return static_cast<uint32_t>(static_cast<float>(row[x]) / bitmap.num_grays * 255);
}

// Switches a texture creation flag off for as long as it lives.
class WithoutFlag {
 public:
  WithoutFlag(IVideoDriver* driver, irr::video::E_TEXTURE_CREATION_FLAG flag)
      : driver(driver), flag(flag), was_set(driver->getTextureCreationFlag(flag)) {
    driver->setTextureCreationFlag(flag, false);
  }
  ~WithoutFlag() { driver->setTextureCreationFlag(flag, was_set); }

 private:
  IVideoDriver* driver;
  irr::video::E_TEXTURE_CREATION_FLAG flag;
  bool was_set;
};

// Lends `use` the texture's pixels as an image, if there is a texture and it has pixels.
template <typename Use>
void WithPixels(IVideoDriver* driver, ITexture* texture, irr::video::E_TEXTURE_LOCK_MODE mode, Use use) {
  void* pixels = texture ? texture->lock(mode) : nullptr;
  if (!pixels) return;
  // The image works directly on the locked memory, so what `use` writes lands in the texture, and
  // destroying the image leaves that memory alone. The pixels are valid only until the unlock, so
  // `use` must not keep the image.
  const EngineRef<IImage> image(driver->createImageFromData(texture->getColorFormat(), texture->getSize(), pixels,
                                                            /*ownForeignMemory=*/true, /*deleteMemory=*/false));
  use(*image);
  texture->unlock();
}

// The engine's own copy loses transparency between formats, and one face may mix one-bit and grey glyphs.
void CopyPixels(const IImage& from, IImage& to, position2di corner) {
  const dimension2du size = from.getDimension();
  for (uint32_t y = 0; y < size.Height; ++y) {
    for (uint32_t x = 0; x < size.Width; ++x) to.setPixel(corner.X + x, corner.Y + y, from.getPixel(x, y));
  }
}

}  // namespace

uint32_t GlyphPage::SlotCount(const dimension2du& size, uint32_t pixel_size) {
  return SlotsAlong(size.Width, pixel_size) * SlotsAlong(size.Height, pixel_size);
}

GlyphPage::GlyphPage(IVideoDriver* driver, const irr::io::path& name, const dimension2du& size, uint32_t pixel_size,
                     bool one_bit)
    : driver(driver), name(name), size(size), pixel_size(pixel_size), one_bit(one_bit) {}

GlyphPage::~GlyphPage() {
  // The page holds no reference of its own; the driver owns the texture and is asked to let it go.
  if (texture) driver->removeTexture(texture);
}

recti GlyphPage::Place(const FT_Bitmap& bitmap) {
  const uint32_t side = SlotSide(pixel_size);
  const uint32_t per_row = SlotsAlong(size.Width, pixel_size);
  const uint32_t slot = used_slots++;
  // With a page 256 wide and size 16, slot 13 is column 3 of row 1, so its corner is (3 * 24 + 8,
  // 1 * 24 + 8) = (80, 32).
  const position2di corner(slot % per_row * side + pixel_size / 2, slot / per_row * side + pixel_size / 2);
  // A bitmap larger than its slot loses its right and bottom edges rather than running into the
  // neighbours.
  const dimension2du extent(std::min(bitmap.width, side), std::min(bitmap.rows, side));
  // The pixels are copied now because FreeType reuses a glyph's bitmap for the next one it loads.
  // An empty bitmap, such as that of a space, still uses up its slot but queues nothing.
  if (auto image = MakeImage(bitmap, extent)) queue.push_back({corner, std::move(image)});
  return {corner, extent};
}

EngineRef<IImage> GlyphPage::MakeImage(const FT_Bitmap& bitmap, const dimension2du& extent) const {
  const bool known_mode = bitmap.pixel_mode == FT_PIXEL_MODE_MONO || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  if (!known_mode || extent.getArea() == 0) return nullptr;
  EngineRef<IImage> image(driver->createImage(irr::video::ECF_A8R8G8B8, extent));
  for (uint32_t y = 0; y < extent.Height; ++y) {
    for (uint32_t x = 0; x < extent.Width; ++x) image->setPixel(x, y, White(Coverage(bitmap, x, y)));
  }
  return image;
}

ITexture* GlyphPage::CreateTexture() const {
  const WithoutFlag no_mip_maps(driver, irr::video::ETCF_CREATE_MIP_MAPS);
  // With this flag on, the driver may choose a 32-bit format over the 16-bit one requested for
  // one-bit glyphs.
  const WithoutFlag own_depth(driver, irr::video::ETCF_ALWAYS_32_BIT);
  return driver->addTexture(size, name, one_bit ? irr::video::ECF_A1R5G5B5 : irr::video::ECF_A8R8G8B8);
}

void GlyphPage::UpdateTexture() {
  // The first call goes on even with an empty queue, so that the texture exists and is cleared.
  if (cleared && queue.empty()) return;
  if (!texture) texture = CreateTexture();
  WithPixels(driver, texture, irr::video::ETLM_READ_WRITE, [this](IImage& page) {
    // Filling again later would wipe the glyphs already there. Flag and queue change only in here,
    // so if the texture cannot be locked, both stay as they are for the next attempt.
    if (!cleared) page.fill(White(0));
    cleared = true;
    for (const QueuedGlyph& glyph : queue) CopyPixels(*glyph.image, page, glyph.corner);
    queue.clear();
  });
}

EngineRef<IImage> GlyphPage::CopyImage(const recti& source) {
  // Glyphs still in the queue have to reach the texture first, or the copy would lack them. The
  // result is null if the texture cannot be had or locked.
  UpdateTexture();
  EngineRef<IImage> copy;
  WithPixels(driver, texture, irr::video::ETLM_READ_ONLY, [&](IImage& page) {
    copy.reset(driver->createImage(page.getColorFormat(), dimension2du(source.getSize())));
    page.copyTo(copy.get(), {0, 0}, source);
  });
  return copy;
}

void GlyphPage::QueueDraw(const position2di& position, const recti& source) {
  draw_positions.push_back(position);
  draw_rects.push_back(source);
}

void GlyphPage::FlushDraws(const recti* clip, SColor colour) {
  if (draw_positions.empty()) return;
  UpdateTexture();
  if (texture) driver->draw2DImageBatch(texture, draw_positions, draw_rects, clip, colour, /*useAlphaChannel=*/true);
  // Emptied even when there was no texture to draw from, so stale draws do not pile up. The arrays
  // keep their memory for the next text.
  draw_positions.set_used(0);
  draw_rects.set_used(0);
}

}  // namespace vantor
