/*
 * Joins an SDL window to a stock engine device and steers events between them. Open builds the
 * parts in order of need, and run then ticks the timer, delivers window input and polls the
 * joysticks until closeDevice clears is_active_. Joystick events and close requests go through
 * postEventFromUser, which keeps clipboard shortcuts for a focused edit box away from the stock
 * device. With the null driver there is no window, and the window calls do nothing.
 */
#include "engine_ext/device/window_device.h"

#include <sys/utsname.h>

#include <string>

#include "common/text.h"
#include "engine_ext/device/edit_box_clipboard.h"

namespace vantor {
namespace {

constexpr size_t kMaxCaptionBytes = 1023;

std::string CaptionBytes(std::wstring_view text) {
  std::string caption;
  for (const wchar_t character : text) {
    const std::string bytes = WideToUtf8({&character, 1});
    // Stops before a character that does not fit whole, as half of its UTF-8 bytes would be
    // malformed: after 1022 bytes, a two-byte character is left out.
    if (caption.size() + bytes.size() > kMaxCaptionBytes) break;
    caption += bytes;
  }
  return caption;
}

}  // namespace

EngineRef<irr::IrrlichtDevice> WindowDevice::Create(irr::SIrrlichtCreationParameters parameters) {
  EngineRef<WindowDevice> device(new WindowDevice);
  if (!device->Open(parameters)) return nullptr;
  return device;
}

bool WindowDevice::Open(irr::SIrrlichtCreationParameters parameters) {
  // Open writes the window's id into this copy of the parameters, so it must come before
  // createDeviceEx reads them.
  if (parameters.DriverType != irr::video::EDT_NULL && !window_.Open(parameters)) return false;
  engine_.reset(irr::createDeviceEx(parameters));
  if (!engine_) return false;
  utsname kernel{};
  uname(&kernel);
  os_operator_.reset(new COSOperator(kernel.version));
  video_modes_.reset(new VideoModeList(parameters.Bits));
  cursor_.reset(new CCursorControl(window_.get(), parameters.WindowSize));
  if (window_.get()) {
    overlay_.emplace(*getGUIEnvironment()).FollowFocus();
    // A fullscreen window takes the desktop's size and not the one asked for, so the driver and
    // the cursor learn the real size here. Both must exist by now.
    ApplyWindowResize();
  }
  return true;
}

// The stock device's own `run` is never called: it would compete with SDL for the window.
bool WindowDevice::run() {
  getTimer()->tick();
  if (window_.get() && is_active_) DeliverWindowEvents();
  for (const irr::SEvent& event : joysticks_.PollJoystickStates()) postEventFromUser(event);
  // Read again after delivery, so a close among these events ends the caller's loop at once.
  return is_active_;
}

bool WindowDevice::postEventFromUser(const irr::SEvent& event) {
  if (!IsClipboardShortcut(event) || !FocusedEditBox(*getGUIEnvironment())) return engine_->postEventFromUser(event);
  if (irr::IEventReceiver* receiver = getEventReceiver(); receiver && receiver->OnEvent(event)) return true;
  // The receiver may have moved the focus.
  if (auto* box = FocusedEditBox(*getGUIEnvironment())) ApplyClipboardShortcut(*this, *box, event.KeyInput.Key);
  // Claimed even if the focus has gone, so that the stock device does not act on the shortcut as
  // well.
  return true;
}

void WindowDevice::clearSystemMessages() {
  if (!window_.get()) return;
  // Brings waiting input into SDL's queue first, as flushing reaches only what is already there.
  // Window events stay queued.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
}

// The window itself stays until the device goes, as the driver still holds its context.
void WindowDevice::closeDevice() {
  is_active_ = false;
  if (window_.get()) SDL_HideWindow(window_.get());
}

void WindowDevice::RequestClose() {
  irr::SEvent request{};
  request.EventType = irr::EET_USER_EVENT;
  request.UserEvent.UserData1 = kWindowCloseRequest;
  // An unclaimed request comes back false, which closes the device.
  if (!postEventFromUser(request)) closeDevice();
}

void WindowDevice::setWindowCaption(const wchar_t* text) {
  if (window_.get() && text) SDL_SetWindowTitle(window_.get(), CaptionBytes(text).c_str());
}

void WindowDevice::setResizable(bool resizable) {
  if (window_.get()) SDL_SetWindowResizable(window_.get(), resizable ? SDL_TRUE : SDL_FALSE);
}

void WindowDevice::minimizeWindow() {
  if (window_.get()) SDL_MinimizeWindow(window_.get());
}

void WindowDevice::restoreWindow() {
  if (window_.get()) SDL_RestoreWindow(window_.get());
}

void WindowDevice::ApplyWindowResize() {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  const irr::core::dimension2du size(width, height);
  getVideoDriver()->OnResize(size);
  cursor_->FollowResize(size);
}

}  // namespace vantor
