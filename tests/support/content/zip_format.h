// Where the fields of a zip archive's records stand, for writing packages in tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "content/zip_records.h"

namespace vantor::zip {

// Where the fields that tests change stand: in a member's header,
inline constexpr size_t kMethodAt = 8;
inline constexpr size_t kCrcAt = 14;
inline constexpr size_t kUnpackedSizeAt = 22;
inline constexpr size_t kNameSizeAt = 26;
// in its directory entry,
inline constexpr size_t kEntryFlagsAt = 8;
inline constexpr size_t kEntryMethodAt = 10;
inline constexpr size_t kEntryCrcAt = 16;
inline constexpr size_t kEntryUnpackedSizeAt = 24;
inline constexpr size_t kEntryHeaderOffsetAt = 42;
// and in the end record.
inline constexpr size_t kEndCountAt = 10;
inline constexpr size_t kDirectoryOffsetAt = 16;
inline constexpr size_t kCommentSizeAt = 20;

}  // namespace vantor::zip
