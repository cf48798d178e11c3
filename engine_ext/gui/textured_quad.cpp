/*
 * Draws part of a texture on the screen as two triangles, either scaled and turned about a point
 * or stretched over four given corners. Both public functions reduce their input to four corners
 * in screen pixels and leave the rest to RenderQuad. That function converts the pixels to clip
 * space itself, so it switches the driver's transformations off while it draws. Corners go in the
 * order of the Corners type throughout, and callers of RenderTextureIntoQuad must keep to it.
 */
#include "engine_ext/gui/textured_quad.h"

namespace vantor {
namespace {

using irr::core::position2di;
using irr::core::recti;
using irr::core::vector2df;
using irr::video::IVideoDriver;

// Top-left, top-right, bottom-left, bottom-right.
using Corners = std::array<vector2df, 4>;

// Switches one of the driver's transformations off for as long as it lives.
class IdentityTransform {
 public:
  IdentityTransform(IVideoDriver* driver, irr::video::E_TRANSFORMATION_STATE state)
      : driver(driver), state(state), saved(driver->getTransform(state)) {
    driver->setTransform(state, irr::core::IdentityMatrix);
  }
  ~IdentityTransform() { driver->setTransform(state, saved); }

 private:
  IVideoDriver* driver;
  irr::video::E_TRANSFORMATION_STATE state;
  // A copy, because getTransform returns a reference to the driver's own matrix, which the
  // constructor then overwrites.
  irr::core::matrix4 saved;
};

vector2df ToFloat(position2di point) { return {static_cast<float>(point.X), static_cast<float>(point.Y)}; }

Corners CornersOf(vector2df top_left, vector2df bottom_right) {
  return {top_left, {bottom_right.X, top_left.Y}, {top_left.X, bottom_right.Y}, bottom_right};
}

void RenderQuad(IVideoDriver* driver, irr::video::ITexture* texture, const recti& source, const Corners& corners,
                bool use_alpha, irr::video::SColor colour) {
  if (!texture) return;
  const irr::core::dimension2df screen(driver->getScreenSize());
  const irr::core::dimension2df picture(texture->getOriginalSize());
  const Corners source_corners = CornersOf(ToFloat(source.UpperLeftCorner), ToFloat(source.LowerRightCorner));
  std::array<irr::video::S3DVertex, 4> vertices;
  for (size_t i = 0; i < vertices.size(); ++i) {
    // Maps pixels to the range from -1 to 1, flipping Y because pixels count downwards: on a
    // screen of 800 x 600, (200, 150) becomes (-0.5, 0.5).
    vertices[i].Pos.set((corners[i].X / screen.Width - 0.5f) * 2, (corners[i].Y / screen.Height - 0.5f) * -2, 1);
    vertices[i].Color = colour;
    // Source rectangles are in pixels of the original picture, so its original size is the
    // divisor: x = 64 of 256 gives 0.25.
    vertices[i].TCoords.set(source_corners[i].X / picture.Width, source_corners[i].Y / picture.Height);
  }

  irr::video::SMaterial material;
  material.setTexture(0, texture);
  material.MaterialType = use_alpha ? irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL : irr::video::EMT_SOLID;
  material.Lighting = false;
  material.ZWriteEnable = false;

  // These need names: an unnamed temporary would restore its matrix at once, before the draw call
  // below.
  const IdentityTransform world(driver, irr::video::ETS_WORLD);
  const IdentityTransform view(driver, irr::video::ETS_VIEW);
  const IdentityTransform projection(driver, irr::video::ETS_PROJECTION);
  // The triangles share the edge from top-right to bottom-left and both run clockwise, so
  // back-face culling keeps both.
  constexpr irr::u16 kTriangles[] = {0, 1, 2, 3, 2, 1};
  driver->setMaterial(material);
  driver->drawIndexedTriangleList(vertices.data(), vertices.size(), kTriangles, 2);
}

}  // namespace

void RenderTextureRotated(IVideoDriver* driver, irr::video::ITexture* texture, const recti& source,
                          position2di position, position2di centre, vector2df scale, float degrees, bool use_alpha,
                          irr::video::SColor colour) {
  const vector2df size(source.getWidth() * scale.X, source.getHeight() * scale.Y);
  Corners corners = CornersOf(ToFloat(position), ToFloat(position) + size);
  if (degrees != 0) {
    // With Y pointing down, a positive angle turns clockwise: about (100, 100), 90 degrees takes
    // (150, 100) to (100, 150).
    for (vector2df& corner : corners) corner.rotateBy(degrees, ToFloat(centre));
  }
  RenderQuad(driver, texture, source, corners, use_alpha, colour);
}

void RenderTextureIntoQuad(IVideoDriver* driver, irr::video::ITexture* texture, const recti& source,
                           const std::array<position2di, 4>& corners, bool use_alpha, irr::video::SColor colour) {
  RenderQuad(driver, texture, source,
             {ToFloat(corners[0]), ToFloat(corners[1]), ToFloat(corners[2]), ToFloat(corners[3])}, use_alpha, colour);
}

}  // namespace vantor
