/*
 * Works on files in two ways: directly on the disk, and through the engine, which also finds the
 * members of its archives. Wide paths become UTF-8 first, and the size limits count those bytes.
 * An EngineFile takes the engine lock before it touches `engine_file_system`, and opens an archive
 * member or else a plain file. Removing a tree goes round between RemoveFolder, WalkDirectory and
 * RemoveTree, and removes links without following them.
 */
#include "content/file_system.h"

#include <IFileArchive.h>
#include <IFileList.h>
#include <IFileSystem.h>
#include <IReadFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "common/plain_file.h"
#include "common/text.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxPathSize = 1023;
// The process's umask still takes bits away: with 022 the folder gets 0755.
constexpr mode_t kFolderMode = 0775;

// A zero byte would make the platform act on a shorter path than the one that was asked for.
bool IsUsable(const std::string& path, size_t max_size = kMaxPathSize) {
  return path.size() <= max_size && path.find('\0') == std::string::npos;
}

// Follows a symbolic link.
fs::file_status StatusOf(const std::string& path) {
  std::error_code error;
  // The error code keeps fs::status from throwing. An unusable path gives a status without a type,
  // which counts neither as existing nor as a folder.
  return IsUsable(path) ? fs::status(path, error) : fs::file_status();
}

// Describes a link itself, not its target. Both callers have checked the path before.
fs::file_status LinkStatusOf(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error);
}

}  // namespace

bool FileSystem::FileExists(std::wstring_view path) {
  const fs::file_status status = StatusOf(WideToUtf8(path));
  // Pipes and devices count as files here, and a link to a folder counts as a folder.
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
  // rename replaces a file that has the new name, and fails between two file systems.
  return IsUsable(old_path) && IsUsable(new_path) && std::rename(old_path.c_str(), new_path.c_str()) == 0;
}

void FileSystem::WalkDirectory(const std::string& path, const Visitor& visit) {
  if (!IsUsable(path)) return;
  std::vector<file_unit> entries;
  std::error_code error;
  // A folder that cannot be opened gives no entries. An error on the way ends the loop, and the
  // entries read so far are still visited.
  for (fs::directory_iterator entry(path, error); entry != fs::directory_iterator(); entry.increment(error)) {
    const fs::path& entry_path = entry->path();
    if (IsUsable(entry_path)) entries.push_back({entry_path.filename(), fs::is_directory(StatusOf(entry_path))});
  }
  std::ranges::sort(entries, TraversalDirSort);
  // Visits start only after the whole folder has been read and sorted, so a visitor may delete
  // entries, as RemoveFolder does, without disturbing the iteration.
  for (const file_unit& entry : entries) visit(entry.name, entry.is_dir);
}

void FileSystem::WalkDirectoryWide(std::wstring_view path, const WideVisitor& visit) {
  WalkDirectory(WideToUtf8(path), [&](const std::string& name, bool is_dir) { visit(Utf8ToWide(name), is_dir); });
}

bool FileSystem::TraversalDirSort(const file_unit& a, const file_unit& b) {
  // False sorts before true, so files come before folders: a file "b" precedes a folder "a". Names
  // compare byte by byte, with "B" before "a".
  return std::tie(a.is_dir, a.name) < std::tie(b.is_dir, b.name);
}

bool FileSystem::RemoveTreeWide(std::wstring_view path) {
  // With a slash at its end, the path of a link would name the folder behind it.
  while (path.ends_with(L'/')) path.remove_suffix(1);
  // A path of slashes alone is empty by now and is refused here.
  if (!DirectoryExists(path)) return false;
  const std::string folder = WideToUtf8(path);
  return fs::is_symlink(LinkStatusOf(folder)) ? unlink(folder.c_str()) == 0 : RemoveFolder(folder);
}

bool FileSystem::RemoveTree(const std::string& folder, const std::string& entry) {
  const std::string path = folder + "/" + entry;
  if (!IsUsable(path, kMaxFilePathSize)) return false;
  // The link's own status decides, so a link to a folder is unlinked and the folder behind it
  // keeps its contents.
  return fs::is_directory(LinkStatusOf(path)) ? RemoveFolder(path) : unlink(path.c_str()) == 0;
}

bool FileSystem::RemoveFolder(const std::string& path) {
  bool emptied = true;
  // `&=` calls RemoveTree even after a failure, so one stubborn entry does not keep the others.
  // The visitor's folder flag is ignored because it follows links.
  WalkDirectory(path, [&](const std::string& entry, bool) { emptied &= RemoveTree(path, entry); });
  return rmdir(path.c_str()) == 0 && emptied;
}

std::unique_lock<std::recursive_mutex> LockEngineFiles() {
  // Recursive, so that a thread which still holds an EngineFile can open another or call
  // IsArchiveMember without blocking itself.
  static std::recursive_mutex mutex;
  return std::unique_lock(mutex);
}

