// The program's look: flat, light panes under slate title bars. It is light because the texts laid on it, and on the
// white tips and card captions, are dark.
#pragma once

#include <irrlicht.h>

namespace vantor {

// Must come before the windows are built, since elements take colours and sizes from the skin as they are made.
void InstallFlatSkin(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIFont* font);

}  // namespace vantor
