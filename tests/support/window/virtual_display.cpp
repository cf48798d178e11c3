#include "tests/support/window/virtual_display.h"

#include <cstdlib>
#include <regex>
#include <stdexcept>

namespace vantor {

VirtualDisplay::VirtualDisplay(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_.emplace(Command{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                  folder_.PathOf("output"));
  // Once it accepts connections, the server prints its display number on a line of its own.
  const std::regex number_line("(^|\n)([0-9]+)\n");
  const bool ready = Eventually([&] {
    const std::string output = folder_.Read("output");
    std::smatch match;
    if (std::regex_search(output, match, number_line)) name_ = ":" + match.str(2);
    return !name_.empty();
  });
  if (!ready) throw std::runtime_error("Xvfb did not start: " + folder_.Read("output"));
  Select();
}

void VirtualDisplay::Select() const { setenv("DISPLAY", name_.c_str(), 1); }

}  // namespace vantor

#ifdef __SANITIZE_ADDRESS__
// Mesa's driver keeps a few blocks in its globals, which look leaked once it is unloaded: so nothing is unloaded.
extern "C" int dlclose(void*) { return 0; }
#endif
