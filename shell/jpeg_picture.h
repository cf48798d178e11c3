// Decoding a JPEG picture into an engine image. A damaged file, truncated or corrupted, gives no image and keeps
// nothing: whatever the decoding had made room for is given back before it returns.
#pragma once

#include <irrlicht.h>

#include "common/engine_ref.h"

namespace vantor {

// Reads `file` from where it stands. Null for a picture that is damaged, or larger than the program decodes.
EngineRef<irr::video::IImage> DecodeJpeg(irr::video::IVideoDriver& driver, irr::io::IReadFile& file);

}  // namespace vantor
