// A texture onto which a font packs its rendered glyphs, one to a square slot, so that a text is one batched draw.
// Placing a glyph never touches the texture: any thread may measure, while only the drawing thread uploads.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <vector>

#include "common/engine_ref.h"

struct FT_Bitmap_;

namespace vantor {

class GlyphPage;

struct GlyphEntry {
  GlyphPage* page = nullptr;
  irr::core::recti source_rect;  // on the page
  irr::core::vector2di offset;   // from the pen to the bitmap's left edge, and from the baseline up to its top
  int advance = 0;               // in pixels
};

class GlyphPage {
 public:
  // How many glyphs of a font of `pixel_size` fit on a page of `size`.
  static uint32_t SlotCount(const irr::core::dimension2du& size, uint32_t pixel_size);

  GlyphPage(irr::video::IVideoDriver* driver, const irr::io::path& name, const irr::core::dimension2du& size,
            uint32_t pixel_size, bool one_bit);
  ~GlyphPage();
  GlyphPage(const GlyphPage&) = delete;
  GlyphPage& operator=(const GlyphPage&) = delete;

  bool HasRoom() const { return used_slots < SlotCount(size, pixel_size); }
  // Gives the bitmap the next slot, cut to fit it, and returns where it will lie on the texture.
  irr::core::recti Place(const FT_Bitmap_& bitmap);
  // Copies the glyphs placed since the last update to the texture. Without a texture they wait for the next one.
  void UpdateTexture();
  irr::video::ITexture* Texture() const { return texture; }
  EngineRef<irr::video::IImage> CopyImage(const irr::core::recti& source);

  void QueueDraw(const irr::core::position2di& position, const irr::core::recti& source);
  void FlushDraws(const irr::core::recti* clip, irr::video::SColor colour);

 private:
  struct QueuedGlyph {
    irr::core::position2di corner;
    EngineRef<irr::video::IImage> image;
  };

  EngineRef<irr::video::IImage> MakeImage(const FT_Bitmap_& bitmap, const irr::core::dimension2du& extent) const;
  irr::video::ITexture* CreateTexture() const;

  irr::video::IVideoDriver* driver;
  irr::io::path name;
  irr::core::dimension2du size;
  uint32_t pixel_size;
  bool one_bit;
  irr::video::ITexture* texture = nullptr;
  bool cleared = false;
  uint32_t used_slots = 0;
  std::vector<QueuedGlyph> queue;
  irr::core::array<irr::core::position2di> draw_positions;
  irr::core::array<irr::core::recti> draw_rects;
};

}  // namespace vantor
