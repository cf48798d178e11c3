// Reading and replacing whole files, so that a failed write never costs the player a deck, a replay or the settings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace vantor {

// Writes a temporary file beside `path` and renames it into place. On failure the old file is left whole.
[[nodiscard]] bool ReplaceFile(const std::string& path, ByteSpan contents);
[[nodiscard]] bool ReplaceFile(const std::string& path, std::string_view contents);

// Deletes the temporary files that ReplaceFile left in `folder` when a program was killed while it saved. Those of
// another process that still runs are kept: another copy of the program may be saving there right now. Call it before
// this program saves anything, since its own are taken for left-overs of an earlier program with the same id.
void RemoveAbandonedTemporaryFiles(const std::string& folder);

// Renames a file or folder, and fails when `to` exists.
[[nodiscard]] bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// The bytes of a plain file; none when it cannot be read or holds more than `max_size` bytes.
std::optional<ByteBuffer> ReadWholeFile(const std::string& path, size_t max_size);

// Whether a name that a user or a peer chose names an entry of one folder and cannot lead out of it.
bool IsPlainFileName(std::wstring_view name);

}  // namespace vantor
