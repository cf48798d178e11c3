#include "content/package_archive.h"

#include <IFileArchive.h>
#include <IFileSystem.h>
#include <zip.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "common/byte_reader.h"
#include "common/plain_file.h"
#include "content/file_system.h"
#include "content/lzma_member.h"
#include "content/zip_records.h"

namespace vantor {
namespace {

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* member) const { zip_fclose(member); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The engine's file list keeps names as the program looks them up: without case, and with their folders.
constexpr bool kIgnoreCase = true;
constexpr bool kIgnorePaths = false;

// The engine's file list takes an id of 0 to mean "by position", so members are listed by their index plus this.
constexpr irr::u32 kIdOffset = 1;

// Reading on past a member's stated size, by this much, shows whether it would produce more than it says.
constexpr size_t kProbeSize = 1;

bool IsFolder(const zip_stat_t& member) {
  const std::string_view name = member.name;
  return !name.empty() && name.back() == '/';
}

bool IsLzma(const zip_stat_t& member) { return member.comp_method == kZipLzmaMethod; }

bool CanUnpack(const zip_stat_t& member) {
  return member.encryption_method == ZIP_EM_NONE &&
         (IsLzma(member) || zip_compression_method_supported(member.comp_method, 0) != 0);
}

// Exactly `size` bytes, or nothing: a member that ends early, produces more, or fails its checksum is damaged.
// Reading to the end is what makes the library check the checksum.
std::optional<std::unique_ptr<char[]>> Unpack(zip_t& archive, zip_uint64_t index, size_t size) {
  zip_stat_t stat;
  if (zip_stat_index(&archive, index, 0, &stat) != 0) return std::nullopt;
  const ZipFileHandle member(zip_fopen_index(&archive, index, IsLzma(stat) ? ZIP_FL_COMPRESSED : 0));
  if (!member) return std::nullopt;
  if (IsLzma(stat)) return UnpackLzmaMember(*member, size, stat.crc);
  auto bytes = std::make_unique_for_overwrite<char[]>(size + kProbeSize);
  for (size_t produced = 0; produced < size + kProbeSize;) {
    const zip_int64_t count = zip_fread(member.get(), bytes.get() + produced, size + kProbeSize - produced);
    if (count < 0) return std::nullopt;
    if (count == 0) return produced == size ? std::optional(std::move(bytes)) : std::nullopt;
    produced += static_cast<size_t>(count);
  }
  return std::nullopt;
}

// Whether the member's packed data begins where its own header says, within the file. That header is read only now,
// and a package that misleads about it is damaged as a whole. Nothing is unpacked yet.
bool BeginsWithinTheFile(zip_t& archive, zip_uint64_t index, const zip_stat_t& member) {
  const ZipFileHandle opened(zip_fopen_index(&archive, index, ZIP_FL_COMPRESSED));
  if (!opened) return false;
  char first[kProbeSize];
  const zip_int64_t wanted = member.comp_size == 0 ? 0 : kProbeSize;
  return zip_fread(opened.get(), first, wanted) == wanted;
}

class PackageArchive final : public irr::io::IFileArchive {
 public:
  PackageArchive(ZipHandle archive, EngineRef<irr::io::IFileList> files, irr::io::IFileSystem& file_system)
      : archive_(std::move(archive)), files_(std::move(files)), file_system_(file_system) {}

  irr::io::IReadFile* createAndOpenFile(const irr::io::path& filename) override {
    const irr::s32 index = files_->findFile(filename);
    return index < 0 ? nullptr : createAndOpenFile(static_cast<irr::u32>(index));
  }

  irr::io::IReadFile* createAndOpenFile(irr::u32 index) override {
    if (index >= files_->getFileCount() || files_->isDirectory(index)) return nullptr;
    const size_t size = files_->getFileSize(index);
    auto bytes = Unpack(*archive_, files_->getID(index) - kIdOffset, size);
    if (!bytes) return nullptr;
    // The engine's memory file frees what it is given with delete[].
    return file_system_.createMemoryReadFile(bytes->release(), static_cast<irr::s32>(size),
                                             files_->getFullFileName(index), /*deleteMemoryWhenDropped=*/true);
  }

  const irr::io::IFileList* getFileList() const override { return files_.get(); }
  irr::io::E_FILE_ARCHIVE_TYPE getType() const override { return irr::io::EFAT_ZIP; }

 private:
  ZipHandle archive_;
  EngineRef<irr::io::IFileList> files_;
  irr::io::IFileSystem& file_system_;
};

// The zip library reads a package's whole directory when it opens it, however many entries that lists, and that can
// take seconds and a gigabyte. The end record states the count first, so a package that states too many is refused
// before. Every candidate for the end record in the file's tail counts, since the library may take any of them.
using zip::kEndRecordSize;
using zip::kZip64EndRecordSize;
using zip::kZip64LocatorSize;
constexpr size_t kLongestComment = 0xffff;
constexpr size_t kZip64CountOffset = 32;  // the total of entries, within the zip64 end record

uint64_t ReadU64(ByteReader& reader) {
  const uint64_t low = reader.ReadU32();
  return low | (uint64_t{reader.ReadU32()} << 32);
}

// Exactly `size` bytes from `offset` on, or none.
std::vector<uint8_t> ReadAt(const Descriptor& file, uint64_t offset, size_t size) {
  std::vector<uint8_t> bytes(size);
  size_t filled = 0;
  while (filled < size && offset + filled <= static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    const ssize_t count = pread(file.get(), bytes.data() + filled, size - filled, static_cast<off_t>(offset + filled));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    filled += static_cast<size_t>(count);
  }
  bytes.resize(filled == size ? size : 0);
  return bytes;
}

// The count that a zip64 end record states, through the locator just before the plain end record at `end`.
uint64_t Zip64Count(const Descriptor& file, ByteSpan tail, size_t end) {
  if (end < kZip64LocatorSize) return 0;
  ByteReader locator(tail.subspan(end - kZip64LocatorSize, kZip64LocatorSize));
  if (locator.ReadU32() != zip::kZip64LocatorSignature) return 0;
  locator.Skip(4);  // the disk of the record
  const uint64_t record_offset = ReadU64(locator);
  const std::vector<uint8_t> record = ReadAt(file, record_offset, kZip64EndRecordSize);
  ByteReader reader(record);
  if (reader.ReadU32() != zip::kZip64EndSignature) return 0;
  reader.Skip(kZip64CountOffset - 4);
  const uint64_t count = ReadU64(reader);
  return reader.ok() ? count : 0;
}

uint64_t LargestStatedCount(const Descriptor& file) {
  const uint64_t size = SizeOf(file).value_or(0);
  const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(size, kEndRecordSize + kLongestComment));
  const std::vector<uint8_t> tail = ReadAt(file, size - tail_size, tail_size);
  uint64_t largest = 0;
  for (size_t end = tail.size() >= kEndRecordSize ? tail.size() - kEndRecordSize + 1 : 0; end-- > 0;) {
    ByteReader record(ByteSpan(tail).subspan(end, kEndRecordSize));
    if (record.ReadU32() != zip::kEndSignature) continue;
    record.Skip(6);  // the disks, and the entries of this disk
    largest = std::max<uint64_t>(largest, record.ReadU16());
    largest = std::max(largest, Zip64Count(file, tail, end));
  }
  return largest;
}

struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

struct ZipSourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The library reads the file that was checked, never another that takes its name meanwhile.
ZipHandle OpenZip(Descriptor file) {
  std::unique_ptr<std::FILE, StreamCloser> stream(fdopen(file.get(), "rb"));
  if (!stream) return nullptr;
  static_cast<void>(file.release());
  // The source takes over the stream, and the archive the source.
  std::unique_ptr<zip_source_t, ZipSourceFree> source(zip_source_filep_create(stream.get(), 0, -1, nullptr));
  if (!source) return nullptr;
  static_cast<void>(stream.release());
  ZipHandle archive(zip_open_from_source(source.get(), ZIP_RDONLY, nullptr));
  if (archive) static_cast<void>(source.release());
  return archive;
}

struct MemberList {
  EngineRef<irr::io::IFileList> files;
  std::vector<std::string> unreadable;
  PackageProblem problem = PackageProblem::kNone;
};

// The sizes are those the package states; what a member really produces is held to them when it is read.
MemberList ListMembers(irr::io::IFileSystem& file_system, const std::string& path, zip_t& archive,
                       const PackageBounds& bounds) {
  MemberList list{
      .files = EngineRef<irr::io::IFileList>(file_system.createEmptyFileList(path.c_str(), kIgnoreCase, kIgnorePaths))};
  uint64_t package_size = 0;
  const zip_int64_t count = zip_get_num_entries(&archive, 0);
  if (static_cast<uint64_t>(count) > bounds.members) return {.problem = PackageProblem::kTooManyMembers};
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t member;
    if (zip_stat_index(&archive, index, 0, &member) != 0) return {.problem = PackageProblem::kDamaged};
    if (member.size > bounds.member || (package_size += member.size) > bounds.package) {
      return {.problem = PackageProblem::kTooLarge};
    }
    if (!IsFolder(member) && !CanUnpack(member)) {
      list.unreadable.emplace_back(member.name);
      continue;
    }
    if (!BeginsWithinTheFile(archive, index, member)) return {.problem = PackageProblem::kDamaged};
    list.files->addItem(member.name, 0, static_cast<irr::u32>(member.size), IsFolder(member),
                        static_cast<irr::u32>(index) + kIdOffset);
  }
  list.files->sort();
  return list;
}

}  // namespace

