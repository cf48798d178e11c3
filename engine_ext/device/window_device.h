// The program's engine device. SDL owns the window and all input, which brings input methods and a Unicode clipboard;
// a stock device attached to that window supplies the driver, GUI, scene, timer and file system. Main thread only.
#pragma once

#include <irrlicht.h>

#include <optional>

#include "common/engine_ref.h"
#include "engine_ext/device/cursor_control.h"
#include "engine_ext/device/joysticks.h"
#include "engine_ext/device/native_window.h"
#include "engine_ext/device/os_operator.h"
#include "engine_ext/device/text_input_overlay.h"
#include "engine_ext/device/video_mode_list.h"

namespace vantor {

// The user event by which the window's close button asks the receiver first. A receiver that claims it keeps the
// window open, and closes the device itself once the player has agreed.
inline constexpr irr::s32 kWindowCloseRequest = 0x436c6f73;

inline bool IsWindowCloseRequest(const irr::SEvent& event) {
  return event.EventType == irr::EET_USER_EVENT && event.UserEvent.UserData1 == kWindowCloseRequest;
}

class WindowDevice : public irr::IrrlichtDevice {
 public:
  // Null when the window or the driver cannot be made. The null driver gets no window and needs no display.
  static EngineRef<irr::IrrlichtDevice> Create(irr::SIrrlichtCreationParameters parameters);

  // Delivers all waiting input. False once the window was closed.
  bool run() override;
  bool postEventFromUser(const irr::SEvent& event) override;
  void clearSystemMessages() override;

  void closeDevice() override;
  // What the window's close button does: closes the device unless the receiver claims the request.
  void RequestClose();
  void setWindowCaption(const wchar_t* text) override;
  void setResizable(bool resizable) override;
  void minimizeWindow() override;
  // Left to the user and the window manager.
  void maximizeWindow() override {}
  void restoreWindow() override;
  bool isWindowActive() const override { return is_active_; }
  bool isWindowFocused() const override { return window_.HasFlag(SDL_WINDOW_INPUT_FOCUS); }
  bool isWindowMinimized() const override { return window_.HasFlag(SDL_WINDOW_MINIMIZED); }
  bool isFullscreen() const override { return window_.HasFlag(SDL_WINDOW_FULLSCREEN); }
  bool setGammaRamp(float, float, float, float, float) override { return false; }
  bool getGammaRamp(float&, float&, float&, float&, float&) override { return false; }
  irr::E_DEVICE_TYPE getType() const override { return irr::EIDT_SDL; }

  irr::gui::ICursorControl* getCursorControl() override { return cursor_.get(); }
  irr::video::IVideoModeList* getVideoModeList() override { return video_modes_.get(); }
  irr::IOSOperator* getOSOperator() override { return os_operator_.get(); }
  bool activateJoysticks(irr::core::array<irr::SJoystickInfo>& found) override { return joysticks_.Activate(found); }

  void yield() override { engine_->yield(); }
  void sleep(irr::u32 milliseconds, bool pause_timer) override { engine_->sleep(milliseconds, pause_timer); }
  irr::video::IVideoDriver* getVideoDriver() override { return engine_->getVideoDriver(); }
  irr::io::IFileSystem* getFileSystem() override { return engine_->getFileSystem(); }
  irr::gui::IGUIEnvironment* getGUIEnvironment() override { return engine_->getGUIEnvironment(); }
  irr::scene::ISceneManager* getSceneManager() override { return engine_->getSceneManager(); }
  irr::ILogger* getLogger() override { return engine_->getLogger(); }
  irr::ITimer* getTimer() override { return engine_->getTimer(); }
  irr::IRandomizer* getRandomizer() const override { return engine_->getRandomizer(); }
  void setRandomizer(irr::IRandomizer* randomizer) override { engine_->setRandomizer(randomizer); }
  irr::IRandomizer* createDefaultRandomizer() const override { return engine_->createDefaultRandomizer(); }
  irr::video::ECOLOR_FORMAT getColorFormat() const override { return engine_->getColorFormat(); }
  const char* getVersion() const override { return engine_->getVersion(); }
  void setEventReceiver(irr::IEventReceiver* receiver) override { engine_->setEventReceiver(receiver); }
  irr::IEventReceiver* getEventReceiver() override { return engine_->getEventReceiver(); }
  void setInputReceivingSceneManager(irr::scene::ISceneManager* scene) override {
    engine_->setInputReceivingSceneManager(scene);
  }

 private:
  WindowDevice() = default;
  bool Open(irr::SIrrlichtCreationParameters parameters);
  void ApplyWindowResize();

  // window_events.cpp
  void DeliverWindowEvents();
  void Dispatch(const SDL_Event& event);
  void PostKey(const SDL_Keysym& key, bool pressed);
  void PostModifierChange(irr::EKEY_CODE key, bool down, bool& was_down);
  void InsertTextAsKeyEvents(const char* text);
  void PostMouseButton(const SDL_MouseButtonEvent& button);
  void PostMouseInput(irr::EMOUSE_INPUT_EVENT kind, irr::core::vector2di position, float wheel = 0);

  // In this order: the engine must go before its window, and the overlay before the engine.
  NativeWindow window_;
  EngineRef<irr::IrrlichtDevice> engine_;
  std::optional<TextInputOverlay> overlay_;
  EngineRef<CCursorControl> cursor_;
  EngineRef<VideoModeList> video_modes_;
  EngineRef<COSOperator> os_operator_;
  Joysticks joysticks_;

  bool is_active_ = true;
  irr::u32 mouse_button_states_ = 0;
  Uint16 modifiers_ = KMOD_NONE;  // as of the event being delivered; SDL's own state is that after the last one
  bool shift_down_ = false;
  bool control_down_ = false;
  bool shortcut_pressed_ = false;  // the last key-down was a shortcut, so the text that it brings is not typed
};

}  // namespace vantor
