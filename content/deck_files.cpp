// Decks on the disk: the ".vtd" format and the category folders that hold the files.

#include <charconv>

#include "common/safe_file.h"
#include "common/text.h"
#include "content/deck_store.h"
#include "content/file_system.h"
#include "content/system_config.h"
#include "content/text_lines.h"

namespace vantor {
namespace {

constexpr wchar_t kDeckFolder[] = L"./deck";
constexpr std::wstring_view kPackFolder = L"./pack";

constexpr size_t kMaxDeckFileSize = 0xffff;
constexpr size_t kMaxCodesInFile = 300;
// Counted in wide characters of the whole path: "./deck/" and ".vtd" take 11 of the 63, which
// leaves 52 for a bare deck name.
constexpr size_t kMaxFallbackPathLength = 63;

std::wstring InDeckFolder(std::wstring_view name) { return std::wstring(kDeckFolder).append(L"/").append(name); }

std::wstring DeckPath(std::wstring folder, std::wstring_view name) {
  return folder.append(L"/").append(name).append(L".vtd");
}

// Makes the last folder of the path only, and succeeds without a change when it is there already.
bool EnsureDeckFolder() { return FileSystem::DirectoryExists(kDeckFolder) || FileSystem::CreateDirectory(kDeckFolder); }

// The paths that may stand for `path` when no file has it: a bare deck name, and a pack inside an archive, whose
// members are known without the leading "./".
std::vector<std::wstring> FallbackPaths(std::wstring_view path) {
  std::vector<std::wstring> paths = {DeckPath(kDeckFolder, path)};
  // "./pack/a.vtd" is tried again as "pack/a.vtd". The prefix is compared without regard to case,
  // and a path shorter than it does not match.
  if (EqualsIgnoringCase(path.substr(0, kPackFolder.size()), kPackFolder)) paths.emplace_back(path.substr(2));
  std::erase_if(paths, [](const std::wstring& fallback) { return fallback.size() > kMaxFallbackPathLength; });
  return paths;
}

// The first file that opens decides: if it is too large or its read falls short, the result is
// empty and no further fallback is tried.
std::optional<std::string> ReadDeckText(std::wstring_view path) {
  if (EngineFile file = OpenEngineFile(path)) return file.ReadAll(kMaxDeckFileSize);
  for (const std::wstring& fallback : FallbackPaths(path)) {
    if (EngineFile file = OpenEngineFile(fallback)) return file.ReadAll(kMaxDeckFileSize);
  }
  return std::nullopt;
}

// The number that the line begins with, unless it is too large for a card code.
std::optional<uint32_t> LeadingCode(std::string_view line) {
  int32_t code = 0;
  // from_chars would accept a minus sign for a signed number, so it is refused beforehand. Text
  // after the digits is ignored: "123 abc" gives 123, while "#main" and an empty line give
  // nothing.
  if (line.starts_with('-') || std::from_chars(line.data(), line.data() + line.size(), code).ec != std::errc()) {
    return std::nullopt;
  }
  return code;
}

std::string CodeLines(const DeckList::Cards& cards) {
  std::string lines;
  for (const CardRecord* card : cards) lines += std::to_string(card->code) + "\n";
  return lines;
}

}  // namespace

bool DeckStore::ReadDeckFile(DeckList& deck, std::wstring_view path, bool pack) {
  const auto text = ReadDeckText(path);
  // An empty file still counts as read, and leaves `deck` empty.
  return text && ParseDeckText(deck, *text, pack);
}

bool DeckStore::ParseDeckText(DeckList& deck, std::string_view text, bool pack) {
  std::vector<uint32_t> codes;
  size_t main_count = 0;
  bool in_side = false;
  // "#extra" is only a comment: a card's type decides between the main and the extra deck.
  for (const std::string_view line : SplitLines(UpToFirst(text, '\0'), text.size())) {
    if (line.starts_with('!')) in_side = true;
    if (const auto code = LeadingCode(line)) codes.push_back(*code);
    if (!in_side) main_count = codes.size();
    // The limit covers the main, extra and side codes together; what follows in the file is
    // ignored.
    if (codes.size() == kMaxCodesInFile) break;
  }
  DeckFromCodes(deck, codes, main_count, codes.size() - main_count, pack);
  return true;
}

bool DeckStore::WriteDeckFile(const DeckList& deck, std::wstring_view path) {
  const std::string file = WideToUtf8(path);
  if (file.size() > kMaxFilePathSize || !EnsureDeckFolder()) return false;
  // The extra deck must be written before the "!side" line: ParseDeckText counts its codes with
  // the main deck's, and DeckFromCodes then parts them by card type.
  return ReplaceFile(file, "#created by ...\n#main\n" + CodeLines(deck.main_deck) + "#extra\n" +
                               CodeLines(deck.extra_deck) + "!side\n" + CodeLines(deck.side_deck));
}

std::wstring DeckStore::CategoryFolder(int index, std::wstring_view name, const SystemConfig& config) {
  if (index == kPackCategory) return std::wstring(kPackFolder);
  if (index == kBotCategory) return config.bot_deck_path;
  // `name` matters only for the folders from kFirstFolderCategory on. The unsorted entry, the
  // separator and -1 for no selection all give "./deck".
  return index >= kFirstFolderCategory ? InDeckFolder(name) : kDeckFolder;
}

std::wstring DeckStore::SelectedDeckPath(const DeckSelection& selection, const SystemConfig& config) {
  if (!selection.deck_name) return {};
  return DeckPath(CategoryFolder(selection.category, selection.category_name, config), *selection.deck_name);
}

bool DeckStore::LoadSelectedDeck(DeckList& deck, const DeckSelection& selection, const SystemConfig& config) {
  // The name is tested first because ReadDeckFile would look up the empty path of a missing
  // selection as "./deck/.vtd".
  return selection.deck_name &&
         ReadDeckFile(deck, SelectedDeckPath(selection, config), selection.category == kPackCategory);
}

bool DeckStore::AddCategoryFolder(std::wstring_view name) {
  // Also false when the folder exists already, since mkdir refuses that.
  return EnsureDeckFolder() && IsPlainFileName(name) && FileSystem::CreateDirectory(InDeckFolder(name));
}

bool DeckStore::RenameCategoryFolder(std::wstring_view old_name, std::wstring_view new_name) {
  // Both names are checked, as either could lead out of "./deck". An empty folder that already has
  // the new name is replaced; one with files in it makes the rename fail.
  return EnsureDeckFolder() && IsPlainFileName(old_name) && IsPlainFileName(new_name) &&
         FileSystem::RenameFile(InDeckFolder(old_name), InDeckFolder(new_name));
}

bool DeckStore::RemoveCategoryFolder(std::wstring_view name) {
  // The name must be checked before the call: RemoveTreeWide accepts any path and deletes all that
  // it can below it.
  return IsPlainFileName(name) && FileSystem::RemoveTreeWide(InDeckFolder(name));
}

}  // namespace vantor
