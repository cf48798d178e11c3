// Measuring and drawing text with a font's glyphs, on the screen and in a 3D scene.
#include <algorithm>
#include <cwchar>
#include <string_view>
#include <utility>

#include "engine_ext/gui/true_type_font.h"

namespace vantor {
namespace {

using irr::core::dimension2du;
using irr::core::position2di;
using irr::core::recti;
using irr::video::SColor;

// Calls `on_character(code_point, previous)` and `on_break(code_point, previous)` along a text. `previous` is 0 at the
// start of a line, and CR LF is one break.
template <typename OnCharacter, typename OnBreak>
void WalkLines(const Utf16String& text, OnCharacter on_character, OnBreak on_break) {
  // A carriage return breaks at once, and `after_return` then swallows a line feed that follows
  // directly. "a\r\nb" has one break, "a\n\nb" has two.
  char32_t previous = 0;
  bool after_return = false;
  for (const char32_t code_point : text) {
    if (code_point != U'\n' && code_point != U'\r') {
      // `exchange` hands over the old `previous` while storing the current character for the next
      // step.
      on_character(code_point, std::exchange(previous, code_point));
    } else if (code_point == U'\r' || !after_return) {
      on_break(code_point, std::exchange(previous, 0));
    }
    after_return = code_point == U'\r';
  }
}

// Rounds down, also when the text is larger than its room.
int CentringOffset(int room, int size) { return (room - size) >> 1; }

// Glyph quads may overlap, so they leave the depth buffer alone. Without vertex colours in the
// lighting, the text colour comes from the diffuse colour here, and the white vertices of
// GlyphQuad do not override it.
irr::video::SMaterial TextMaterial(SColor colour, bool alpha_blend) {
  irr::video::SMaterial material;
  material.ZWriteEnable = false;
  material.NormalizeNormals = true;
  material.ColorMaterial = irr::video::ECM_NONE;
  material.MaterialType = alpha_blend ? irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL : irr::video::EMT_SOLID;
  material.MaterialTypeParam = 0.01f;  // fainter pixels are left out
  material.DiffuseColor = colour;
  return material;
}

// A rectangle of the glyph's size that hangs right and down from the origin.
EngineRef<irr::scene::IMesh> GlyphQuad(const recti& source, const irr::video::ITexture* page) {
  const irr::core::dimension2df page_size(page ? page->getOriginalSize() : dimension2du(1, 1));
  const int width = source.getWidth();
  const int height = source.getHeight();
  const EngineRef<irr::scene::SMeshBuffer> buffer(new irr::scene::SMeshBuffer);
  // The corners come as bottom-left, bottom-right, top-left, top-right, numbered 0 to 3. For a
  // source from (32, 64) to (42, 80) on a 256 pixel page, corner 1 lies at (10, -16) and samples
  // 42/256 and 80/256.
  for (const position2di& corner : {position2di(0, height), {width, height}, {0, 0}, {width, 0}}) {
    const position2di texel = source.UpperLeftCorner + corner;
    buffer->Vertices.push_back({irr::core::vector3df(corner.X, -corner.Y, 0), irr::core::vector3df(0, 0, -1),
                                SColor(0xFFFFFFFF),
                                irr::core::vector2df(texel.X / page_size.Width, texel.Y / page_size.Height)});
  }
  // Both triangles run clockwise seen from the front, which Irrlicht needs to keep them from being
  // culled as back faces.
  for (const irr::u16 index : {0, 2, 3, 3, 1, 0}) buffer->Indices.push_back(index);
  // The buffer's box comes first, because the mesh builds its own box from those of its buffers.
  buffer->recalculateBoundingBox();
  EngineRef<irr::scene::SMesh> mesh(new irr::scene::SMesh);
  mesh->addMeshBuffer(buffer.get());
  mesh->recalculateBoundingBox();
  return mesh;
}

irr::scene::ISceneNode* AddGlyphNode(const GlyphEntry& glyph, const irr::video::SMaterial& material,
                                     irr::scene::ISceneManager* scene, irr::scene::ISceneNode* parent,
                                     const irr::core::vector3df& position) {
  // The texture must be brought up to date before it is fetched: it may not exist until then, as
  // text in a scene does not pass through `draw`.
  glyph.page->UpdateTexture();
  irr::video::ITexture* texture = glyph.page->Texture();
  auto* node = scene->addMeshSceneNode(GlyphQuad(glyph.source_rect, texture).get(), parent, -1, position);
  // The material is shared by all glyphs of a text, but they may lie on different pages, so the
  // texture is set on the node's copy, after the assignment that would overwrite it.
  node->getMaterial(0) = material;
  node->getMaterial(0).setTexture(0, texture);
  node->setAutomaticCulling(irr::scene::EAC_OFF);
  node->setIsDebugObject(true);
  return node;
}

}  // namespace

// The text must not be null, since its length is taken from its terminating zero.
const Utf16String& CGUITrueTypeFont::Convert(const wchar_t* text) const {
  converted.Clear();
  return converted.AppendUtf32(text);
}

// FreeType counts a glyph's top upwards from the baseline. With an ascender of 18, a top of 12
// starts 6 pixels below the line's top, and a top of 20 starts 2 above it.
irr::core::vector2di CGUITrueTypeFont::GlyphOffset(const GlyphEntry& glyph) const {
  return {glyph.offset.X, ascender_px - glyph.offset.Y};
}

dimension2du CGUITrueTypeFont::MeasureGlyph(char32_t code_point) const {
  const Character& character = Find(code_point);
  const GlyphEntry* glyph = character.glyph;
  const int depth = glyph ? GlyphOffset(*glyph).Y + glyph->source_rect.getHeight() : BlankSize(code_point);
  // The size is unsigned, so a negative depth would wrap to a huge one. A picture 3 high that
  // starts 5 above the line would give -2 and counts as 0.
  return dimension2du(character.advance, std::max(depth, 0));
}

// Calls `on_line` once per line, the last included, so an empty text has one line of width 0. The
// break is spaced against the character before it: with advances of 10, a kerning width of 2 and
// no pair kerning, "A\nB" reports 12 and then 10.
template <typename OnLine>
void CGUITrueTypeFont::ForEachLineWidth(const Utf16String& text, OnLine on_line) const {
  int width = 0;
  WalkLines(
      text,
      [&](char32_t code_point, char32_t previous) {
        width += KerningBetween(code_point, previous) + Find(code_point).advance;
      },
      [&](char32_t line_break, char32_t previous) {
        on_line(std::exchange(width, 0) + KerningBetween(line_break, previous));
      });
  on_line(width);
}

// The height is the number of lines times `line_height`, whatever glyphs they hold: an empty text
// is one line high, and a final break adds another.
dimension2du CGUITrueTypeFont::MeasureUtf16(const Utf16String& text) const {
  int widest = 0;
  int height = 0;
  ForEachLineWidth(text, [&](int width) {
    widest = std::max(widest, width);
    height += line_height;
  });
  return dimension2du(widest, height);
}

dimension2du CGUITrueTypeFont::getDimension(const wchar_t* text) const { return MeasureUtf16(Convert(text)); }

dimension2du CGUITrueTypeFont::TopLineSize(const wchar_t* text) const {
  // A string of its own leaves the shared buffer of Convert as it was.
  return MeasureUtf16(Utf16String({text, std::wcscspn(text, L"\r\n")}));
}

// `x` is the right edge of the current character, and the pixel on that edge still belongs to it.
// With two advances of 10 and no kerning, pixel 10 gives 0, pixel 11 gives 1 and pixel 21 gives
// -1. Anything at or left of 0 gives the first character, and an empty text gives -1.
int CGUITrueTypeFont::CharIndexAtPixelUtf16(const Utf16String& text, int pixel_x) const {
  int x = 0;
  int index = 0;
  char32_t previous = 0;
  for (const char32_t code_point : text) {
    x += Find(code_point).advance + KerningBetween(code_point, std::exchange(previous, code_point));
    if (x >= pixel_x) return index;
    ++index;
  }
  return -1;
}

irr::s32 CGUITrueTypeFont::getCharacterFromPos(const wchar_t* text, irr::s32 pixel_x) const {
  return CharIndexAtPixelUtf16(Convert(text), pixel_x);
}

// Only the first character of each string counts, and an empty string gives 0 just as null does.
irr::s32 CGUITrueTypeFont::getKerningWidth(const wchar_t* letter, const wchar_t* previous) const {
  return letter && previous ? KerningBetween(*letter, *previous) : 0;
}

void CGUITrueTypeFont::draw(const irr::core::stringw& text, const recti& position, SColor colour,
                            bool centre_horizontally, bool centre_vertically, const recti* clip) {
  // This refers to the font's shared buffer, so nothing up to QueueGlyphs may call Convert again.
  const Utf16String& code_points = Convert(text.c_str());
  position2di origin = position.UpperLeftCorner;
  if (centre_horizontally || centre_vertically) {
    const dimension2du size = MeasureUtf16(code_points);
    // A text 41 wide in a room of 100 starts 29 pixels in. In a room of 10 it starts 16 pixels
    // before the left edge.
    if (centre_horizontally) origin.X += CentringOffset(position.getWidth(), size.Width);
    if (centre_vertically) origin.Y += CentringOffset(position.getHeight(), size.Height);
  }
  QueueGlyphs(code_points, origin);
  // Without blending the caller's alpha is overridden, so the text is fully opaque.
  if (!alpha_blend) colour.setAlpha(255);
  // Glyphs were queued on their own pages, so the text is drawn page by page and not in reading
  // order.
  for (const auto& page : pages) page->FlushDraws(clip, colour);
}

void CGUITrueTypeFont::QueueGlyphs(const Utf16String& text, position2di origin) {
  position2di pen = origin;
  WalkLines(
      text,
      [&](char32_t code_point, char32_t previous) {
        // The reference stays valid although KerningVector may add characters to the same map.
        const Character& character = Find(code_point);
        // A character that is hidden or has no picture moves the pen by its advance alone.
        if (const GlyphEntry* glyph = character.glyph; glyph && !hidden_chars.Contains(code_point)) {
          pen += KerningVector(code_point, previous);
          glyph->page->QueueDraw(pen + GlyphOffset(*glyph), glyph->source_rect);
        }
        pen.X += character.advance;
      },
      [&](char32_t, char32_t) { pen.set(origin.X, pen.Y + line_height); });
}

std::vector<irr::scene::ISceneNode*> CGUITrueTypeFont::CreateTextMeshNode(const wchar_t* text,
                                                                          irr::scene::ISceneManager* scene,
                                                                          irr::scene::ISceneNode* parent, SColor colour,
                                                                          bool centre) {
  std::vector<irr::scene::ISceneNode*> nodes;
  if (!scene) return nodes;
  // The new node hangs under the scene's root. It is not in the returned list, but is the parent
  // of every node in it.
  if (!parent) parent = scene->addEmptySceneNode(scene->getRootSceneNode());
  const Utf16String code_points(text);
  const dimension2du size = MeasureUtf16(code_points);
  std::vector<float> line_starts;
  ForEachLineWidth(code_points, [&](int width) {
    // Centres the line within the widest one, then shifts that about the origin. In a text 100
    // wide, a line of 60 starts at 20 - 50 = -30 and ends at 30.
    line_starts.push_back(centre ? CentringOffset(size.Width, width) - size.Width * 0.5f : 0);
  });

  const irr::video::SMaterial material = TextMaterial(colour, alpha_blend);
  // ForEachLineWidth and the walk below split the text alike, and the former adds one entry for
  // the last line. There is thus a first entry even for an empty text, and stepping on at each
  // break stays within the list.
  auto line_start = line_starts.begin();
  // In a scene the y axis points up.
  irr::core::vector3df pen(*line_start, centre ? size.Height * 0.5f : 0, 0);
  WalkLines(
      code_points,
      [&](char32_t code_point, char32_t previous) {
        const Character& character = Find(code_point);
        if (character.glyph) {
          const position2di kerning = KerningVector(code_point, previous);
          const position2di offset = GlyphOffset(*character.glyph);
          pen += irr::core::vector3df(kerning.X, kerning.Y, 0);
          // Offsets count downwards, so they are subtracted here, just as `line_height` is at a
          // break. Two centred lines of 24 start at y 24 and y 0.
          const irr::core::vector3df corner(pen.X + offset.X, pen.Y - offset.Y, 0);
          nodes.push_back(AddGlyphNode(*character.glyph, material, scene, parent, corner));
        }
        pen.X += character.advance;
      },
      [&](char32_t, char32_t) { pen.set(*++line_start, pen.Y - line_height, 0); });
  return nodes;
}

}  // namespace vantor
