// A fixture that runs the whole application without a window, in a game folder of its own, and works its controls.
#pragma once

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/client_app.h"
#include "shell/system_strings.h"
#include "tests/support/client/game_folder.h"

namespace vantor {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { folder.Enter(); }
  ~ScreenTest() override;

  // Starts the program, or starts it again, with these lines as its settings.
  void Start(const std::string& settings = "", const std::vector<std::string>& arguments = {});
  // Draws frames until the windows that are opening or closing have finished.
  void Settle();

  // Each of these settles the screen afterwards. A click fails the test unless the player could make it.
  void Click(irr::gui::IGUIElement* button);
  void Choose(irr::gui::IGUIComboBox* combo, int index);
  void Choose(irr::gui::IGUIListBox* list, int index);
  void Mouse(irr::EMOUSE_INPUT_EVENT event, Point position, float wheel = 0);

  // Closes the message box, failing the test unless there is one with this text.
  void ExpectMessage(SystemStringId text);
  void ExpectMessage(std::wstring_view text);

  GameFolder folder;
  std::optional<ClientApp> app;

 private:
  void Post(irr::gui::EGUI_EVENT_TYPE type, irr::gui::IGUIElement* caller);
  void Quit();
};

}  // namespace vantor
