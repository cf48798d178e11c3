#include "common/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace vantor {
namespace {

// Reads until `bytes` is full or the file ends; the bytes read.
std::optional<size_t> ReadUpTo(const Descriptor& file, ByteBuffer& bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    filled += static_cast<size_t>(count);
  }
  return filled;
}

bool IsPlain(const Descriptor& file) {
  struct stat status {};
  return file && fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
}

// Blocking again, once the file is known to be plain.
Descriptor Blocking(Descriptor file) {
  const int flags = fcntl(file.get(), F_GETFL);
  if (flags < 0 || fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Descriptor();
  return file;
}

constexpr mode_t kNewFileMode = 0666;

}  // namespace

// A file with a second name, perhaps outside the game folder, is another's file as much as ours.
bool HasOtherNames(const Descriptor& file) {
  struct stat status {};
  return file && fstat(file.get(), &status) == 0 && status.st_nlink > 1;
}

Descriptor OpenPlainFileToWrite(const std::string& path, WriteMode mode) {
  if (path.find('\0') != path.npos) return Descriptor();
  // Truncated only once it is known to be ours alone: opening with O_TRUNC would empty the file behind a second name.
  const int flags =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (mode == WriteMode::kAppend ? O_APPEND : 0);
  Descriptor file(open(path.c_str(), flags, kNewFileMode));
  const bool linked = file ? HasOtherNames(file) : errno == ELOOP;
  if (linked) {
    file = Descriptor();
    if (unlink(path.c_str()) == 0) file = Descriptor(open(path.c_str(), flags | O_EXCL, kNewFileMode));
  }
  if (!IsPlain(file) || (mode == WriteMode::kTruncate && ftruncate(file.get(), 0) != 0)) return Descriptor();
  return Blocking(std::move(file));
}

Descriptor OpenPlainFile(const std::string& path) {
  if (path.find('\0') != path.npos) return Descriptor();
  // Without O_NONBLOCK, opening a pipe waits for a writer. Once the file is known to be plain, reads may block again.
  Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return IsPlain(file) ? Blocking(std::move(file)) : Descriptor();
}

std::optional<size_t> SizeOf(const Descriptor& file) {
  struct stat status {};
  if (fstat(file.get(), &status) != 0 || status.st_size < 0 ||
      static_cast<uintmax_t>(status.st_size) > std::numeric_limits<size_t>::max()) {
    return std::nullopt;
  }
  return static_cast<size_t>(status.st_size);
}

std::optional<ByteBuffer> ReadWholeFile(const std::string& path, size_t max_size) {
  const Descriptor file = OpenPlainFile(path);
  const auto size = file ? SizeOf(file) : std::nullopt;
  if (!size || *size > max_size) return std::nullopt;
  // One byte past the size shows a file that grew meanwhile, which is not read whole.
  ByteBuffer bytes(*size + 1);
  const auto read = ReadUpTo(file, bytes);
  if (!read || *read != *size) return std::nullopt;
  bytes.resize(*size);
  return bytes;
}

std::optional<ByteBuffer> ReadFileStart(const std::string& path, size_t max_size) {
  const Descriptor file = OpenPlainFile(path);
  const auto size = file ? SizeOf(file) : std::nullopt;
  if (!size) return std::nullopt;
  ByteBuffer bytes(std::min(*size, max_size));
  const auto read = ReadUpTo(file, bytes);
  if (!read) return std::nullopt;
  bytes.resize(*read);
  return bytes;
}

}  // namespace vantor
