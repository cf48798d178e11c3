// Files and folders by wide path: `FileSystem` works on the disk itself, while the engine's file system also finds
// the members of mounted archives.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace irr::io {
class IFileSystem;
class IReadFile;
}  // namespace irr::io

namespace vantor {

// The longest path, in UTF-8 bytes, of a file that the program reads through the engine, writes or deletes.
inline constexpr size_t kMaxFilePathSize = 255;

// Each helper answers whether it succeeded. A path that is too long fails; it is never cut.
class FileSystem {
 public:
  struct file_unit {
    std::string name;
    bool is_dir = false;
  };
  using Visitor = std::function<void(const std::string& name, bool is_dir)>;
  using WideVisitor = std::function<void(const std::wstring& name, bool is_dir)>;

  static bool FileExists(std::wstring_view path);
  static bool DirectoryExists(std::wstring_view path);
  static bool CreateDirectory(std::wstring_view path);
  static bool RemoveFile(std::wstring_view path);
  static bool RenameFile(std::wstring_view from, std::wstring_view to);

  // Visits the entries of one folder: files before folders, each in the byte order of their names.
  static void WalkDirectory(const std::string& path, const Visitor& visit);
  static void WalkDirectoryWide(std::wstring_view path, const WideVisitor& visit);
  static bool TraversalDirSort(const file_unit& a, const file_unit& b);

  // Deletes a folder with all it holds. A symbolic link is unlinked, never followed.
  static bool RemoveTreeWide(std::wstring_view path);

 private:
  static bool RemoveTree(const std::string& folder, const std::string& entry);
  static bool RemoveFolder(const std::string& path);
};

// Set by start-up once the engine device exists, before anything is loaded.
inline irr::io::IFileSystem* engine_file_system = nullptr;

// The members of an archive share one read position, so only one thread at a time may use the engine's file system.
// Hold this lock around every engine call that opens a file by its path (mounting, textures, fonts). A thread may take
// it again while it holds it, but must take no other lock meanwhile.
[[nodiscard]] std::unique_lock<std::recursive_mutex> LockEngineFiles();

inline constexpr size_t kAnyFileSize = std::numeric_limits<int>::max();

// A file opened through the engine's file system. It holds the lock above for as long as it lives.
class EngineFile {
 public:
  explicit EngineFile(const std::string& utf8_path);

  explicit operator bool() const { return file_ != nullptr; }
  irr::io::IReadFile* get() const { return file_.get(); }

  // Nothing when the file is not open, is larger than `max_size` or cannot be read to its end.
  std::optional<std::string> ReadAll(size_t max_size = kAnyFileSize);
  // Reads on from where the last read ended; 0 at the end or on failure.
  size_t Read(char* buffer, size_t size);

 private:
  struct Drop {
    void operator()(irr::io::IReadFile* opened) const;
  };

  std::unique_lock<std::recursive_mutex> lock_;
  std::unique_ptr<irr::io::IReadFile, Drop> file_;
};

EngineFile OpenEngineFile(std::wstring_view path);

// Opens a file as the engine's file system would, a member of its archives first, but a file on disk only when it is a
// plain file. Null when there is none. Hold `LockEngineFiles()` meanwhile.
irr::io::IReadFile* OpenThroughEngine(irr::io::IFileSystem& files, const std::string& utf8_path);

// Whether the engine's file system has such a file, in a mounted archive or on disk. It opens nothing, so it answers
// even when the process has no descriptor left to read the file with.
bool EngineFileExists(const std::string& utf8_path);
// Whether a mounted archive has such a file, which the engine then opens in place of one on disk.
bool IsArchiveMember(const std::string& utf8_path);

// The bytes of a plain file or an archive member, safe on any thread. Slow work on them (decoding a picture) then
// needs no lock.
std::optional<std::string> ReadEngineFile(const std::string& utf8_path, size_t max_size = kAnyFileSize);

}  // namespace vantor
