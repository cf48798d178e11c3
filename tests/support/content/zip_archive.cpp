/*
 * Builds zip archives as strings of bytes in memory. ZipArchive writes each record itself and
 * stores members unpacked, while PackedZipArchive leaves the work to libzip. LzmaZipArchive and
 * MisleadingDescriptorArchive start from ZipArchive's output and overwrite chosen fields, so they
 * rely on its layout: members in path order from offset 0, then the directory, then an end record
 * without a comment. Much of a member's header is repeated in its directory entry, so a change
 * meant for both must be made in both.
 */
#include "tests/support/content/zip_archive.h"

#include <lzma.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "common/byte_writer.h"
#include "tests/support/content/zip_format.h"

namespace vantor {
namespace {

using namespace zip;

constexpr uint16_t kZipVersion = 10;
// The CRC-32 polynomial with its bits reversed, to suit a loop that shifts right and takes the
// lowest bit first.
constexpr uint32_t kCrcPolynomial = 0xedb88320;

std::span<const uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

uint32_t Crc32(const std::string& contents) {
  // Zip's CRC starts from all ones and is inverted at the end, so empty contents give 0.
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
  // The size is written twice, as packed and as unpacked, because the contents are stored as they
  // are. With the two lengths below this makes 26 bytes, which follow the signature in a header,
  // and the signature and one more version field in a directory entry.
  ByteWriter(bytes).U16(kZipVersion).Zeros(8).U32(Crc32(contents)).U32(contents.size()).U32(contents.size());
  ByteWriter(bytes).U16(path.size()).U16(0);
  return bytes;
}

// Where a member's own header and a directory entry keep their fields.
constexpr size_t kFlagsAt = 6;
constexpr uint16_t kSizesFollowData = 0x0008;

std::string Patched(std::string bytes, size_t at, uint32_t value, size_t width) {
  // Lowest byte first, so 0x0008 in two bytes is written as 08 00. An offset past the end throws
  // from at() and does not lengthen the archive.
  for (size_t byte = 0; byte < width; ++byte) bytes.at(at + byte) = static_cast<char>(value >> (8 * byte));
  return bytes;
}
// An extra field that no reader knows, which each must pass over.
constexpr zip_uint16_t kPrivateExtraField = 0xcafe;

void Check(bool done, const char* step) {
  if (!done) throw std::runtime_error(std::string("cannot write a test archive: ") + step);
}

void AddMember(zip_t* archive, const PackedMember& member) {
  // The final 0 leaves the buffer with the caller. libzip reads it only when the archive is
  // closed, so the member's contents must live until then.
  zip_source_t* contents = zip_source_buffer(archive, member.contents.data(), member.contents.size(), 0);
  Check(contents != nullptr, "contents");
  const zip_int64_t index = zip_file_add(archive, member.path.c_str(), contents, ZIP_FL_ENC_UTF_8);
  // libzip takes over the source only when adding succeeds; after a failure it is still ours to
  // free, and that must happen before Check throws.
  if (index < 0) zip_source_free(contents);
  Check(index >= 0, "member");
  Check(zip_set_file_compression(archive, index, member.method, 0) == 0, "method");
  if (member.extra_size == 0) return;
  const std::string extra(member.extra_size, 'x');
  // The field goes into both the member's header and its directory entry. In each it takes four
  // bytes more than extra_size, for its id and length.
  Check(zip_file_extra_field_set(archive, index, kPrivateExtraField, ZIP_EXTRA_FIELD_NEW,
                                 reinterpret_cast<const zip_uint8_t*>(extra.data()), extra.size(),
                                 ZIP_FL_LOCAL | ZIP_FL_CENTRAL) == 0,
        "extra field");
}

}  // namespace

std::string With16(const std::string& bytes, size_t at, uint16_t value) { return Patched(bytes, at, value, 2); }
std::string With32(const std::string& bytes, size_t at, uint32_t value) { return Patched(bytes, at, value, 4); }

uint32_t Read32(const std::string& bytes, size_t at) {
  // Read as unsigned bytes, since a plain char may be negative. The top byte is widened before its
  // shift because 128 or more would not fit a signed int. Nothing checks the range: four bytes
  // must remain at the offset.
  const auto* field = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return field[0] | field[1] << 8 | field[2] << 16 | uint32_t{field[3]} << 24;
}

// Holds only for an archive without a comment, where the end record is the last thing in the file.
size_t EndRecordOf(const std::string& archive) { return archive.size() - kEndRecordSize; }
// Counts entries from 0 by searching for their signature. The number must be below the count of
// entries, and no member's contents may hold the same four bytes, or they would be counted too.
size_t DirectoryEntryOf(const std::string& archive, int number) {
  size_t at = archive.find("PK\x01\x02");
  while (number-- > 0) at = archive.find("PK\x01\x02", at + 1);
  return at;
}

std::string MisleadingDescriptorArchive(const std::string& after_a) {
  std::string archive = ZipArchive({{"a", "1"}, {"b", "234567"}});
  // Member "a" takes a header, one byte of name and one of contents, so the header of "b" begins
  // at 30 + 2 = 32.
  const size_t b_header = kMemberHeaderSize + 2;
  archive = With16(archive, kFlagsAt, kSizesFollowData);
  archive = With16(archive, DirectoryEntryOf(archive, 0) + kEntryFlagsAt, kSizesFollowData);
  archive = With16(archive, b_header + kNameSizeAt, 0xffff);
  // What comes after "a" moves back by the inserted length, so the two offsets that point past it
  // are corrected next. With 16 bytes inserted, the entry of "b" goes from 32 to 48 and the
  // directory offset from 69 to 85. The entries and the end record are looked up afresh, as they
  // have moved as well.
  archive.insert(b_header, after_a);
  archive = With32(archive, DirectoryEntryOf(archive, 1) + kEntryHeaderOffsetAt, b_header + after_a.size());
  return With32(archive, EndRecordOf(archive) + kDirectoryOffsetAt,
                Read32(archive, EndRecordOf(archive) + kDirectoryOffsetAt) + after_a.size());
}

std::string LzmaZipArchive(const std::string& path, const std::string& contents) {
  constexpr uint32_t kPreset = 6;
  constexpr uint16_t kLzmaMethod = 14;
  constexpr uint16_t kEndMarkerFollows = 0x0002;
  constexpr char kVersion[] = {9, 20};
  constexpr size_t kPropertiesSize = 5;
  lzma_options_lzma options;
  lzma_lzma_preset(&options, kPreset);
  lzma_filter filters[] = {{.id = LZMA_FILTER_LZMA1, .options = &options}, {.id = LZMA_VLI_UNKNOWN}};
  // Zip puts a small header before LZMA data: two version bytes, the size of the properties in two
  // bytes, low byte first, and the properties themselves. The raw stream follows.
  std::string packed(kVersion, sizeof(kVersion));
  packed += static_cast<char>(kPropertiesSize);
  packed += '\0';
  uint8_t properties[kPropertiesSize];
  Check(lzma_properties_encode(filters, properties) == LZMA_OK, "lzma properties");
  packed.append(reinterpret_cast<const char*>(properties), kPropertiesSize);
  // Half as much again and 1024 bytes more leaves room for contents that do not shrink, and for
  // very short or empty ones.
  std::string stream(contents.size() + contents.size() / 2 + 1024, '\0');
  // The encoder writes from this position and moves it on, so it must start at 0 and ends as the
  // length of the stream.
  size_t stream_size = 0;
  Check(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(contents.data()), contents.size(),
                               reinterpret_cast<uint8_t*>(stream.data()), &stream_size, stream.size()) == LZMA_OK,
        "lzma");
  // ZipArchive takes the packed bytes for plain contents, so its packed size is already right.
  // Method, CRC and unpacked size must describe the original contents, and are overwritten below.
  std::string archive = ZipArchive({{path, packed + stream.substr(0, stream_size)}});
  const size_t entry = DirectoryEntryOf(archive, 0);
  // The header and the directory entry say the same, each at its own place.
  archive = With16(With16(archive, kFlagsAt, kEndMarkerFollows), entry + kEntryFlagsAt, kEndMarkerFollows);
  archive = With16(With16(archive, kMethodAt, kLzmaMethod), entry + kEntryMethodAt, kLzmaMethod);
  archive = With32(With32(archive, kCrcAt, Crc32(contents)), entry + kEntryCrcAt, Crc32(contents));
  return With32(With32(archive, kUnpackedSizeAt, contents.size()), entry + kEntryUnpackedSizeAt, contents.size());
}

