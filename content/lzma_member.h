// Zip members packed with LZMA, which the zip library of this system leaves to its user.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vantor {

inline constexpr uint16_t kZipLzmaMethod = 14;

// Exactly `size` bytes whose checksum is `crc`, from the member's packed bytes as the package holds them, or nothing.
std::optional<std::unique_ptr<char[]>> UnpackLzmaMember(zip_file_t& packed, size_t size, uint32_t crc);

}  // namespace vantor
