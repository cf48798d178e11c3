// Opening the program's window with the settings of system.conf, as far as this machine can honour them.
#pragma once

#include <irrlicht.h>

#include "common/engine_ref.h"
#include "content/system_config.h"

namespace vantor {

// A setting that stands in the way of the window, such as a driver that this machine lacks or a size beyond its
// screen, takes its default value, in `config` too, so that the next start needs no second try; error.log names it.
// The other settings are kept. Null when not even the defaults make a window.
EngineRef<irr::IrrlichtDevice> OpenWindow(SystemConfig& config, bool headless);

}  // namespace vantor
