// Owners for what SDL hands out.
#pragma once

#include <SDL.h>

#include <memory>

namespace vantor {

struct ReleaseSdlHandle {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
  void operator()(SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }
  void operator()(char* text) const { SDL_free(text); }
};

template <typename T>
using SdlHandle = std::unique_ptr<T, ReleaseSdlHandle>;

// Keeps one of SDL's subsystems running. It must outlive the handles that came from that subsystem.
class SdlSubsystem {
 public:
  explicit SdlSubsystem(Uint32 flag) : flag_(flag) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    started_ = SDL_InitSubSystem(flag) == 0;
  }
  ~SdlSubsystem() {
    if (started_) SDL_QuitSubSystem(flag_);
  }
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;

  bool started() const { return started_; }

 private:
  Uint32 flag_;
  bool started_ = false;
};

}  // namespace vantor
