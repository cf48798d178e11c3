#include "engine_ext/device/native_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <string>

#include "common/engine_ref.h"

namespace vantor {
namespace {

void SetVideoHints() {
  // The engine draws through GLX, whatever the desktop would prefer.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
}

// The X server ends a process that draws into a window of another visual than its context's, and the engine tells
// which visual it picks only by opening a window.
bool AdoptEngineVisual(irr::SIrrlichtCreationParameters parameters) {
  parameters.WindowSize.set(1, 1);
  parameters.Fullscreen = false;
  parameters.EventReceiver = nullptr;
  parameters.LoggingLevel = irr::ELL_ERROR;
  const EngineRef<irr::IrrlichtDevice> probe(irr::createDeviceEx(parameters));
  if (!probe) return false;
  if (parameters.DriverType != irr::video::EDT_OPENGL) return true;
  const auto& x11 = probe->getVideoDriver()->getExposedVideoData().OpenGLLinux;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(static_cast<Display*>(x11.X11Display), x11.X11Window, &attributes)) return false;
  const std::string visual = std::to_string(XVisualIDFromVisual(attributes.visual));
  return SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str(), SDL_HINT_OVERRIDE);
}

constexpr int kMainDisplay = 0;

}  // namespace

std::optional<irr::core::dimension2du> UsableScreenSize() {
  SetVideoHints();
  const SdlSubsystem video(SDL_INIT_VIDEO);
  SDL_Rect usable{};
  if (!video.started() || SDL_GetDisplayUsableBounds(kMainDisplay, &usable) != 0) return std::nullopt;
  if (usable.w <= 0 || usable.h <= 0) return std::nullopt;
  return irr::core::dimension2du(usable.w, usable.h);
}

bool NativeWindow::Open(irr::SIrrlichtCreationParameters& parameters) {
  SetVideoHints();
  if (!video_.emplace(SDL_INIT_VIDEO).started() || !AdoptEngineVisual(parameters)) return false;
  const irr::core::dimension2di wanted(parameters.WindowSize);
  window_.reset(SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wanted.Width, wanted.Height,
                                 parameters.Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (!window_ || !SDL_GetWindowWMInfo(get(), &info)) return false;
  // The engine has a connection of its own, on which the window must already exist.
  XSync(info.info.x11.display, False);
  parameters.WindowId = reinterpret_cast<void*>(info.info.x11.window);
  parameters.IgnoreInput = true;
  parameters.Fullscreen = false;
  return true;
}

}  // namespace vantor
