// The three ways to treat chain prompts. Their buttons switch one on; a key or mouse button does so while it is held.
#include "client/field/input/handlers.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

// At most one mode is on.
void SetChainMode(FieldView& field, bool ClientApp::*mode, bool on) {
  ClientApp& app = *client_app;
  // Clearing all three first means that switching any mode off leaves none on: releasing a key
  // also ends a mode that was set by a button.
  app.chain_mode_always = app.chain_mode_never = app.chain_mode_possible = false;
  app.*mode = on;
  field.SyncChainButtons();
}

}  // namespace

void FieldView::SyncChainButtons() {
  const ClientApp& app = *client_app;
  // The visibility of one button stands for all three. While they are hidden the modes still
  // change, and just the buttons are left as they were.
  if (!app.controls.chain_always_button->isVisible()) return;
  app.controls.chain_never_button->setPressed(app.chain_mode_never);
  app.controls.chain_always_button->setPressed(app.chain_mode_always);
  app.controls.chain_possible_button->setPressed(app.chain_mode_possible);
}

void OnChainModeButton(FieldView& field, int id) {
  PlayClick();
  const DuelControls& gui = client_app->controls;
  switch (id) {
    case GID_CHAINMODE_NEVER:
      // The new state is read from the button: one that is now pressed turns its mode on, one that
      // has come up turns it off.
      return SetChainMode(field, &ClientApp::chain_mode_never, gui.chain_never_button->isPressed());
    case GID_CHAINMODE_ALWAYS:
      return SetChainMode(field, &ClientApp::chain_mode_always, gui.chain_always_button->isPressed());
    default: return SetChainMode(field, &ClientApp::chain_mode_possible, gui.chain_possible_button->isPressed());
  }
}

void OnChainModeKey(FieldView& field, const KeyInput& key) {
  if (client_app->config.control_mode != kKeyboardControl) return;
  switch (key.Key) {
    case irr::KEY_KEY_A: return SetChainMode(field, &ClientApp::chain_mode_always, key.PressedDown);
    case irr::KEY_KEY_S: return SetChainMode(field, &ClientApp::chain_mode_never, key.PressedDown);
    // A press passes true and a release false, so the mode lasts as long as the key is held.
    case irr::KEY_KEY_D: return SetChainMode(field, &ClientApp::chain_mode_possible, key.PressedDown);
    default: return;
  }
}

void OnChainModeMouse(FieldView& field, const MouseInput& mouse) {
  const ClientApp& app = *client_app;
  if (app.config.control_mode != kMouseControl || !app.screen_info.duel_running) return;
  // The edge is given in design units and scaled to the window: at a ratio of 1.5 it lies half as
  // far again to the right.
  if (static_cast<float>(mouse.X) <= kFieldLeftEdge * app.width_ratio) return;
  if (mouse.Event == irr::EMIE_LMOUSE_PRESSED_DOWN || mouse.Event == irr::EMIE_LMOUSE_LEFT_UP) {
    SetChainMode(field, &ClientApp::chain_mode_always, mouse.isLeftPressed());
  } else {
    // Every event other than the left button's two ends here, and the mode follows whether the
    // right button is down at that moment.
    SetChainMode(field, &ClientApp::chain_mode_never, mouse.isRightPressed());
  }
}

}  // namespace vantor
