// The real executable in a game folder and on a display of its own, worked as a player works it: by looking at the
// screen and using the mouse. Waits are for something to be seen or for frames to be drawn, never for time to pass, so
// a slow machine only makes a test longer. A wait that is never met throws, and leaves a picture of the screen.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "client/draw/screen_scale.h"
#include "tests/support/client/game_folder.h"
#include "tests/support/window/child_process.h"
#include "tests/support/window/display_probe.h"
#include "tests/support/window/virtual_display.h"

namespace vantor {

enum class MouseButton { kLeft = 1, kRight = 3 };

class RealProgram {
 public:
  RealProgram();

  // Starts the program, or starts it again, with these lines added to its settings, and waits for its window.
  void Start(const Command& arguments, const std::string& settings = "");

  // Each waits until the program has drawn the result.
  void MoveTo(Point point);
  void Click(Point point, MouseButton button = MouseButton::kLeft);
  void Type(const std::string& text);

  // Points at the place, and tells whether an enabled button lights up there.
  bool HasButton(const Rect& button);
  // Waits for the button, and for its window to have finished opening.
  void AwaitButton(const Rect& button);
  void Press(const Rect& button);
  // Opens a combo box and clicks a row of its list.
  void Choose(const Rect& combo, int row);

  Pixels Look(const Rect& area) const;
  void Await(const std::string& what, const std::function<bool()>& condition);
  void AwaitFrames(int frames);

  // These two throw unless the program ends with success and, unless it may, has logged no error.
  void AwaitExit(bool may_log_errors = false);
  // Answers how long the program took, apart from the time that it stood in line for a processor.
  std::chrono::milliseconds CloseWindow(bool may_log_errors = false);

  GameFolder folder;

 private:
  void SendInput(Command words);
  [[noreturn]] void Fail(const std::string& what) const;

  VirtualDisplay display_{kDesignWidth, kDesignHeight};
  DisplayProbe probe_{display_.name()};
  std::optional<ChildProcess> process_;
};

}  // namespace vantor
