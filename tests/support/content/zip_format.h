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

}  // namespace vantor::zip