std::string PackedZipArchive(const std::vector<PackedMember>& members) {
  zip_error_t error;
  zip_error_init(&error);
  const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> written(
      zip_source_buffer_create(nullptr, 0, 0, &error), zip_source_free);
  Check(written != nullptr, "buffer");
  // zip_close gives up the archive's reference to the source. This second reference keeps the
  // written bytes alive to be read back, and the unique_ptr releases it.
  zip_source_keep(written.get());
  zip_t* archive = zip_open_from_source(written.get(), ZIP_TRUNCATE, &error);
  Check(archive != nullptr, "open");
  for (const PackedMember& member : members) AddMember(archive, member);
  // libzip packs and writes the members only now, so a method that it cannot use may fail here and
  // not in AddMember.
  Check(zip_close(archive) == 0, "close");
  zip_stat_t stat;
  Check(zip_source_stat(written.get(), &stat) == 0 && zip_source_open(written.get()) == 0, "read back");
  std::string bytes(stat.size, '\0');
  const zip_int64_t read = zip_source_read(written.get(), bytes.data(), bytes.size());
  zip_source_close(written.get());
  Check(read == static_cast<zip_int64_t>(bytes.size()), "read back");
  return bytes;
}

std::string ZipArchive(const std::map<std::string, std::string>& members) {
  ByteBuffer archive;
  ByteBuffer directory;
  for (const auto& [path, contents] : members) {
    const ByteBuffer description = Description(path, contents);
    ByteWriter(directory).U32(kDirectoryEntrySignature).U16(kZipVersion).Bytes(description);
    // The archive's size is taken before the member is appended, so it is the offset of that
    // member's header: 0 for the first. Appending first would point each entry past its own
    // member.
    ByteWriter(directory).Zeros(10).U32(archive.size()).Bytes(BytesOf(path));  // no comment and no attributes
    ByteWriter(archive).U32(kMemberSignature).Bytes(description).Bytes(BytesOf(path)).Bytes(BytesOf(contents));
  }
  const size_t directory_offset = archive.size();
  // The four zeros are two disk numbers. The count is given twice, for this disk and in total, and
  // has 16 bits, so 65535 members are the most it can tell.
  ByteWriter(archive).Bytes(directory).U32(kEndSignature).Zeros(4).U16(members.size()).U16(members.size());
  ByteWriter(archive).U32(directory.size()).U32(directory_offset).U16(0);
  return {archive.begin(), archive.end()};
}

