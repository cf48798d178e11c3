// An SDL window that the engine's stock X11 device can draw into.
#pragma once

#include <irrlicht.h>

#include <optional>

#include "engine_ext/device/sdl_handles.h"

namespace vantor {

// The room that the main screen leaves for a window, without the desktop's panels and the frame that the window manager
// puts around it; none when there is no display or it says nothing of its size.
std::optional<irr::core::dimension2du> UsableScreenSize();

class NativeWindow {
 public:
  // On success, points `parameters` at the new window, so that a stock device made from them attaches to it.
  bool Open(irr::SIrrlichtCreationParameters& parameters);

  // Null until it is open.
  SDL_Window* get() const { return window_.get(); }

  bool HasFlag(SDL_WindowFlags flag) const { return window_ && (SDL_GetWindowFlags(get()) & flag) != 0; }

 private:
  std::optional<SdlSubsystem> video_;
  SdlHandle<SDL_Window> window_;
};

}  // namespace vantor
