// The signatures and fixed sizes of the records of a zip archive, which the package reader looks for before the zip
// library sees a package.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::zip {

inline constexpr uint32_t kMemberSignature = 0x04034b50;
inline constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;

inline constexpr size_t kMemberHeaderSize = 30;
inline constexpr size_t kDirectoryEntrySize = 46;
inline constexpr size_t kEndRecordSize = 22;
inline constexpr size_t kZip64LocatorSize = 20;
inline constexpr size_t kZip64EndRecordSize = 56;

}  // namespace vantor::zip
