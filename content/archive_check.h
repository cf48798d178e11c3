// A look at a zip archive before the engine's reader is given it. That reader trusts every length and size that an
// archive states, so a damaged download in expansions/ could otherwise stop the program at every start.
#pragma once

#include <string>

namespace vantor {

// Whether the archive's directory and each member that a reader meets, walking the members from the start, lie
// within the file, with names and sizes that no sound archive exceeds.
bool IsSoundArchive(const std::string& path);

}  // namespace vantor
