/*
 * Holds the drawing helpers shared by the screens: world placement, quads, outlines, backdrop
 * images and embossed text. The quad functions go through the engine's driver and use the shared
 * field_geometry, and a world transform or material set here stays in force until the next one.
 * Outlines take one of two paths: direct OpenGL calls with a stipple pattern, or engine lines
 * whose length changes.
 */
#include "client/draw/painting.h"

#include <GL/gl.h>

#include <string>

#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

// A quad's vertices in the order in which its outline passes them.
constexpr int kCorners = 4;
// The vertices are stored row by row. Taken as 0, 1, 2, 3 the outline would cross itself.
constexpr int kOutlineOrder[kCorners] = {0, 1, 3, 2};

// The engine has no dashed lines. The pattern turns by a bit each frame, which makes the dashes run.
void DrawOpenGlOutline(const Quad& quad, bool dashed, uint16_t pattern, int width, const irr::video::SColorf& colour) {
  const GLfloat ambient[] = {colour.r, colour.g, colour.b, colour.a};
  const GLfloat white[] = {1, 1, 1, 1};
  glLineWidth(width);
  glLineStipple(1, pattern);
  if (dashed) glEnable(GL_LINE_STIPPLE);
  // With texturing on, the texture bound last would colour the lines.
  glDisable(GL_TEXTURE_2D);
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glBegin(GL_LINE_LOOP);
  for (const int corner : kOutlineOrder) glVertex3f(quad[corner].Pos.X, quad[corner].Pos.Y, quad[corner].Pos.Z);
  glEnd();
  // These calls bypass the engine, so the state is put back by hand for what it draws next.
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_TEXTURE_2D);
}

// Takes neither width nor colour: on this path the edges are plain white lines.
void DrawEngineOutline(irr::video::IVideoDriver& driver, const Quad& quad, bool animated, RunningLine line) {
  driver.setMaterial(field_geometry.plain_material);
  for (int edge = 0; edge < kCorners; ++edge) {
    irr::core::vector3df from = quad[kOutlineOrder[edge]].Pos;
    irr::core::vector3df to = quad[kOutlineOrder[(edge + 1) % kCorners]].Pos;
    // A growing edge covers its beginning, a shrinking one its end. At a fraction of 0.25 that is
    // the first quarter or the last three quarters.
    if (animated) (line.growing ? to : from) = from + (to - from) * line.fraction;
    driver.draw3DLine(from, to, kInkWhite);
  }
}

}  // namespace

void SetWorldPlace(irr::video::IVideoDriver& driver, const irr::core::vector3df& place, float turn) {
  irr::core::matrix4 world;
  if (turn != 0) world.setRotationRadians({0, 0, turn});
  // Setting the translation leaves the rotation in the matrix, so the model turns about its own
  // origin and is then moved to its place.
  driver.setTransform(irr::video::ETS_WORLD, world.setTranslation(place));
}

void DrawQuad(irr::video::IVideoDriver& driver, const Quad& quad) {
  // The last argument counts triangles, not indices.
  driver.drawIndexedTriangleList(quad.data(), quad.size(), field_geometry.quad_indices.data(), 2);
}

void DrawTexturedQuad(irr::video::IVideoDriver& driver, irr::video::SMaterial& material, irr::video::ITexture* texture,
                      const Quad& quad) {
  // The texture stays in the caller's material, so a shared material needs it set anew for each
  // picture.
  material.setTexture(0, texture);
  driver.setMaterial(material);
  DrawQuad(driver, quad);
}

void ClientApp::PaintBackdropImage(irr::video::ITexture* texture) {
  if (!texture) return;
  video_driver->draw2DImage(texture, ScaleRect(0, 0, kDesignWidth, kDesignHeight),
                            Rect(Point(0, 0), texture->getOriginalSize()));
}

void ClientApp::DrawQuadOutline(const Quad& quad, bool animated, int line_width, const irr::video::SColorf& colour) {
  if (video_driver->getDriverType() == irr::video::EDT_OPENGL) {
    DrawOpenGlOutline(quad, animated, stipple_pattern, line_width, colour);
  } else {
    DrawEngineOutline(*video_driver, quad, animated, RunningLine(anim_tick));
  }
}

void ClientApp::DrawEmbossedText(CGUITrueTypeFont* font, std::wstring_view text, const Rect& rect,
                                 const Rect& shadow_offset, irr::video::SColor colour, irr::video::SColor shadow_colour,
                                 bool centre_x, bool centre_y, const Rect* clip) {
  if (text.empty()) return;
  // A view need not end in a null character, so its length is passed along.
  const irr::core::stringw engine_text(text.data(), text.size());
  // Each corner has its own offset, and subtracting moves the shadow up and left. With (1, 1, 1,
  // 1) the whole rectangle moves by one; with (1, 1, 0, 0) only its upper left corner does.
  const Rect shadow(rect.UpperLeftCorner - shadow_offset.UpperLeftCorner,
                    rect.LowerRightCorner - shadow_offset.LowerRightCorner);
  // The shadow goes first so that the text covers it.
  font->draw(engine_text, shadow, shadow_colour, centre_x, centre_y, clip);
  font->draw(engine_text, rect, colour, centre_x, centre_y, clip);
}

}  // namespace vantor