OpenedPackage OpenPackage(irr::io::IFileSystem& files, const std::string& path, const PackageBounds& bounds) {
  Descriptor file = OpenPlainFile(path);
  if (!file) return {.problem = PackageProblem::kDamaged};
  if (LargestStatedCount(file) > bounds.members) return {.problem = PackageProblem::kTooManyMembers};
  ZipHandle archive = OpenZip(std::move(file));
  if (!archive) return {.problem = PackageProblem::kDamaged};
  MemberList members = ListMembers(files, path, *archive, bounds);
  if (members.problem != PackageProblem::kNone) return {.problem = members.problem};
  return {.archive =
              EngineRef<irr::io::IFileArchive>(new PackageArchive(std::move(archive), std::move(members.files), files)),
          .unreadable_members = std::move(members.unreadable)};
}

OpenedPackage MountPackage(const std::string& path, const PackageBounds& bounds) {
  OpenedPackage package = OpenPackage(*engine_file_system, path, bounds);
  if (!package.archive) return package;
  // The engine takes over the reference without a grab of its own, and drops it when the archive is removed.
  if (engine_file_system->addFileArchive(package.archive.get())) {
    static_cast<void>(package.archive.release());
  } else {
    package = {.problem = PackageProblem::kDamaged};
  }
  return package;
}

}  // namespace vantor
