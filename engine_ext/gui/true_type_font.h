// The font of every text on the screen: a TrueType or OpenType file rasterised at one pixel size.
//
// Glyphs load when a character is first measured or drawn, so even the const operations change the font, and fonts of
// one file share a face. Nothing here locks: callers serialise all use of all fonts.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/engine_ref.h"
#include "engine_ext/gui/glyph_page.h"
#include "engine_ext/gui/utf16_string.h"

namespace vantor {

class FontFace;

class CGUITrueTypeFont final : public irr::gui::IGUIFont {
 public:
  // The caller owns the one reference of the new font. Null when the file is no font or the size is unusable.
  static CGUITrueTypeFont* CreateFont(irr::gui::IGUIEnvironment* environment, const irr::io::path& file_name,
                                      uint32_t pixel_size, bool antialias = true, bool transparency = true);
  // The same, reporting to the device's log.
  static CGUITrueTypeFont* CreateFontOnDevice(irr::IrrlichtDevice* device, const irr::io::path& file_name,
                                              uint32_t pixel_size, bool antialias = true, bool transparency = true);
  ~CGUITrueTypeFont() override;

  void draw(const irr::core::stringw& text, const irr::core::recti& position, irr::video::SColor colour,
            bool centre_horizontally = false, bool centre_vertically = false,
            const irr::core::recti* clip = nullptr) override;
  irr::core::dimension2du getDimension(const wchar_t* text) const override;
  irr::s32 getCharacterFromPos(const wchar_t* text, irr::s32 pixel_x) const override;
  void setKerningWidth(irr::s32 kerning) override { kerning_width = kerning; }
  void setKerningHeight(irr::s32 kerning) override { kerning_height = kerning; }
  irr::s32 getKerningWidth(const wchar_t* letter = nullptr, const wchar_t* previous = nullptr) const override;
  irr::s32 getKerningHeight() const override { return kerning_height; }
  void setInvisibleCharacters(const wchar_t* text) override { SetHiddenCharsUtf16(Utf16String(text)); }

  // The character's advance, and how far it reaches down from the top of its line.
  irr::core::dimension2du MeasureGlyph(char32_t code_point) const;
  irr::core::dimension2du MeasureUtf16(const Utf16String& text) const;
  irr::core::dimension2du TopLineSize(const wchar_t* text) const;
  // The index of the character under the pixel, or -1 beyond the text's end.
  int CharIndexAtPixelUtf16(const Utf16String& text, int pixel_x) const;
  irr::core::vector2di KerningVector(char32_t code_point, char32_t previous) const;
  int KerningBetween(char32_t code_point, char32_t previous) const { return KerningVector(code_point, previous).X; }
  // Hidden characters take their width but are not drawn.
  void SetHiddenCharsUtf16(const Utf16String& characters) { hidden_chars.Assign(characters); }

  uint32_t PixelSize() const { return pixel_size; }
  bool AlphaBlendEnabled() const { return alpha_blend; }
  bool AutoHintingEnabled() const { return auto_hinting; }
  bool HintingEnabled() const { return hinting; }
  bool MonochromeEnabled() const { return monochrome; }
  // Each of these three throws all glyphs away, to be rendered again.
  void EnableAlphaBlend(bool enable);
  void EnableMonochrome(bool enable);
  void ConfigureHinting(bool enable, bool enable_auto_hinting);
  // How many code points around a newly met character load with it.
  void SetPreloadBatch(uint32_t count) { preload_batch = count; }
  // Bounds the pages opened from now on. A zero side stands for the driver's largest texture.
  void SetPageSizeLimit(const irr::core::dimension2du& limit) { page_size_limit = limit; }

  // The face's glyph for the character, else its replacement glyph, else 0. Loads the glyph.
  uint32_t GlyphIndexFor(char32_t code_point) const { return Find(code_point).index; }
  // Null when the character has no picture.
  EngineRef<irr::video::IImage> CopyGlyphImage(char32_t code_point);
  // Null when there is no such page, or nothing has been drawn from it yet.
  irr::video::ITexture* PageTextureAt(size_t index) const;
  // Adds the text to a 3D scene as one node per glyph, under `parent` or else under a new empty node.
  std::vector<irr::scene::ISceneNode*> CreateTextMeshNode(const wchar_t* text, irr::scene::ISceneManager* scene,
                                                          irr::scene::ISceneNode* parent, irr::video::SColor colour,
                                                          bool centre);

 private:
  // What a character resolves to, remembered so that a text costs one lookup per character and no FreeType call.
  struct Character {
    uint32_t index = 0;
    const GlyphEntry* glyph = nullptr;  // null when there is nothing to draw
    int advance = 0;
  };

  static CGUITrueTypeFont* Create(irr::gui::IGUIEnvironment* environment, irr::ILogger* logger,
                                  const irr::io::path& file_name, uint32_t pixel_size, bool antialias,
                                  bool transparency);
  explicit CGUITrueTypeFont(irr::gui::IGUIEnvironment* environment);
  bool LoadFontFile(const irr::io::path& file_name, uint32_t size, bool antialias, bool transparency,
                    irr::ILogger* logger);

  const Character& Find(char32_t code_point) const;
  Character Resolve(char32_t code_point) const;
  void PreloadRange(char32_t first, uint32_t count) const;
  const GlyphEntry* Preload(uint32_t index) const;
  int32_t LoadFlags() const;
  irr::core::dimension2du PageSize() const;
  GlyphPage* LastPageWithRoom() const;
  GlyphPage* AddGlyphPage(bool one_bit) const;
  void ResetGlyphs();

  // The side of the blank that stands in for a character without a glyph.
  int BlankSize(char32_t code_point) const;
  // From the pen, which runs along the top of the line, to the glyph's top-left corner.
  irr::core::vector2di GlyphOffset(const GlyphEntry& glyph) const;
  // Valid until the next call.
  const Utf16String& Convert(const wchar_t* text) const;
  template <typename OnLine>
  void ForEachLineWidth(const Utf16String& text, OnLine on_line) const;
  void QueueGlyphs(const Utf16String& text, irr::core::position2di origin);

  bool monochrome = false;
  bool alpha_blend = true;
  bool hinting = true;
  bool auto_hinting = true;
  uint32_t pixel_size = 0;
  uint32_t preload_batch = 1;
  irr::core::dimension2du page_size_limit;
  int ascender_px = 0;
  int line_height = 0;
  int kerning_width = 0;
  int kerning_height = 0;
  Utf16String hidden_chars{L" "};

  irr::gui::IGUIEnvironment* environment;
  EngineRef<irr::video::IVideoDriver> driver;  // before `pages`, whose textures it must outlive
  std::shared_ptr<FontFace> face;
  mutable std::vector<std::unique_ptr<GlyphPage>> pages;
  // Only loaded glyphs, by glyph index: a CJK face has tens of thousands, of which few are ever shown.
  mutable std::unordered_map<uint32_t, GlyphEntry> glyphs;
  mutable std::unordered_map<char32_t, Character> characters;
  mutable std::unordered_map<uint64_t, irr::core::vector2di> kerning_pairs;
  mutable Utf16String converted;
};

}  // namespace vantor
