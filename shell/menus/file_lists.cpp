/*
 * Builds the name lists for the menus from folders on disk, and for decks also from paths inside
 * packages. FilesWithExtension does the walking for decks, replays and puzzles; the callers then
 * strip or filter what it found. Nothing is cached, so each call reads the folder again.
 */
#include "shell/menus/file_lists.h"

#include "common/text.h"
#include "content/card_database.h"
#include "content/file_system.h"
#include "host/replay_file.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

constexpr std::wstring_view kPackFolder = L"./pack";
constexpr std::wstring_view kPackagePackFolder = L"pack/";

// substr stops at the end of a shorter text, which then simply compares unequal.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
  return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

NameList FilesWithExtension(std::wstring_view folder, std::wstring_view extension) {
  NameList names;
  FileSystem::WalkDirectoryWide(folder, [&](const std::wstring& name, bool is_dir) {
    const size_t dot = name.rfind(L'.');
    if (!is_dir && dot != name.npos && StartsWithIgnoringCase(name.substr(dot), extension)) names.push_back(name);
  });
  return names;
}

}  // namespace

NameList ListDeckCategories() {
  NameList names;
  // The order matters: FillDeckList compares the selected index with kPackCategory and
  // kSeparatorCategory, so the places here must agree with those constants, and the folders must
  // follow them.
  for (const SystemStringId id : {kTextPackCategory, kTextBotCategory, kTextUnsortedCategory, kTextSeparatorCategory}) {
    names.emplace_back(card_database.SystemString(id));
  }
  FileSystem::WalkDirectoryWide(L"./deck", [&](const std::wstring& name, bool is_dir) {
    if (is_dir) names.push_back(name);
  });
  return names;
}

NameList ListDeckFiles(std::wstring_view folder, std::span<const std::wstring> package_paths) {
  NameList names;
  if (EqualsIgnoringCase(folder, kPackFolder)) {
    for (const std::wstring& path : package_paths) {
      // A path "pack/core/a.vtd" loses "pack/" here and ".vtd" below, and is listed as "core/a".
      if (StartsWithIgnoringCase(path, kPackagePackFolder)) names.push_back(path.substr(kPackagePackFolder.size()));
    }
  }
  for (const std::wstring& name : FilesWithExtension(folder, kDeckExtension)) names.push_back(name);
  for (std::wstring& name : names) name = name.substr(0, name.size() - kDeckExtension.size());
  return names;
}

NameList ListReplayFiles() {
  NameList names = FilesWithExtension(kReplayFolder, kReplayExtension);
  std::erase_if(names, [](const std::wstring& name) { return !ReplayFile::IsPlayable(name); });
  return names;
}

NameList ListPuzzleFiles() { return FilesWithExtension(kPuzzleFolder, L".lua"); }

// Case counts here, unlike in the folder and extension checks. Passing the last result plus one
// finds the next duplicate; `first` must not be negative, but may lie past the end, which gives
// -1.
int IndexOfName(const NameList& names, std::wstring_view name, int first) {
  for (int index = first; index < std::ssize(names); ++index) {
    if (names[index] == name) return index;
  }
  return -1;
}

}  // namespace vantor
