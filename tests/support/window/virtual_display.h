// An X server of a test's own, so that tests with a window run side by side and need no desktop.
#pragma once

#include <optional>
#include <string>

#include "tests/support/files/temp_folder.h"
#include "tests/support/window/child_process.h"

namespace vantor {

class VirtualDisplay {
 public:
  // Starts the server on a free display number and selects it.
  explicit VirtualDisplay(int width = 1280, int height = 800);

  // Points DISPLAY at this server, for this process and for those it starts from now on.
  void Select() const;

  const std::string& name() const { return name_; }

 private:
  TempFolder folder_;
  std::optional<ChildProcess> server_;
  std::string name_;
};

}  // namespace vantor
