/*
 * Works on an X display through a connection of its own: it copies pixels from the root window,
 * paints a marker there, and sends focus and close requests. The requests find their target
 * through WindowUnderPointer, so the pointer must be over the window first.
 */
#include "tests/support/window/display_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace vantor {
namespace {

constexpr uint32_t kMarkColour = 0xff00ff;

}  // namespace

DisplayProbe::DisplayProbe(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str()), XCloseDisplay) {
  if (!display_) throw std::runtime_error("cannot open display " + display_name);
}

Pixels DisplayProbe::Read(int left, int top, int width, int height) const {
  Display* display = display_.get();
  XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap);
  Pixels pixels;
  for (int y = 0; y < height; ++y) {
    // The mask drops whatever lies above the 24 colour bits, so pixels compare equal to plain
    // 0xRRGGBB values.
    for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
  }
  XDestroyImage(image);
  return pixels;
}

void DisplayProbe::Mark() const {
  Display* display = display_.get();
  // Without IncludeInferiors, windows covering the root would clip the dot away.
  XGCValues values = {.foreground = kMarkColour, .subwindow_mode = IncludeInferiors};
  const GC pen = XCreateGC(display, DefaultRootWindow(display), GCForeground | GCSubwindowMode, &values);
  XDrawPoint(display, DefaultRootWindow(display), pen, 0, 0);
  XFreeGC(display, pen);
  // Waits until the server has handled the drawing, so the dot is there when Mark returns.
  XSync(display, False);
}

// A frame that paints this very colour in the corner would still count as marked.
bool DisplayProbe::IsMarked() const { return Read(0, 0, 1, 1).front() == kMarkColour; }

void DisplayProbe::GiveFocus() const {
  XSetInputFocus(display_.get(), WindowUnderPointer(), RevertToPointerRoot, CurrentTime);
  XSync(display_.get(), False);
}

void DisplayProbe::AskToClose() const {
  Display* display = display_.get();
  XEvent event = {.xclient = {.type = ClientMessage,
                              .window = WindowUnderPointer(),
                              .message_type = XInternAtom(display, "WM_PROTOCOLS", False),
                              .format = 32}};
  // The window manager's usual close request: the program is asked and decides itself, and nothing
  // is destroyed here.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XSync(display, False);
}

unsigned long DisplayProbe::WindowUnderPointer() const {
  Window root = None, window = None;
  int ignored = 0;
  unsigned buttons = 0;
  // Answers the root's direct child under the pointer, not a window nested inside it, and None
  // over the bare root.
  XQueryPointer(display_.get(), DefaultRootWindow(display_.get()), &root, &window, &ignored, &ignored, &ignored,
                &ignored, &buttons);
  if (window == None) throw std::runtime_error("no window is under the pointer");
  return window;
}

}  // namespace vantor
