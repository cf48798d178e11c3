#include "engine_ext/device/native_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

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

// Xlib's own handler of a lost display ends the process by exit(), which runs the destructors of what other threads
// still use and aborts on a thread that has not been joined. With the display gone nothing can be shown or clicked any
// more, so the process ends at once, as if killed.
[[noreturn]] int EndWithTheDisplay(Display*) {
  std::fputs("The connection to the display was lost.\n", stderr);
  std::quick_exit(EXIT_FAILURE);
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

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Whether the window manager says that it tells the size of a frame before it makes one.
bool ManagerTellsFrames(Display* display, Atom request) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (supported == None || XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, LONG_MAX, False,
                                              XA_ATOM, &type, &format, &count, &left, &data) != Success) {
    return false;
  }
  const std::unique_ptr<unsigned char, int (*)(void*)> owner(data, XFree);
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  return data && format == 32 && std::find(atoms, atoms + count, request) != atoms + count;
}

// A window manager answers within a frame or two; one that never does costs no more than this at the start.
constexpr auto kFrameAnswerWait = std::chrono::milliseconds(500);
constexpr auto kFramePoll = std::chrono::milliseconds(5);

// What the window manager's frame (the title bar and the borders) adds to a window's width and height. Nothing when
// there is no window manager, or it does not say.
irr::core::dimension2du FrameSize() {
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return {};
  const Atom request = XInternAtom(display.get(), "_NET_REQUEST_FRAME_EXTENTS", True);
  const Atom extents = XInternAtom(display.get(), "_NET_FRAME_EXTENTS", True);
  if (request == None || extents == None || !ManagerTellsFrames(display.get(), request)) return {};
  const Window root = DefaultRootWindow(display.get());
  const Window probe = XCreateSimpleWindow(display.get(), root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display.get(), probe, PropertyChangeMask);
  XEvent ask{};
  ask.xclient = {.type = ClientMessage, .window = probe, .message_type = request, .format = 32};
  XSendEvent(display.get(), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
  XFlush(display.get());
  irr::core::dimension2du frame;
  XEvent answer{};
  for (auto waited = std::chrono::milliseconds(0); waited < kFrameAnswerWait; waited += kFramePoll) {
    if (!XCheckTypedWindowEvent(display.get(), probe, PropertyNotify, &answer)) {
      std::this_thread::sleep_for(kFramePoll);
      continue;
    }
    if (answer.xproperty.atom != extents) continue;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display.get(), probe, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &left,
                           &data) == Success &&
        data && format == 32 && count == 4) {
      const auto* sides = reinterpret_cast<const long*>(data);  // left, right, top, bottom
      frame.set(sides[0] + sides[1], sides[2] + sides[3]);
    }
    if (data) XFree(data);
    break;
  }
  XDestroyWindow(display.get(), probe);
  return frame;
}

}  // namespace

std::optional<irr::core::dimension2du> UsableScreenSize() {
  SetVideoHints();
  const SdlSubsystem video(SDL_INIT_VIDEO);
  SDL_Rect usable{};
  if (!video.started() || SDL_GetDisplayUsableBounds(kMainDisplay, &usable) != 0) return std::nullopt;
  // The frame that the window manager puts around the window must fit as well.
  const irr::core::dimension2du frame = FrameSize();
  if (usable.w <= static_cast<int>(frame.Width) || usable.h <= static_cast<int>(frame.Height)) return std::nullopt;
  return irr::core::dimension2du(usable.w - frame.Width, usable.h - frame.Height);
}

bool NativeWindow::Open(irr::SIrrlichtCreationParameters& parameters) {
  SetVideoHints();
  XSetIOErrorHandler(EndWithTheDisplay);  // for every connection of the process: the engine opens one of its own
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
