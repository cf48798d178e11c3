// Reading and replacing whole files, so that a failed write never costs the player a deck, a replay or the settings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/plain_file.h"

namespace vantor {

// Writes a temporary file beside `path` and renames it into place. On failure the old file is left whole. The
// temporary file is locked until it has been renamed, which tells the clean-up below that it is being written; where
// the file system has no locks, it is written unlocked. No temporary file outlasts a failure.
[[nodiscard]] bool ReplaceFile(const std::string& path, ByteSpan contents);
[[nodiscard]] bool ReplaceFile(const std::string& path, std::string_view contents);

// Deletes the temporary files that ReplaceFile left in `folder`, and in its subfolders down to `subfolder_depth`
// levels, when a program was killed while it saved. A file that another program holds locked is kept: another copy of
// the program, perhaps one whose process ids are not seen from here, is saving it right now. Where the file system has
// no locks, a file is kept until it has gone unchanged for an hour, far longer than any save takes. Neither `folder`
// itself nor any folder below it is entered through a symbolic link, so that nothing outside the game folder is
// touched.
void RemoveAbandonedTemporaryFiles(const std::string& folder, int subfolder_depth = 0);

// Renames a file or folder, and fails when `to` exists.
[[nodiscard]] bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// Whether a name that a user or a peer chose names an entry of one folder and cannot lead out of it.
bool IsPlainFileName(std::wstring_view name);

}  // namespace vantor