namespace {

// A plain file on disk, read as the engine reads its files.
class PlainReadFile final : public irr::io::IReadFile {
 public:
  PlainReadFile(Descriptor file, size_t size, const std::string& path)
      : file_(std::move(file)), size_(static_cast<long>(size)), path_(path.c_str()) {}

  irr::s32 read(void* buffer, irr::u32 size) override {
    // The cap keeps the count within the signed 32-bit result. A failed read answers 0, as the end
    // of the file does, and leaves the position alone.
    const ssize_t count = ::read(file_.get(), buffer, std::min<size_t>(size, INT32_MAX));
    if (count > 0) position_ += count;
    return static_cast<irr::s32>(std::max<ssize_t>(count, 0));
  }
  bool seek(long position, bool relative) override {
    const off_t reached = lseek(file_.get(), position, relative ? SEEK_CUR : SEEK_SET);
    if (reached < 0) return false;
    // lseek answers the offset from the start in both modes, so it can be stored as it is.
    position_ = reached;
    return true;
  }
  long getSize() const override { return size_; }
  long getPos() const override { return position_; }
  const irr::io::path& getFileName() const override { return path_; }

 private:
  Descriptor file_;
  long size_;
  long position_ = 0;
  irr::io::path path_;
};

}  // namespace

// The engine would read a file on disk with no check of what it is, so a pipe named as a picture or a font would
// block it for ever: it is given the members of its archives, and a plain file only through the opener of plain files.
irr::io::IReadFile* OpenThroughEngine(irr::io::IFileSystem& files, const std::string& path) {
  const irr::io::path name(path.c_str());
  for (irr::u32 index = 0; index < files.getFileArchiveCount(); ++index) {
    irr::io::IFileArchive* archive = files.getFileArchive(index);
    // Archives are asked first, in their order, so a member hides a disk file of the same path.
    if (archive->getFileList()->findFile(name) >= 0) return archive->createAndOpenFile(name);
  }
  Descriptor file = OpenPlainFile(path);
  const auto size = file ? SizeOf(file) : std::nullopt;
  // getSize answers a long, so a larger size could not be reported.
  if (!size || *size > static_cast<size_t>(std::numeric_limits<long>::max())) return nullptr;
  // The new object starts with one reference, which passes to the caller; EngineFile gives it back
  // through Drop.
  return new PlainReadFile(std::move(file), *size, path);
}

EngineFile::EngineFile(const std::string& utf8_path) : lock_(LockEngineFiles()) {
  if (engine_file_system && IsUsable(utf8_path, kMaxFilePathSize)) {
    file_.reset(OpenThroughEngine(*engine_file_system, utf8_path));
  }
}

std::optional<std::string> EngineFile::ReadAll(size_t max_size) {
  if (!file_) return std::nullopt;
  // The engine also opens a folder, and reports a size for it that is negative or beyond any limit.
  const auto size = static_cast<size_t>(file_->getSize());
  // A size of -1 has become the largest size_t in the cast, so this one comparison refuses
  // negative and excessive sizes alike.
  if (size > std::min(max_size, kAnyFileSize)) return std::nullopt;
  std::string bytes(size, '\0');
  // A short read gives nothing rather than part of the file. An empty file gives an empty string,
  // which differs from a failure.
  if (static_cast<size_t>(file_->read(bytes.data(), size)) != size) return std::nullopt;
  return bytes;
}

// May give fewer bytes than asked for; 0 stands for the end, a failed read and a file that did not
// open.
size_t EngineFile::Read(char* buffer, size_t size) {
  if (!file_) return 0;
  const irr::s32 count = file_->read(buffer, static_cast<irr::u32>(std::min<size_t>(size, INT32_MAX)));
  return static_cast<size_t>(std::max<irr::s32>(count, 0));
}

// Engine objects count their references and delete themselves at the last drop, so a plain delete
// would be wrong.
void EngineFile::Drop::operator()(irr::io::IReadFile* opened) const { opened->drop(); }

EngineFile OpenEngineFile(std::wstring_view path) { return EngineFile(WideToUtf8(path)); }

bool EngineFileExists(const std::string& utf8_path) {
  if (!IsUsable(utf8_path, kMaxFilePathSize)) return false;
  // True does not promise that the file can be read: FindScript relies on this to tell an
  // unreadable script from a missing one.
  return fs::is_regular_file(StatusOf(utf8_path)) || IsArchiveMember(utf8_path);
}

bool IsArchiveMember(const std::string& utf8_path) {
  const auto lock = LockEngineFiles();
  if (!engine_file_system) return false;
  for (irr::u32 index = 0; index < engine_file_system->getFileArchiveCount(); ++index) {
    if (engine_file_system->getFileArchive(index)->getFileList()->findFile(utf8_path.c_str()) >= 0) return true;
  }
  return false;
}

std::optional<std::string> ReadEngineFile(const std::string& utf8_path, size_t max_size) {
  // The temporary lives to the end of this statement, so the lock covers both the opening and the
  // reading.
  return EngineFile(utf8_path).ReadAll(max_size);
}

}  // namespace vantor
