// The signatures and fixed sizes of the records of a zip archive, for writing packages in tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::zip {

inline constexpr uint32_t kMemberSignature = 0x04034b50;
inline constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kDescriptorSignature = 0x08074b50;

inline constexpr size_t kMemberHeaderSize = 30;
inline constexpr size_t kDirectoryEntrySize = 46;
inline constexpr size_t kEndRecordSize = 22;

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
