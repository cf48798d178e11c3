// Looks at a display from outside the program that draws on it, and stands in for the window manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace vantor {

using Pixels = std::vector<uint32_t>;  // 0xRRGGBB, row by row

class DisplayProbe {
 public:
  explicit DisplayProbe(const std::string& display_name);

  Pixels Read(int left, int top, int width, int height) const;

  // Leaves a dot in the screen's corner, which the next frame of a window there paints over.
  void Mark() const;
  bool IsMarked() const;

  // Both go to the window under the pointer.
  void GiveFocus() const;
  void AskToClose() const;

 private:
  unsigned long WindowUnderPointer() const;

  std::unique_ptr<_XDisplay, int (*)(_XDisplay*)> display_;
};

}  // namespace vantor
