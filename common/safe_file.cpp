#include "common/safe_file.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace vantor {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::string_view kTemporaryPrefix = ".saving-";

// The name is short whatever the target's is, and differs between threads and between programs that share a folder.
std::string TemporaryPathBeside(const std::string& path) {
  static std::atomic<unsigned> serial = 0;
  return fs::path(path).replace_filename(std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-" +
                                         std::to_string(serial++));
}

// Reads a whole run of decimal digits, without sign or space.
template <typename Number>
std::optional<Number> ReadDigits(std::string_view digits) {
  Number number{};
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// The process that writes a temporary file of the name, if it is one.
std::optional<pid_t> TemporaryFileOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  const size_t dash = name.find('-');
  if (dash == name.npos || !ReadDigits<unsigned>(name.substr(dash + 1))) return std::nullopt;
  const auto owner = ReadDigits<pid_t>(name.substr(0, dash));
  if (!owner || *owner <= 0) return std::nullopt;  // kill() takes the others for groups of processes
  return owner;
}

bool IsRunning(pid_t process) { return kill(process, 0) == 0 || errno != ESRCH; }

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

void RemoveAbandonedTemporaryFiles(const std::string& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::optional<pid_t> owner = TemporaryFileOwner(entry->path().filename().native());
    std::error_code ignored;
    const bool is_plain_file = entry->symlink_status(ignored).type() == fs::file_type::regular;
    // This program has saved nothing yet, so a file in its own name is from an earlier one that had the same id, as
    // happens where each start gets the same few ids.
    const bool abandoned = owner && (*owner == getpid() || !IsRunning(*owner));
    if (abandoned && is_plain_file) fs::remove(entry->path(), ignored);
  }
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
