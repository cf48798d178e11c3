// A game folder of a test's own, filled with the starter data.
#pragma once

#include <filesystem>

#include "tests/support/files/build_paths.h"
#include "tests/support/files/temp_folder.h"

namespace vantor {

class GameFolder : public TempFolder {
 public:
  GameFolder() { std::filesystem::copy(StarterDataFolder(), path(), std::filesystem::copy_options::recursive); }
};

}  // namespace vantor
