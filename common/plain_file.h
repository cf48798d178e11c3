// Opening the files that the program reads. Whatever a path names, only a plain file is ever opened: a pipe or a device
// named as a package, a font or a replay would block its reader for ever or never end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/byte_writer.h"
#include "common/descriptor.h"

namespace vantor {

// A plain file opened for reading, or nothing. Opening never waits, even on a pipe that nobody writes to.
Descriptor OpenPlainFile(const std::string& path);

enum class WriteMode { kTruncate, kAppend };

// A plain file opened for writing, made when it is missing. A symbolic link or a second name of another file in its
// place is replaced by a new file, never written through, so that nothing outside the game folder is written; a pipe or
// a device is not opened.
Descriptor OpenPlainFileToWrite(const std::string& path, WriteMode mode);

// The size of an open file; none when it cannot be told.
std::optional<size_t> SizeOf(const Descriptor& file);

// The bytes of a plain file; none when it cannot be read or holds more than `max_size` bytes. The size is judged before
// anything is read.
std::optional<ByteBuffer> ReadWholeFile(const std::string& path, size_t max_size);

// At most the first `max_size` bytes of a plain file; none when it cannot be read.
std::optional<ByteBuffer> ReadFileStart(const std::string& path, size_t max_size);

}  // namespace vantor
