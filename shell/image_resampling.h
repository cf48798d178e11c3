// Resizes pictures by area averaging, which keeps small print legible where the driver's filtering would skip pixels.
#pragma once

#include <irrlicht.h>

namespace vantor {

// Gives each pixel of `target` the average of the part of `source` that it covers.
void ResampleImage(const irr::video::IImage& source, irr::video::IImage& target);

}  // namespace vantor
