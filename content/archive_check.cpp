#include "content/archive_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "content/zip_format.h"

namespace vantor {
namespace {

using namespace zip;

constexpr size_t kMaxCommentSize = 0xffff;
constexpr size_t kSignatureSize = 4;
constexpr size_t kDescriptorSize = 12;  // the checksum and both sizes, after a signature that some writers leave out

constexpr uint16_t kSizesFollowData = 0x0008;  // the member's own header holds no sizes; its directory entry does
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// The engine's reader takes some lengths for signed 16-bit numbers and some sizes for signed 32-bit ones, so a
// length at or past either sign bit would send it backwards or into a huge allocation. No real member comes near.
constexpr size_t kMaxNameSize = 4096;
constexpr size_t kMaxExtraSize = 0x7fff;
// A member is inflated whole into memory when it is opened.
constexpr uint64_t kMaxMemberSize = uint64_t{1} << 30;
// No deflated stream grows by more than this when it is inflated.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr size_t kMaxDirectorySize = size_t{64} << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Pieces of one file by offset. A piece that runs past the end comes back short, which the byte reader then notices.
class FilePieces {
 public:
  explicit FilePieces(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (file_ && fseeko(file_.get(), 0, SEEK_END) == 0) size_ = std::max<off_t>(ftello(file_.get()), 0);
  }

  bool ok() const { return file_ != nullptr; }
  uint64_t size() const { return size_; }

  ByteBuffer Read(uint64_t offset, size_t count) const {
    if (offset >= size_) return {};
    ByteBuffer piece(std::min<uint64_t>(count, size_ - offset));
    if (fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return {};
    piece.resize(std::fread(piece.data(), 1, piece.size(), file_.get()));
    return piece;
  }

 private:
  std::unique_ptr<std::FILE, FileCloser> file_;
  uint64_t size_ = 0;
};

struct MemberSizes {
  uint16_t method = 0;
  uint32_t packed = 0;
  uint32_t unpacked = 0;
};

bool AreSaneSizes(const MemberSizes& sizes) {
  if (sizes.packed > kMaxMemberSize || sizes.unpacked > kMaxMemberSize) return false;
  // A stored member may be longer than its contents by an encryption header, never shorter.
  if (sizes.method == kStored) return sizes.unpacked <= sizes.packed;
  if (sizes.method == kDeflated) return sizes.unpacked <= (uint64_t{sizes.packed} + 1) * kMaxDeflateRatio;
  return true;
}

struct Directory {
  uint64_t offset = 0;
  std::map<uint64_t, MemberSizes> members_by_header;  // keyed by where each member's own header lies
};

// The end record, whose comment must fit in the file.
std::optional<uint64_t> FindEndRecord(const FilePieces& file) {
  if (file.size() < kEndRecordSize) return std::nullopt;
  const uint64_t tail_start = file.size() - std::min<uint64_t>(file.size(), kEndRecordSize + kMaxCommentSize);
  const ByteBuffer tail = file.Read(tail_start, kEndRecordSize + kMaxCommentSize);
  for (size_t back = kEndRecordSize; back <= tail.size(); ++back) {
    const size_t at = tail.size() - back;
    ByteReader record(ByteSpan(tail).subspan(at));
    if (record.ReadU32() != kEndSignature) continue;
    record.Skip(kEndRecordSize - kSignatureSize - sizeof(uint16_t));
    record.Skip(record.ReadU16());
    if (record.ok()) return tail_start + at;
  }
  return std::nullopt;
}

// What a member's own header and its directory entry both hold, from the flags to the length of the extra field.
struct MemberFields {
  uint16_t flags = 0;
  MemberSizes sizes;
  uint16_t name_size = 0;
  uint16_t extra_size = 0;

