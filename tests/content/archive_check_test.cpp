/*
 * Checks that IsSoundArchive accepts zip files of several ordinary shapes and refuses ones whose
 * lengths or offsets lead past their data. Damage is made in memory: a small archive is built as a
 * string, a field is overwritten or the end cut off, and the result is written to the test's
 * folder for the check to read. The last test ties the check to the engine: variants that pass are
 * mounted, read and unmounted in turn through the shared engine_file_system.
 */
#include "content/archive_check.h"

#include <irrlicht.h>

#include <cstdint>

#include "content/file_system.h"
#include "tests/content/content_test.h"

namespace vantor {
namespace {

using Archives = ContentTest;

// Where the first member's header and the end record keep their fields.
constexpr size_t kPackedSizeAt = 18;
constexpr size_t kUnpackedSizeAt = 22;
constexpr size_t kNameSizeAt = 26;
constexpr size_t kExtraSizeAt = 28;
// The length without an archive comment, which would follow the record, so EndRecord finds the
// record only in archives that have none.
constexpr size_t kEndRecordSize = 22;
constexpr size_t kEntryCountAt = 10;       // in the end record
constexpr size_t kDirectoryOffsetAt = 16;  // in the end record
constexpr size_t kEntryNameSizeAt = 28;    // in a directory entry
constexpr size_t kEntryHeaderOffsetAt = 42;

// Changes its own copy, low byte first as zip stores numbers: 0x8000 in two bytes becomes 00 80.
// at() throws if the field lies outside the bytes, so a wrong offset fails the test.
std::string Patched(std::string bytes, size_t at, uint32_t value, size_t width) {
  for (size_t byte = 0; byte < width; ++byte) bytes.at(at + byte) = static_cast<char>(value >> (8 * byte));
  return bytes;
}
std::string With16(const std::string& bytes, size_t at, uint16_t value) { return Patched(bytes, at, value, 2); }
std::string With32(const std::string& bytes, size_t at, uint32_t value) { return Patched(bytes, at, value, 4); }

size_t EndRecord(const std::string& archive) { return archive.size() - kEndRecordSize; }
size_t FirstEntry(const std::string& archive) {
  // Unsigned, since a char of 0x80 or more may be negative and would spoil the higher bits when
  // joined.
  const auto* end = reinterpret_cast<const uint8_t*>(archive.data() + EndRecord(archive) + kDirectoryOffsetAt);
  return end[0] | end[1] << 8 | end[2] << 16 | end[3] << 24;
}

std::string TwoMembers() { return ZipArchive({{"a.conf", "!system 2001 A\n"}, {"b/c.vtd", "#main\n"}}); }

// The engine's reader, given the archive as start-up gives it: mounted, and every member read to its end.
void ReadAsTheProgramDoes(const std::string& path) {
  const auto lock = LockEngineFiles();
  if (!engine_file_system->addFileArchive(path.c_str(), true, false, irr::io::EFAT_ZIP)) return;
  const irr::u32 index = engine_file_system->getFileArchiveCount() - 1;
  irr::io::IFileArchive* archive = engine_file_system->getFileArchive(index);
  for (irr::u32 member = 0; member < archive->getFileList()->getFileCount(); ++member) {
    irr::io::IReadFile* file = archive->createAndOpenFile(member);
    if (!file) continue;
    std::string contents(file->getSize(), '\0');
    file->read(contents.data(), contents.size());
    file->drop();
  }
  // The next variant comes under the same path, so this one must be unmounted first.
  engine_file_system->removeFileArchive(index);
}

TEST_F(Archives, TakesWhatZipWritersWrite) {
  // The record's last two bytes hold the comment's length, here the 5 letters appended.
  const std::string commented = With16(TwoMembers(), TwoMembers().size() - 2, 5) + "notes";
  for (const auto& [name, bytes] : std::map<std::string, std::string>{{"plain.zip", TwoMembers()},
                                                                      {"empty.zip", ZipArchive({})},
                                                                      {"piped.zip", PipedZipArchive()},
                                                                      {"commented.zip", commented}}) {
    EXPECT_TRUE(IsSoundArchive(folder.Write(name, bytes))) << name;
  }
}

TEST_F(Archives, RefusesLengthsAndSizesThatLeadOutOfTheFile) {
  const std::string plain = TwoMembers();
  const std::string piped = PipedZipArchive();
  const size_t entry = FirstEntry(plain);
  // The cut at 40 falls inside the first member's data: its header takes 30 bytes and the name
  // a.conf 6, so at most 4 bytes of data remain.
  const std::map<std::string, std::string> damaged = {
      {"a lone header with a name of 32 KiB", With16(plain.substr(0, 30), kNameSizeAt, 0x8000)},
      {"a name of 32 KiB", With16(plain, kNameSizeAt, 0x8000)},
      {"extra fields of 64 KiB", With16(plain, kExtraSizeAt, 0xffff)},
      {"data past the end", With32(plain, kPackedSizeAt, 0x10000)},
      {"a stored member that grows", With32(plain, kUnpackedSizeAt, 0x80000000)},
      {"a directory past the end", With32(plain, EndRecord(plain) + kDirectoryOffsetAt, 0x10000)},
      {"an entry's name past the directory", With16(plain, entry + kEntryNameSizeAt, 0x1000)},
      {"an entry whose header is past the directory", With32(plain, entry + kEntryHeaderOffsetAt, entry)},
      {"cut inside a member", plain.substr(0, 40)},
      {"cut inside the end record", plain.substr(0, plain.size() - 1)},
      {"sizes after the data, and no directory entry for them", With16(piped, EndRecord(piped) + kEntryCountAt, 0)},
      {"not an archive at all", "PK\x03\x04 and nothing more of one"},
  };
  for (const auto& [damage, bytes] : damaged) EXPECT_FALSE(IsSoundArchive(folder.Write("bad.zip", bytes))) << damage;
  EXPECT_FALSE(IsSoundArchive(folder.PathOf("missing.zip")));
}

// Every byte of the headers set to values that break lengths, and every cut: what passes, the engine reads unharmed.
TEST_F(Archives, WhatPassesTheEngineReadsWithoutHarm) {
  for (const std::string& archive : {TwoMembers(), PipedZipArchive()}) {
    std::vector<std::string> damaged;
    for (size_t at = 0; at < archive.size(); ++at) {
      // A value may equal the byte it replaces, so some variants are the intact archive and do
      // reach the engine.
      for (const char value : {'\x00', '\x7f', '\x80', '\xff'})
        damaged.push_back(archive.substr(0, at) + value + archive.substr(at + 1));
      damaged.push_back(archive.substr(0, at));
    }
    for (const std::string& bytes : damaged) {
      const std::string path = folder.Write("damaged.zip", bytes);
      // Nothing is expected of the reading itself: harm shows as a crash or an uncaught exception.
      if (IsSoundArchive(path)) ReadAsTheProgramDoes(path);
    }
  }
}

}  // namespace
}  // namespace vantor
