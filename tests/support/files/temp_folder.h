// A folder of a test's own, removed with all that is in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantor {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ / name; }

  // Makes this the working folder until it is destroyed.
  void Enter();

  // Writes a file, making the folders on its way, and answers its path.
  std::string Write(std::string_view name, std::string_view contents) const;
  // The file's bytes; empty when it is missing.
  std::string Read(std::string_view name) const;
  bool Has(std::string_view name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_working_folder_;
};

}  // namespace vantor