std::string PipedZipArchive() {
  static constexpr char kBytes[] =
      "\x50\x4b\x03\x04\x14\x00\x08\x00\x08\x00\x00\x00\x21\x50\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x3c\x00\x00\x00\x0c\x00\x1c\x00\x73\x74\x72\x69\x6e\x67\x73\x2e"
      "\x63\x6f\x6e\x66\x55\x54\x09\x00\x03\x00\xe1\x0b\x5e\x87\xd1\x32\x6b\x75\x78"
      "\x0b\x00\x01\x04\x00\x00\x00\x00\x04\x00\x00\x00\x00\x53\x2c\xae\x2c\x2e\x49"
      "\xcd\x55\x30\x32\x30\x30\x52\x88\xca\x2c\x28\x48\x4d\xe1\x52\x44\x88\x19\x63"
      "\x11\x33\x81\x89\x01\x00\x50\x4b\x07\x08\x59\x0a\x08\x3c\x1f\x00\x00\x00\x3c"
      "\x00\x00\x00\x50\x4b\x03\x04\x0a\x00\x00\x00\x00\x00\x00\x00\x21\x50\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05\x00\x1c\x00\x70\x61\x63\x6b\x2f"
      "\x55\x54\x09\x00\x03\x00\xe1\x0b\x5e\x00\xe1\x0b\x5e\x75\x78\x0b\x00\x01\x04"
      "\x00\x00\x00\x00\x04\x00\x00\x00\x00\x50\x4b\x03\x04\x14\x00\x08\x00\x08\x00"
      "\x00\x00\x21\x50\x00\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00\x0e\x00\x1c"
      "\x00\x70\x61\x63\x6b\x2f\x66\x69\x72\x73\x74\x2e\x76\x74\x64\x55\x54\x09\x00"
      "\x03\x00\xe1\x0b\x5e\x87\xd1\x32\x6b\x75\x78\x0b\x00\x01\x04\x00\x00\x00\x00"
      "\x04\x00\x00\x00\x00\x53\xce\x4d\xcc\xcc\xe3\x02\x00\x50\x4b\x07\x08\x39\xaa"
      "\x6f\x8e\x08\x00\x00\x00\x06\x00\x00\x00\x50\x4b\x01\x02\x1e\x03\x14\x00\x08"
      "\x00\x08\x00\x00\x00\x21\x50\x59\x0a\x08\x3c\x1f\x00\x00\x00\x3c\x00\x00\x00"
      "\x0c\x00\x18\x00\x00\x00\x00\x00\x01\x00\x00\x00\xa4\x81\x00\x00\x00\x00\x73"
      "\x74\x72\x69\x6e\x67\x73\x2e\x63\x6f\x6e\x66\x55\x54\x05\x00\x03\x00\xe1\x0b"
      "\x5e\x75\x78\x0b\x00\x01\x04\x00\x00\x00\x00\x04\x00\x00\x00\x00\x50\x4b\x01"
      "\x02\x1e\x03\x0a\x00\x00\x00\x00\x00\x00\x00\x21\x50\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x05\x00\x18\x00\x00\x00\x00\x00\x00\x00\x10\x00\xed"
      "\x41\x75\x00\x00\x00\x70\x61\x63\x6b\x2f\x55\x54\x05\x00\x03\x00\xe1\x0b\x5e"
      "\x75\x78\x0b\x00\x01\x04\x00\x00\x00\x00\x04\x00\x00\x00\x00\x50\x4b\x01\x02"
      "\x1e\x03\x14\x00\x08\x00\x08\x00\x00\x00\x21\x50\x39\xaa\x6f\x8e\x08\x00\x00"
      "\x00\x06\x00\x00\x00\x0e\x00\x18\x00\x00\x00\x00\x00\x01\x00\x00\x00\xa4\x81"
      "\xb4\x00\x00\x00\x70\x61\x63\x6b\x2f\x66\x69\x72\x73\x74\x2e\x76\x74\x64\x55"
      "\x54\x05\x00\x03\x00\xe1\x0b\x5e\x75\x78\x0b\x00\x01\x04\x00\x00\x00\x00\x04"
      "\x00\x00\x00\x00\x50\x4b\x05\x06\x00\x00\x00\x00\x03\x00\x03\x00\xf1\x00\x00"
      "\x00\x14\x01\x00\x00\x00\x00";
  // The length is given because the bytes include zeros, at which a C string would end. One is
  // taken off for the literal's own terminator.
  return {kBytes, sizeof(kBytes) - 1};
}

}  // namespace vantor
