// Making a font, and loading its glyphs onto pages.
#include "engine_ext/gui/true_type_font.h"

#include <algorithm>
#include <string>

#include "common/text.h"
#include "engine_ext/gui/font_face.h"

namespace vantor {
namespace {

using irr::core::dimension2du;

// FreeType measures in 64ths of a pixel.
constexpr int kUnitsPerPixel = 64;
// Handed to PreloadRange as a count from 0, so code points 0 to 126 are tried: ASCII up to the
// tilde.
constexpr uint32_t kPreloadedCodePoints = 127;
// Two descenders and an ideograph: the deepest of them decides the distance between lines.
constexpr char32_t kDeepCharacters[] = {U'g', U'j', 0x55B5};
// From here on a character without a glyph is taken to be full-width.
constexpr char32_t kFirstWideCharacter = 0x2000;
// Used when neither the caller's limit nor the driver names a usable size.
constexpr uint32_t kFallbackTextureSide = 1024;

// Each step doubles both the font size and the side, so up to 341 pixels a side measures at least
// twelve font sizes. A 24 pixel font gets 512, about 21 sizes across.
uint32_t PageSideFor(uint32_t pixel_size) {
  if (pixel_size <= 21) return 256;
  if (pixel_size <= 42) return 512;
  if (pixel_size <= 84) return 1024;
  if (pixel_size <= 168) return 2048;
  return 4096;
}

bool HasZeroSide(const dimension2du& size) { return size.Width == 0 || size.Height == 0; }

std::wstring CreationMessage(const irr::io::path& file_name, uint32_t size, bool antialias, bool transparency) {
  return L"Creating new font: " + Utf16String().AppendUtf8(file_name.c_str()).ToWide() + L" " + std::to_wstring(size) +
         L"pt " + (antialias ? L"+antialias " : L"-antialias ") + (transparency ? L"+transparency" : L"-transparency");
}

// FreeType may leave either name null, and a std::string must not be built from null, hence
// `or_empty`.
std::string PageName(FT_Face face, uint32_t pixel_size, size_t index) {
  const auto or_empty = [](const char* name) { return std::string(name ? name : ""); };
  return "TTFontGlyphPage_" + or_empty(face->family_name) + "." + or_empty(face->style_name) + "." +
         std::to_string(pixel_size) + "_" + std::to_string(index);
}

}  // namespace

CGUITrueTypeFont* CGUITrueTypeFont::CreateFont(irr::gui::IGUIEnvironment* environment, const irr::io::path& file_name,
                                               uint32_t pixel_size, bool antialias, bool transparency) {
  return Create(environment, nullptr, file_name, pixel_size, antialias, transparency);
}

CGUITrueTypeFont* CGUITrueTypeFont::CreateFontOnDevice(irr::IrrlichtDevice* device, const irr::io::path& file_name,
                                                       uint32_t pixel_size, bool antialias, bool transparency) {
  return Create(device->getGUIEnvironment(), device->getLogger(), file_name, pixel_size, antialias, transparency);
}

// The reference in `font` covers the failure path: when loading fails, the half-made font goes
// with it. `release` hands that one reference to the caller.
CGUITrueTypeFont* CGUITrueTypeFont::Create(irr::gui::IGUIEnvironment* environment, irr::ILogger* logger,
                                           const irr::io::path& file_name, uint32_t pixel_size, bool antialias,
                                           bool transparency) {
  if (!environment) return nullptr;
  EngineRef<CGUITrueTypeFont> font(new CGUITrueTypeFont(environment));
  return font->LoadFontFile(file_name, pixel_size, antialias, transparency, logger) ? font.release() : nullptr;
}

// The driver belongs to the environment, so the font grabs a reference of its own, which its pages
// need until they are destroyed. The environment itself is kept as a plain pointer.
CGUITrueTypeFont::CGUITrueTypeFont(irr::gui::IGUIEnvironment* environment)
    : environment(environment), driver(Grab(environment->getVideoDriver())) {}

CGUITrueTypeFont::~CGUITrueTypeFont() = default;

// The settings are stored before anything else because PageSize, LoadFlags and Preload read them
// from the members.
bool CGUITrueTypeFont::LoadFontFile(const irr::io::path& file_name, uint32_t size, bool antialias, bool transparency,
                                    irr::ILogger* logger) {
  if (!driver || size == 0 || file_name.empty()) return false;
  pixel_size = size;
  monochrome = !antialias;
  alpha_blend = transparency;
  // Refuses a size of which not even one glyph would fit on a page, before the file is opened.
  if (GlyphPage::SlotCount(PageSize(), pixel_size) == 0) return false;

  LogFontMessage(logger, CreationMessage(file_name, size, antialias, transparency).c_str());
  face = FontFace::Open(file_name, environment->getFileSystem(), logger);
  if (!face) return false;
  // Must precede the measuring below, since GlyphOffset counts from the ascender. The division
  // drops the fraction: 1200 units are 18.75 pixels and give 18.
  ascender_px = face->AtSize(pixel_size)->size->metrics.ascender / kUnitsPerPixel;
  PreloadRange(0, kPreloadedCodePoints);
  // The extra pixel keeps lines apart. With an ascender of 18, a glyph whose top is 10 above the
  // baseline and whose picture is 15 high starts at 8 and ends at 23, so the line height becomes
  // at least 24.
  for (const char32_t deep : kDeepCharacters) line_height = std::max<int>(line_height, MeasureGlyph(deep).Height + 1);
  return true;
}

void CGUITrueTypeFont::EnableAlphaBlend(bool enable) {
  alpha_blend = enable;
  ResetGlyphs();
}

void CGUITrueTypeFont::EnableMonochrome(bool enable) {
  monochrome = enable;
  ResetGlyphs();
}

void CGUITrueTypeFont::ConfigureHinting(bool enable, bool enable_auto_hinting) {
  hinting = enable;
  auto_hinting = enable_auto_hinting;
  ResetGlyphs();
}

// Characters point at glyph entries and entries point at pages, so all three must go together,
// users first. Any GlyphEntry pointer held elsewhere dangles afterwards. The kerning pairs stay:
// they depend on the face and the pixel size, which the settings do not touch.
void CGUITrueTypeFont::ResetGlyphs() {
  characters.clear();
  glyphs.clear();
  pages.clear();
}

// The returned reference survives later insertions, because an unordered_map does not move its
// elements when it grows. Only ResetGlyphs ends it.
const CGUITrueTypeFont::Character& CGUITrueTypeFont::Find(char32_t code_point) const {
  const auto known = characters.find(code_point);
  return known != characters.end() ? known->second : characters.emplace(code_point, Resolve(code_point)).first->second;
}

// Tries the character's own glyph, then that of the replacement character, then a blank. The
// result is remembered by Find even when loading failed, so a failure is not retried for this
// character until ResetGlyphs.
CGUITrueTypeFont::Character CGUITrueTypeFont::Resolve(char32_t code_point) const {
  uint32_t index = FT_Get_Char_Index(face->Handle(), code_point);
  if (index == 0) index = FT_Get_Char_Index(face->Handle(), kReplacementCharacter);
  // The batch is centred on the character, and the minimum keeps its start from wrapping below 0.
  // With a batch of 32, code point 65 loads 49 to 80, and code point 5 starts at 0. The default
  // batch of 1 loads the character alone.
  if (!glyphs.contains(index))
    PreloadRange(code_point - std::min<uint32_t>(code_point, preload_batch / 2), preload_batch);
  if (index == 0) return {.advance = BlankSize(code_point)};
  // Still needed after the batch, which goes by code point and so need not contain the replacement
  // glyph.
  const GlyphEntry* glyph = Preload(index);
  return {index, glyph, glyph ? glyph->advance : 0};
}

// With an ascender of 18 a missing character below U+2000 takes 9 pixels, and one from there on
// takes 18.
int CGUITrueTypeFont::BlankSize(char32_t code_point) const {
  return code_point < kFirstWideCharacter ? ascender_px / 2 : ascender_px;
}

// Index 0 means that the face has no glyph for the code point, so it is skipped and uses no room
// on a page.
void CGUITrueTypeFont::PreloadRange(char32_t first, uint32_t count) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (const uint32_t index = FT_Get_Char_Index(face->Handle(), first + i)) Preload(index);
  }
}

