// Finds joysticks and game pads, and reports their axes and buttons as they change.
#pragma once

#include <irrlicht.h>

#include <optional>
#include <vector>

#include "engine_ext/device/sdl_handles.h"

namespace vantor {

class Joysticks {
 public:
  // Starts afresh with the sticks that are plugged in now.
  bool Activate(irr::core::array<irr::SJoystickInfo>& found);

  // One event for each stick whose state changed.
  std::vector<irr::SEvent> PollJoystickStates();

 private:
  struct JoystickInfo {
    SdlHandle<SDL_Joystick> handle;  // stays with its stick when others come and go
    irr::SEvent last_event;
  };

  std::optional<SdlSubsystem> subsystem_;
  std::vector<JoystickInfo> active_joysticks_;
};

}  // namespace vantor
