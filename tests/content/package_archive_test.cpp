#include "content/package_archive.h"

#include <irrlicht.h>

#include <cstdint>
#include <optional>
#include <set>

#include "content/file_system.h"
#include "tests/content/content_test.h"
#include "tests/support/content/zip_format.h"
#include "tests/support/files/unread_pipe.h"

namespace vantor {
namespace {

class Packages : public ContentTest {
 protected:
  // A file system makes a file that is cut to nothing and written again reach the disk at once, so many quick
  // rewrites of one file are slow. A new file of the same name is not.
  std::string WriteAnew(const std::string& name, const std::string& bytes) {
    std::filesystem::remove(folder.PathOf(name));
    return folder.Write(name, bytes);
  }
};
using testing::ElementsAre;
using testing::Pair;

using namespace zip;  // where the records keep their fields

constexpr uint16_t kPpmd = 98;
constexpr int32_t kStored = 0;
constexpr int32_t kDeflated = 8;
constexpr int32_t kBzip2 = 12;

// Small bounds, so that a member past them is quick to write.
constexpr PackageBounds kTestBounds = {.member = 1 << 20, .package = 4 << 20};

// What the package holds by path, as the program reads it: mounted, then every member opened through the engine.
struct ReadPackage {
  PackageProblem problem = PackageProblem::kNone;
  std::map<std::string, std::optional<std::string>> members;
  std::vector<std::string> unreadable;
};

ReadPackage ReadWhole(const std::string& path, const PackageBounds& bounds = {}) {
  const auto lock = LockEngineFiles();
  OpenedPackage package = OpenPackage(*engine_file_system, path, bounds);
  ReadPackage read{.problem = package.problem, .unreadable = package.unreadable_members};
  if (!package.archive) return read;
  const irr::io::IFileList* files = package.archive->getFileList();
  for (irr::u32 member = 0; member < files->getFileCount(); ++member) {
    if (files->isDirectory(member)) continue;
    EngineRef<irr::io::IReadFile> file(package.archive->createAndOpenFile(files->getFullFileName(member)));
    std::optional<std::string>& contents = read.members[files->getFullFileName(member).c_str()];
    if (!file) continue;
    contents.emplace(file->getSize(), '\0');
    if (file->read(contents->data(), contents->size()) != file->getSize()) contents.reset();
  }
  return read;
}

std::string TwoMembers() { return ZipArchive({{"a.conf", "!system 2001 A\n"}, {"b/c.vtd", "#main\n"}}); }

TEST_F(Packages, ReadsWhatZipWritersWriteWhole) {
  const std::string long_name = "cards/" + std::string(5000, 'n') + ".conf";
  const std::map<std::string, std::pair<std::string, std::map<std::string, std::optional<std::string>>>> sound = {
      {"stored members", {TwoMembers(), {{"a.conf", "!system 2001 A\n"}, {"b/c.vtd", "#main\n"}}}},
      {"piped from a zip tool",
       {PipedZipArchive(),
        {{"strings.conf", "!system 2002 Zipped\n!system 2003 Zipped\n!system 2004 Zipped\n"},
         {"pack/first.vtd", "#main\n"}}}},
      {"no members", {ZipArchive({}), {}}},
      {"a name of 5 KB", {ZipArchive({{long_name, "x"}}), {{long_name, "x"}}}},
      {"an extra field of 40 KB",
       {PackedZipArchive({{.path = "a.conf", .contents = "extra", .extra_size = 40000}}), {{"a.conf", "extra"}}}},
      {"deflated and bzip2 members",
       {PackedZipArchive(
            {{.path = "d.lua", .contents = "deflated"}, {.path = "z.lua", .contents = "bz", .method = kBzip2}}),
        {{"d.lua", "deflated"}, {"z.lua", "bz"}}}},
      {"a comment",
       {With16(TwoMembers(), TwoMembers().size() - 2, 5) + "notes",
        {{"a.conf", "!system 2001 A\n"}, {"b/c.vtd", "#main\n"}}}},
  };
  for (const auto& [kind, package] : sound) {
    const ReadPackage read = ReadWhole(folder.Write("sound.zip", package.first));
    EXPECT_EQ(read.problem, PackageProblem::kNone) << kind;
    EXPECT_EQ(read.members, package.second) << kind;
  }
}

TEST_F(Packages, MisleadingHeadersAndCutsAreDamage) {
  const std::string plain = TwoMembers();
  const std::map<std::string, std::string> damaged = {
      {"no descriptor after a member that promises one", MisleadingDescriptorArchive("")},
      {"a descriptor of zip64 sizes after a small member",
       MisleadingDescriptorArchive(std::string("PK\x07\x08", 4) + std::string(20, '\0'))},
      {"a lone header with a name of 32 KiB", With16(plain.substr(0, kMemberHeaderSize), kNameSizeAt, 0x8000)},
      {"a header's name of 64 KiB", With16(plain, kNameSizeAt, 0xffff)},
      {"a directory past the end", With32(plain, EndRecordOf(plain) + kDirectoryOffsetAt, 0x10000)},
      {"an entry whose header is past the directory",
       With32(plain, DirectoryEntryOf(plain, 0) + kEntryHeaderOffsetAt, 0x1000)},
      {"cut inside a member", plain.substr(0, 40)},
      {"cut inside the end record", plain.substr(0, plain.size() - 1)},
      // The library takes a comment that would run past the file for a sign of a cut download.
      {"a comment past the end", With16(plain, EndRecordOf(plain) + kCommentSizeAt, 5)},
      {"not an archive at all", "PK\x03\x04 and nothing more of one"},
  };
  EXPECT_EQ(MisleadingDescriptorArchive("").size(), 185);
  for (const auto& [damage, bytes] : damaged) {
    EXPECT_EQ(ReadWhole(folder.Write("bad.zip", bytes)).problem, PackageProblem::kDamaged) << damage;
  }
  EXPECT_EQ(ReadWhole(folder.PathOf("missing.zip")).problem, PackageProblem::kDamaged);
}

TEST_F(Packages, AMemberThatProducesMoreThanItSaysIsNeverRead) {
  const std::string zeros(2 << 20, '\0');
  for (const int32_t method : {kStored, kDeflated, kBzip2}) {
    SCOPED_TRACE(method);
    const std::string bomb = PackedZipArchive({{.path = "bomb.cdb", .contents = zeros, .method = method}});
    const std::map<std::string, std::string> too_large = {
        {"one member past the bound", bomb},
        {"members past the package's bound together",
         PackedZipArchive({{.path = "1", .contents = zeros.substr(0, 1 << 20), .method = method},
                           {.path = "2", .contents = zeros.substr(0, 1 << 20), .method = method},
                           {.path = "3", .contents = zeros.substr(0, 1 << 20), .method = method},
                           {.path = "4", .contents = zeros.substr(0, 1 << 20), .method = method},
                           {.path = "5", .contents = "0", .method = method}})},
    };
    for (const auto& [bound, bytes] : too_large) {
      EXPECT_EQ(ReadWhole(folder.Write("bomb.zip", bytes), kTestBounds).problem, PackageProblem::kTooLarge) << bound;
    }
    // A member that says it unpacks to a kilobyte is cut off at that kilobyte.
    std::string understated = With32(bomb, kUnpackedSizeAt, 1024);
    understated = With32(understated, DirectoryEntryOf(understated, 0) + kEntryUnpackedSizeAt, 1024);
    const ReadPackage read = ReadWhole(folder.Write("understated.zip", understated), kTestBounds);
    EXPECT_EQ(read.problem, PackageProblem::kNone);
    EXPECT_THAT(read.members, ElementsAre(Pair("bomb.cdb", std::nullopt)));
  }
}

// Every entry listed costs memory and a look at its header, also when all of them share one tiny member.
TEST_F(Packages, ADirectoryOfMoreEntriesThanTheBoundIsRefused) {
  constexpr PackageBounds kFewMembers = {.members = 4};
  std::map<std::string, std::string> four = {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}};
  std::map<std::string, std::string> five = four;
  five.emplace("5", "e");
  EXPECT_EQ(ReadWhole(folder.Write("four.zip", ZipArchive(four)), kFewMembers).problem, PackageProblem::kNone);
  EXPECT_EQ(ReadWhole(folder.Write("five.zip", ZipArchive(five)), kFewMembers).problem,
            PackageProblem::kTooManyMembers);
  // The count that the end record states is weighed before the zip library reads a directory of that many.
  std::string claims_five = ZipArchive({{"1", "a"}});
  claims_five = With16(claims_five, claims_five.size() - kEndRecordSize + kEndCountAt, 5);
  EXPECT_EQ(ReadWhole(folder.Write("claims.zip", claims_five), kFewMembers).problem, PackageProblem::kTooManyMembers);
}

TEST_F(Packages, UnpacksLzmaMembersAndNamesThoseItCannotUnpack) {
  const std::string text = "!system 2001 Packed with LZMA\n" + std::string(5000, '-');
  EXPECT_THAT(ReadWhole(folder.Write("lzma.zip", LzmaZipArchive("a.conf", text))).members,
              ElementsAre(Pair("a.conf", text)));
  // A member that claims fewer bytes than its stream holds, or a checksum that the bytes do not have.
  const std::string lzma = LzmaZipArchive("a.conf", text);
  const size_t entry = DirectoryEntryOf(lzma, 0);
  for (const std::string& damaged : {With32(With32(lzma, kUnpackedSizeAt, 100), entry + kEntryUnpackedSizeAt, 100),
                                     With32(With32(lzma, kCrcAt, 1), entry + kEntryCrcAt, 1)}) {
    EXPECT_THAT(ReadWhole(folder.Write("lzma.zip", damaged)).members, ElementsAre(Pair("a.conf", std::nullopt)));
  }

  std::string unknown = ZipArchive({{"a.cdb", "ppmd?"}, {"b.conf", "stored"}});
  unknown = With16(unknown, kMethodAt, kPpmd);
  unknown = With16(unknown, DirectoryEntryOf(unknown, 0) + kEntryMethodAt, kPpmd);
  const ReadPackage read = ReadWhole(folder.Write("ppmd.zip", unknown));
  EXPECT_EQ(read.problem, PackageProblem::kNone);
  EXPECT_THAT(read.unreadable, ElementsAre("a.cdb"));
  EXPECT_THAT(read.members, ElementsAre(Pair("b.conf", "stored")));
}

TEST_F(Packages, MountedMembersAreFoundByTheirPaths) {
  MountArchive({{"Script/c100.lua", "return 1"}, {"pics/100.jpg", "picture"}});
  EXPECT_EQ(ReadEngineFile("script/c100.lua"), "return 1");
  EXPECT_EQ(ReadEngineFile("pics/100.jpg"), "picture");
  EXPECT_EQ(ReadEngineFile("100.jpg"), std::nullopt);
}

TEST_F(Packages, APipeOrADeviceIsNoPackageAndNoFileOnDisk) {
  UnreadPipe pipe(folder.PathOf("f.zip"));
  for (const std::string& path : {pipe.path(), std::string("/dev/zero"), folder.path().string()}) {
    EXPECT_EQ(ReadWhole(path).problem, PackageProblem::kDamaged) << path;
    EXPECT_EQ(ReadEngineFile(path), std::nullopt) << path;
  }
  EXPECT_FALSE(pipe.HeldAReader());
  EXPECT_EQ(ReadWhole(WriteAnew("a.zip", TwoMembers())).members.size(), 2);
}

// Every cut of some archives is damage; and with any byte set to a value that breaks lengths, whatever the package
// still gives up is a member's true contents, and no read goes astray (the sanitizers watch every one).
TEST_F(Packages, DamagedBytesNeverYieldFalseContents) {
  const std::string packed = PackedZipArchive({{.path = "d.conf", .contents = "!system 2001 Deflated\n"},
                                               {.path = "z.conf", .contents = "!system 2002 Bz\n", .method = kBzip2}});
  const std::vector<std::string> archives = {TwoMembers(), PipedZipArchive(), packed, MisleadingDescriptorArchive(),
                                             LzmaZipArchive("l.conf", "!system 2003 Lzma\n")};
  // A folder whose name lost its slash is an empty file.
  std::set<std::string> true_contents = {"", "1", "234567"};
  for (const std::string& archive : archives) {
    for (const auto& [path, contents] : ReadWhole(folder.Write("sound.zip", archive)).members) {
      true_contents.insert(*contents);
    }
  }
  for (const std::string& archive : archives) {
    for (size_t at = 0; at < archive.size(); ++at) {
      EXPECT_EQ(ReadWhole(WriteAnew("cut.zip", archive.substr(0, at))).problem, PackageProblem::kDamaged);
      for (const char value : {'\x00', '\x7f', '\x80', '\xff'}) {
        const std::string flipped = archive.substr(0, at) + value + archive.substr(at + 1);
        for (const auto& [path, contents] : ReadWhole(WriteAnew("flipped.zip", flipped)).members) {
          EXPECT_TRUE(!contents || true_contents.contains(*contents)) << path << " of a damaged archive";
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantor
