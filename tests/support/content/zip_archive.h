// Builds zip archives for tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vantor {

// The bytes of an archive that holds, uncompressed, the given contents by their paths.
std::string ZipArchive(const std::map<std::string, std::string>& members);

// An archive as a common zip tool writes it to a pipe: members deflated, with extra fields and with their sizes after
// their data, and a folder of its own. It holds "strings.conf" (!system 2002 to 2004, each "Zipped"), "pack/" and
// "pack/first.vtd".
std::string PipedZipArchive();

// A member as a zip library writes it: packed by a method of that library, with an extra field of its own if asked.
struct PackedMember {
  std::string path;
  std::string contents;
  int32_t method = 8;  // deflate; 0 stores, 12 is bzip2
  uint16_t extra_size = 0;
};

std::string PackedZipArchive(const std::vector<PackedMember>& members);

// One member packed with LZMA, as some zip tools can pack it, with the end marker after the data.
std::string LzmaZipArchive(const std::string& path, const std::string& contents);

// For damage that no writer makes: little-endian fields by their offset, and where records begin.
std::string With16(const std::string& archive, size_t at, uint16_t value);
std::string With32(const std::string& archive, size_t at, uint32_t value);
uint32_t Read32(const std::string& archive, size_t at);
size_t EndRecordOf(const std::string& archive);
size_t DirectoryEntryOf(const std::string& archive, int number);

// Member "a" says that a descriptor follows its data, and `after_a` is what does; member "b"'s own header gives its
// name the longest length there is, while its directory entry gives the real one. With nothing after "a", 185 bytes.
std::string MisleadingDescriptorArchive(const std::string& after_a = "");

}  // namespace vantor
