// The zip packages of expansions/, read by a zip library that is made for hostile files. The engine's own zip reader
// trusts every length an archive states, so it never sees a downloaded package: each is mounted as an archive of ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_ref.h"

namespace irr::io {
class IFileArchive;
class IFileSystem;
}  // namespace irr::io

namespace vantor {

// What one member and one package may unpack to. The largest file that the game ships, a script, is 17 KB, and a whole
// card database of every printed card is a few MB, so these stand far above any real package.
inline constexpr uint64_t kMaxMemberUnpackedSize = uint64_t{64} << 20;
inline constexpr uint64_t kMaxPackageUnpackedSize = uint64_t{256} << 20;

// A package of every card's picture and script holds some 30,000 files. Each one listed costs memory and a look at its
// header at every start, so a directory of millions of entries that all share one tiny member is refused.
inline constexpr uint64_t kMaxPackageMembers = 65536;

struct PackageBounds {
  uint64_t member = kMaxMemberUnpackedSize;
  uint64_t package = kMaxPackageUnpackedSize;
  uint64_t members = kMaxPackageMembers;
};

enum class PackageProblem {
  kNone,
  kDamaged,   // not a zip archive the library can read, or its headers disagree with its directory
  kTooLarge,  // its members would unpack to more than the bounds allow
  kTooManyMembers,
};

struct OpenedPackage {
  EngineRef<irr::io::IFileArchive> archive;  // null unless the package can be mounted
  PackageProblem problem = PackageProblem::kNone;
  // Members packed by a method that this program cannot unpack, or encrypted: they stay out of the package.
  std::vector<std::string> unreadable_members;
};

// Every member that is opened is unpacked whole into memory, and only if it unpacks to exactly the size that the
// package gives it, so no member ever produces more than its share of the bounds.
OpenedPackage OpenPackage(irr::io::IFileSystem& files, const std::string& path, const PackageBounds& bounds = {});

// Opens the package and mounts it on `engine_file_system`, which then owns the archive: its members are found by their
// paths after those of every archive mounted before it. Hold `LockEngineFiles()` meanwhile.
OpenedPackage MountPackage(const std::string& path, const PackageBounds& bounds = {});

}  // namespace vantor