  bool HasSaneLengths() const { return name_size <= kMaxNameSize && extra_size <= kMaxExtraSize; }
};

MemberFields ReadMemberFields(ByteReader& reader) {
  MemberFields fields{.flags = reader.ReadU16()};
  fields.sizes.method = reader.ReadU16();
  reader.Skip(2 * sizeof(uint16_t) + sizeof(uint32_t));  // time, date and checksum
  fields.sizes.packed = reader.ReadU32();
  fields.sizes.unpacked = reader.ReadU32();
  fields.name_size = reader.ReadU16();
  fields.extra_size = reader.ReadU16();
  return fields;
}

bool ReadDirectoryEntry(ByteReader& entries, uint64_t directory_offset, Directory& directory) {
  if (entries.ReadU32() != kDirectoryEntrySignature) return false;
  entries.Skip(2 * sizeof(uint16_t));  // the versions that made it and that it needs
  const MemberFields fields = ReadMemberFields(entries);
  const uint16_t comment_size = entries.ReadU16();
  entries.Skip(2 * sizeof(uint16_t) + sizeof(uint32_t));  // disk and attributes
  const uint32_t header_offset = entries.ReadU32();
  entries.Skip(size_t{fields.name_size} + fields.extra_size + comment_size);
  if (!entries.ok() || !fields.HasSaneLengths() || !AreSaneSizes(fields.sizes)) return false;
  if (uint64_t{header_offset} + kMemberHeaderSize + fields.sizes.packed > directory_offset) return false;
  directory.members_by_header[header_offset] = fields.sizes;
  return true;
}

std::optional<Directory> ReadDirectory(const FilePieces& file) {
  const std::optional<uint64_t> end_record = FindEndRecord(file);
  if (!end_record) return std::nullopt;
  const ByteBuffer end_bytes = file.Read(*end_record, kEndRecordSize);
  ByteReader end(end_bytes);
  end.Skip(kSignatureSize + 3 * sizeof(uint16_t));  // the disk numbers and this disk's count
  const uint16_t entry_count = end.ReadU16();
  const uint32_t directory_size = end.ReadU32();
  Directory directory{.offset = end.ReadU32()};
  if (!end.ok() || directory_size > kMaxDirectorySize || directory.offset + directory_size > *end_record) {
    return std::nullopt;
  }
  const ByteBuffer entry_bytes = file.Read(directory.offset, directory_size);
  ByteReader entries(entry_bytes);
  if (entry_bytes.size() < size_t{entry_count} * kDirectoryEntrySize) return std::nullopt;
  for (int entry = 0; entry < entry_count; ++entry) {
    if (!ReadDirectoryEntry(entries, directory.offset, directory)) return std::nullopt;
  }
  return directory;
}

// Where the next member's header lies, or none when this one cannot be right. A reader that walks the members
// trusts the header's own lengths and sizes, so these must be sound whatever the directory says.
std::optional<uint64_t> CheckMember(const FilePieces& file, const Directory& directory, uint64_t at,
                                    ByteReader& header) {
  header.Skip(sizeof(uint16_t));  // the version that it needs
  const MemberFields fields = ReadMemberFields(header);
  if (!header.ok() || !fields.HasSaneLengths()) return std::nullopt;
  const MemberSizes& sizes = fields.sizes;
  const uint64_t data = at + kMemberHeaderSize + fields.name_size + fields.extra_size;
  if (!(fields.flags & kSizesFollowData)) {
    if (!AreSaneSizes(sizes) || data + sizes.packed > file.size()) return std::nullopt;
    return data + sizes.packed;
  }

  // Writers leave the header's sizes blank or half filled here, so only the directory's are held to each other.
  const auto listed = directory.members_by_header.find(at);
  if (listed == directory.members_by_header.end()) return std::nullopt;
  if (sizes.packed > kMaxMemberSize || sizes.unpacked > kMaxMemberSize) return std::nullopt;
  const uint64_t data_end = data + listed->second.packed;
  const ByteBuffer signature = file.Read(data_end, kSignatureSize);
  const bool signed_descriptor = ByteReader(signature).ReadU32() == kDescriptorSignature;
  const uint64_t next = data_end + (signed_descriptor ? kSignatureSize : 0) + kDescriptorSize;
  if (next > file.size()) return std::nullopt;
  return next;
}

// Each member lies beyond the last, so the walk ends. It ends well at the first thing that is not a member.
bool CheckMembers(const FilePieces& file, const Directory& directory) {
  for (uint64_t at = 0;;) {
    const ByteBuffer header_bytes = file.Read(at, kMemberHeaderSize);
    ByteReader header(header_bytes);
    if (header.ReadU32() != kMemberSignature) return header.ok();
    const std::optional<uint64_t> next = CheckMember(file, directory, at, header);
    if (!next) return false;
    at = *next;
  }
}

}  // namespace

bool IsSoundArchive(const std::string& path) {
  const FilePieces file(path);
  if (!file.ok()) return false;
  const std::optional<Directory> directory = ReadDirectory(file);
  return directory && CheckMembers(file, *directory);
}

}  // namespace vantor
