/*
 * Gives a test a freshly named folder under the system's temporary one, with files named relative
 * to it. Enter() moves the whole process there, which the destructor undoes before it removes the
 * folder.
 */
#include "tests/support/files/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantor {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = fs::temp_directory_path() / "vantor-XXXXXX";
  // mkdtemp writes the name it has made into the pattern itself, so the path is taken from there
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!previous_working_folder_.empty()) fs::current_path(previous_working_folder_, ignored);
  fs::remove_all(path_, ignored);
}

void TempFolder::Enter() {
  // Only the first call notes where to go back to; a second would note this folder itself.
  if (previous_working_folder_.empty()) previous_working_folder_ = fs::current_path();
  fs::current_path(path_);
}

std::string TempFolder::Write(std::string_view name, std::string_view contents) const {
  const fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  if (!(std::ofstream(file, std::ios::binary) << contents)) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string TempFolder::Read(std::string_view name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace vantor
