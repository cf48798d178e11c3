/*
 * Answers the build folder's path, which VANTOR_BUILD_FOLDER supplies at compile time.
 */
#include "tests/support/files/build_paths.h"

namespace vantor {

std::filesystem::path BuildFolder() { return VANTOR_BUILD_FOLDER; }

}  // namespace vantor
