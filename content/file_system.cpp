#include "content/file_system.h"

#include <IFileArchive.h>
#include <IFileList.h>
#include <IFileSystem.h>
#include <IReadFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <tuple>
#include <vector>

#include "common/text.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxPathSize = 1023;
constexpr mode_t kFolderMode = 0775;

// A zero byte would make the platform act on a shorter path than the one that was asked for.
bool IsUsable(const std::string& path, size_t max_size = kMaxPathSize) {
  return path.size() <= max_size && path.find('\0') == std::string::npos;
}

// Follows a symbolic link.
fs::file_status StatusOf(const std::string& path) {
  std::error_code error;
  return IsUsable(path) ? fs::status(path, error) : fs::file_status();
}

fs::file_status LinkStatusOf(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error);
}

}  // namespace

bool FileSystem::FileExists(std::wstring_view path) {
  const fs::file_status status = StatusOf(WideToUtf8(path));
  return fs::exists(status) && !fs::is_directory(status);
}

bool FileSystem::DirectoryExists(std::wstring_view path) { return fs::is_directory(StatusOf(WideToUtf8(path))); }

bool FileSystem::CreateDirectory(std::wstring_view path) {
  const std::string folder = WideToUtf8(path);
  return IsUsable(folder) && mkdir(folder.c_str(), kFolderMode) == 0;
}

bool FileSystem::RemoveFile(std::wstring_view path) {
  const std::string file = WideToUtf8(path);
  return IsUsable(file, kMaxFilePathSize) && unlink(file.c_str()) == 0;
}

bool FileSystem::RenameFile(std::wstring_view from, std::wstring_view to) {
  const std::string old_path = WideToUtf8(from);
  const std::string new_path = WideToUtf8(to);
  return IsUsable(old_path) && IsUsable(new_path) && std::rename(old_path.c_str(), new_path.c_str()) == 0;
}

void FileSystem::WalkDirectory(const std::string& path, const Visitor& visit) {
  if (!IsUsable(path)) return;
  std::vector<file_unit> entries;
  std::error_code error;
  for (fs::directory_iterator entry(path, error); entry != fs::directory_iterator(); entry.increment(error)) {
    const fs::path& entry_path = entry->path();
    if (IsUsable(entry_path)) entries.push_back({entry_path.filename(), fs::is_directory(StatusOf(entry_path))});
  }
  std::ranges::sort(entries, TraversalDirSort);
  for (const file_unit& entry : entries) visit(entry.name, entry.is_dir);
}

void FileSystem::WalkDirectoryWide(std::wstring_view path, const WideVisitor& visit) {
  WalkDirectory(WideToUtf8(path), [&](const std::string& name, bool is_dir) { visit(Utf8ToWide(name), is_dir); });
}

bool FileSystem::TraversalDirSort(const file_unit& a, const file_unit& b) {
  return std::tie(a.is_dir, a.name) < std::tie(b.is_dir, b.name);
}

bool FileSystem::RemoveTreeWide(std::wstring_view path) {
  // With a slash at its end, the path of a link would name the folder behind it.
  while (path.ends_with(L'/')) path.remove_suffix(1);
  if (!DirectoryExists(path)) return false;
  const std::string folder = WideToUtf8(path);
  return fs::is_symlink(LinkStatusOf(folder)) ? unlink(folder.c_str()) == 0 : RemoveFolder(folder);
}

bool FileSystem::RemoveTree(const std::string& folder, const std::string& entry) {
  const std::string path = folder + "/" + entry;
  if (!IsUsable(path, kMaxFilePathSize)) return false;
  return fs::is_directory(LinkStatusOf(path)) ? RemoveFolder(path) : unlink(path.c_str()) == 0;
}

bool FileSystem::RemoveFolder(const std::string& path) {
  bool emptied = true;
  WalkDirectory(path, [&](const std::string& entry, bool) { emptied &= RemoveTree(path, entry); });
  return rmdir(path.c_str()) == 0 && emptied;
}

std::unique_lock<std::recursive_mutex> LockEngineFiles() {
  static std::recursive_mutex mutex;
  return std::unique_lock(mutex);
}

namespace {

// A pipe, a device or a socket blocks its reader or never ends: the engine, which reads a file on disk when no archive
// holds its path, is never given one.
bool IsSpecialFile(const std::string& path) {
  const fs::file_status status = StatusOf(path);
  return fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

}  // namespace

EngineFile::EngineFile(const std::string& utf8_path) : lock_(LockEngineFiles()) {
  if (engine_file_system && IsUsable(utf8_path, kMaxFilePathSize) && !IsSpecialFile(utf8_path)) {
    file_.reset(engine_file_system->createAndOpenFile(utf8_path.c_str()));
  }
}

std::optional<std::string> EngineFile::ReadAll(size_t max_size) {
  if (!file_) return std::nullopt;
  // The engine also opens a folder, and reports a size for it that is negative or beyond any limit.
  const auto size = static_cast<size_t>(file_->getSize());
  if (size > std::min(max_size, kAnyFileSize)) return std::nullopt;
  std::string bytes(size, '\0');
  if (static_cast<size_t>(file_->read(bytes.data(), size)) != size) return std::nullopt;
  return bytes;
}

void EngineFile::Drop::operator()(irr::io::IReadFile* opened) const { opened->drop(); }

EngineFile OpenEngineFile(std::wstring_view path) { return EngineFile(WideToUtf8(path)); }

bool EngineFileExists(const std::string& utf8_path) {
  if (!IsUsable(utf8_path, kMaxFilePathSize)) return false;
  if (fs::is_regular_file(StatusOf(utf8_path))) return true;
  const auto lock = LockEngineFiles();
  if (!engine_file_system) return false;
  for (irr::u32 index = 0; index < engine_file_system->getFileArchiveCount(); ++index) {
    if (engine_file_system->getFileArchive(index)->getFileList()->findFile(utf8_path.c_str()) >= 0) return true;
  }
  return false;
}

std::optional<std::string> ReadEngineFile(const std::string& utf8_path, size_t max_size) {
  return EngineFile(utf8_path).ReadAll(max_size);
}

}  // namespace vantor
