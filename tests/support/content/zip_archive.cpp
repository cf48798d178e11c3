#include "tests/support/content/zip_archive.h"

#include <cstdint>

#include "common/byte_writer.h"

namespace vantor {
namespace {

constexpr uint32_t kMemberSignature = 0x04034b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kZipVersion = 10;
constexpr uint32_t kCrcPolynomial = 0xedb88320;

std::span<const uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

uint32_t Crc32(const std::string& contents) {
  uint32_t crc = ~0u;
  for (const uint8_t byte : BytesOf(contents)) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? kCrcPolynomial : 0);
  }
  return ~crc;
}

// What a member's own header and its directory entry both say. Flags, method, time and date are all zero.
ByteBuffer Description(const std::string& path, const std::string& contents) {
  ByteBuffer bytes;
  ByteWriter(bytes).U16(kZipVersion).Zeros(8).U32(Crc32(contents)).U32(contents.size()).U32(contents.size());
  ByteWriter(bytes).U16(path.size()).U16(0);
  return bytes;
}

}  // namespace

std::string ZipArchive(const std::map<std::string, std::string>& members) {
  ByteBuffer archive;
  ByteBuffer directory;
  for (const auto& [path, contents] : members) {
    const ByteBuffer description = Description(path, contents);
    ByteWriter(directory).U32(kDirectoryEntrySignature).U16(kZipVersion).Bytes(description);
    ByteWriter(directory).Zeros(10).U32(archive.size()).Bytes(BytesOf(path));  // no comment and no attributes
    ByteWriter(archive).U32(kMemberSignature).Bytes(description).Bytes(BytesOf(path)).Bytes(BytesOf(contents));
  }
  const size_t directory_offset = archive.size();
  ByteWriter(archive).Bytes(directory).U32(kEndSignature).Zeros(4).U16(members.size()).U16(members.size());
  ByteWriter(archive).U32(directory.size()).U32(directory_offset).U16(0);
  return {archive.begin(), archive.end()};
}

}  // namespace vantor
