#include "common/safe_file.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace vantor {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The name is short whatever the target's is, and differs between threads and between programs that share a folder.
std::string TemporaryPathBeside(const std::string& path) {
  static std::atomic<unsigned> serial = 0;
  return fs::path(path).replace_filename(".saving-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
}

bool WriteToDisk(const std::string& path, ByteSpan contents) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  if (!contents.empty() && std::fwrite(contents.data(), contents.size(), 1, file.get()) != 1) return false;
  return std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0 && std::fclose(file.release()) == 0;
}

}  // namespace

bool ReplaceFile(const std::string& path, ByteSpan contents) {
  const std::string temporary = TemporaryPathBeside(path);
  if (WriteToDisk(temporary, contents) && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

bool ReplaceFile(const std::string& path, std::string_view contents) {
  return ReplaceFile(path, ByteSpan(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()));
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  std::error_code error;
  if (fs::symlink_status(to, error).type() != fs::file_type::not_found) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<ByteBuffer> ReadWholeFile(const std::string& path, size_t max_size) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size > max_size) return std::nullopt;
  const File file(std::fopen(path.c_str(), "rb"));
  ByteBuffer contents(size);
  if (!file || (size > 0 && std::fread(contents.data(), size, 1, file.get()) != 1)) return std::nullopt;
  return contents;
}

bool IsPlainFileName(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." && name.find(L'/') == name.npos &&
         name.find(L'\0') == name.npos;
}

}  // namespace vantor
