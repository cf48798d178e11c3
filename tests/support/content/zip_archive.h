// Builds zip archives for tests.
#pragma once

#include <map>
#include <string>

namespace vantor {

// The bytes of an archive that holds, uncompressed, the given contents by their paths.
std::string ZipArchive(const std::map<std::string, std::string>& members);

}  // namespace vantor