// FreeType renders into the face's one glyph slot, which the next load overwrites, so the bitmap
// is placed on a page at once. AtSize comes with every load because fonts of other sizes may share
// the face. The page is chosen after rendering, since a new one needs to know whether the bitmap
// has one bit per pixel.
const GlyphEntry* CGUITrueTypeFont::Preload(uint32_t index) const {
  if (const auto loaded = glyphs.find(index); loaded != glyphs.end()) return &loaded->second;
  if (FT_Load_Glyph(face->AtSize(pixel_size), index, LoadFlags()) != 0) return nullptr;
  const FT_GlyphSlot rendered = face->Handle()->glyph;
  GlyphPage* page = LastPageWithRoom();
  if (!page) page = AddGlyphPage(rendered->bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
  if (!page) return nullptr;
  return &(glyphs[index] = {.page = page,
                            .source_rect = page->Place(rendered->bitmap),
                            .offset = {rendered->bitmap_left, rendered->bitmap_top},
                            .advance = static_cast<int>(rendered->advance.x / kUnitsPerPixel)});
}

// Monochrome switches hinting off whatever `hinting` says.
int32_t CGUITrueTypeFont::LoadFlags() const {
  int32_t flags = FT_LOAD_RENDER;
  if (!hinting) flags |= FT_LOAD_NO_HINTING;
  if (!auto_hinting) flags |= FT_LOAD_NO_AUTOHINT;
  if (monochrome) flags |= FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING;
  return flags;
}

// A square that exceeds the limit on either side gives way to the whole limit, not to a smaller
// square: a 48 pixel font wants 1024 by 1024, and under a limit of 512 by 2048 it gets 512 by
// 2048.
dimension2du CGUITrueTypeFont::PageSize() const {
  dimension2du limit = HasZeroSide(page_size_limit) ? driver->getMaxTextureSize() : page_size_limit;
  if (HasZeroSide(limit)) limit.set(kFallbackTextureSide, kFallbackTextureSide);
  const uint32_t side = PageSideFor(pixel_size);
  return side > limit.Width || side > limit.Height ? limit : dimension2du(side, side);
}

// Looking at the last page is enough, because a new one is opened only when the last is full.
GlyphPage* CGUITrueTypeFont::LastPageWithRoom() const {
  return !pages.empty() && pages.back()->HasRoom() ? pages.back().get() : nullptr;
}

GlyphPage* CGUITrueTypeFont::AddGlyphPage(bool one_bit) const {
  const dimension2du size = PageSize();
  // Checked again here because SetPageSizeLimit may have lowered the limit since the font was
  // loaded.
  if (GlyphPage::SlotCount(size, pixel_size) == 0) return nullptr;
  const std::string name = PageName(face->Handle(), pixel_size, pages.size());
  // Pages are held by pointer so that the addresses stored in glyph entries survive the vector's
  // growth.
  return pages.emplace_back(std::make_unique<GlyphPage>(driver.get(), name.c_str(), size, pixel_size, one_bit)).get();
}

irr::video::ITexture* CGUITrueTypeFont::PageTextureAt(size_t index) const {
  return index < pages.size() ? pages[index]->Texture() : nullptr;
}

EngineRef<irr::video::IImage> CGUITrueTypeFont::CopyGlyphImage(char32_t code_point) {
  const GlyphEntry* glyph = Find(code_point).glyph;
  return glyph ? glyph->page->CopyImage(glyph->source_rect) : nullptr;
}

// Either code point being 0, as at the start of a line, gives no spacing at all. The cache holds
// the face's pair kerning without the font's own spacing, so changes to that take effect at once.
irr::core::vector2di CGUITrueTypeFont::KerningVector(char32_t code_point, char32_t previous) const {
  if (code_point == 0 || previous == 0) return {0, 0};
  const irr::core::vector2di spacing(kerning_width, kerning_height);
  if (!FT_HAS_KERNING(face->Handle())) return spacing;
  // The previous character fills the upper 32 bits, so AV and VA are separate entries.
  const auto [pair, is_new] = kerning_pairs.try_emplace(uint64_t{previous} << 32 | code_point);
  if (is_new) {
    const uint32_t left = GlyphIndexFor(previous);
    const uint32_t right = GlyphIndexFor(code_point);
    FT_Vector kerning{};
    FT_Get_Kerning(face->AtSize(pixel_size), left, right, FT_KERNING_DEFAULT, &kerning);
    // Scalable faces report 64ths, so -128 becomes -2 pixels, while bitmap faces report whole
    // pixels already.
    const int unit = FT_IS_SCALABLE(face->Handle()) ? kUnitsPerPixel : 1;
    pair->second.set(kerning.x / unit, kerning.y / unit);
  }
  return spacing + pair->second;
}

}  // namespace vantor
