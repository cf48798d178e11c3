// Draws part of a texture turned or stretched, in screen coordinates, which the engine's 2D calls cannot do.
// The driver's transformations are left as they were.
#pragma once

#include <irrlicht.h>

#include <array>

namespace vantor {

// Draws `source` scaled, with its top-left corner at `position`, then turned clockwise about `centre`.
void RenderTextureRotated(irr::video::IVideoDriver* driver, irr::video::ITexture* texture,
                          const irr::core::recti& source, irr::core::position2di position,
                          irr::core::position2di centre, irr::core::vector2df scale, float degrees, bool use_alpha,
                          irr::video::SColor colour);

// Maps `source` onto four corners: top-left, top-right, bottom-left, bottom-right.
void RenderTextureIntoQuad(irr::video::IVideoDriver* driver, irr::video::ITexture* texture,
                           const irr::core::recti& source, const std::array<irr::core::position2di, 4>& corners,
                           bool use_alpha, irr::video::SColor colour);

}  // namespace vantor
