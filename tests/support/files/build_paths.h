// Where the build that these tests belong to has put things.
#pragma once

#include <filesystem>

namespace vantor {

std::filesystem::path BuildFolder();

// The starter data, laid out as a game folder. All tests share it: copy it before writing anything there.
inline std::filesystem::path StarterDataFolder() { return BuildFolder() / "game"; }

}  // namespace vantor
