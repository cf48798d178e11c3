/*
 * Keeps the lists of categories and decks, and the selection, in step with the files on disk. An
 * operation first checks names, path lengths and whether the place is free, then changes the file,
 * and only after that the lists and `loaded_`. Loading runs through EnterCategory, which lists the
 * folder and clears the selection, and then SelectDeck, which reads the cards and sets the
 * selection once that has worked. Edits are tracked by `deck_changed` alone, which both of these
 * reset, so whatever must keep edits has to test it before calling them.
 */
#include "shell/deck_editor/deck_library.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/safe_file.h"
#include "common/text.h"
#include "content/file_system.h"
#include "content/system_config.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Measured in UTF-8 bytes, not characters, since one wide character can take several bytes in the
// path that the system gets.
bool FitsPath(std::wstring_view path) { return WideToUtf8(path).size() <= kMaxFilePathSize; }

// Asked beforehand, so that a folder that cannot go does not lose half of its decks in the attempt.
bool CanRemoveTree(const fs::path& path) {
  std::error_code error;
  // Removing an entry takes write and search permission on the folder that holds it, not on the
  // entry itself.
  if (path.native().size() > kMaxFilePathSize || access(path.parent_path().c_str(), W_OK | X_OK) != 0) return false;
  // The status is that of a link itself, so a link to a folder counts as a plain entry and its
  // target is not walked.
  if (!fs::is_directory(fs::symlink_status(path, error))) return true;
  bool removable = true;
  // One entry that cannot go turns the answer to false for good, at whatever depth it lies.
  FileSystem::WalkDirectory(path, [&](const std::string& name, bool) { removable &= CanRemoveTree(path / name); });
  return removable;
}

}  // namespace

// Stores the category's name beside its index, because the index can shift when the folders are
// read again and Rescan then needs the name. Apart from kNoCategory, an index outside the list
// throws.
DeckSelection DeckLibrary::Place(int category, std::optional<std::wstring> deck_name) const {
  return {category, category == kNoCategory ? L"" : categories_.at(category), std::move(deck_name)};
}

std::wstring DeckLibrary::FolderOf(int category) const {
  return DeckStore::CategoryFolder(category, categories_.at(category), config_);
}

std::wstring DeckLibrary::PathOf(const DeckSelection& place) const {
  return DeckStore::SelectedDeckPath(place, config_);
}

NameList DeckLibrary::DecksOf(int category) const {
  return category == kNoCategory ? NameList() : ListDeckFiles(FolderOf(category), package_paths_);
}

// Maps the entries of Destinations() to category indexes, in the same order. Both must come from
// this one function, or a chosen entry would lead to the wrong folder.
std::vector<int> DeckLibrary::DestinationCategories() const {
  std::vector<int> indexes;
  for (int index = kUnsortedCategory; index < std::ssize(categories_); ++index) {
    if (index != kSeparatorCategory && index != loaded_.category) indexes.push_back(index);
  }
  return indexes;
}

NameList DeckLibrary::Destinations() const {
  NameList names;
  for (const int index : DestinationCategories()) names.push_back(categories_[index]);
  return names;
}

// Names no deck when there is no such destination.
DeckSelection DeckLibrary::AtDestination(int destination) const {
  const std::vector<int> indexes = DestinationCategories();
  // The empty selection that results has no deck name, which CheckFreePlace turns into kFailed.
  if (destination < 0 || destination >= std::ssize(indexes)) return {};
  return Place(indexes[destination], loaded_.deck_name);
}

// Leaves the cards in `deck_` alone and selects no deck. A negative index, such as that of a
// remembered category that is gone, falls back to the unsorted decks.
void DeckLibrary::EnterCategory(int index) {
  loaded_ = Place(index < 0 || index == kSeparatorCategory ? kUnsortedCategory : index);
  deck_names_ = DecksOf(loaded_.category);
  deck_changed = false;
}

// `place` must name a deck and must not be `loaded_` itself, whose deck name EnterCategory clears
// before it is read here.
bool DeckLibrary::Load(const DeckSelection& place) {
  EnterCategory(place.category);
  return SelectDeck(IndexOfName(deck_names_, *place.deck_name));
}

void DeckLibrary::OpenLastDeck() {
  categories_ = ListDeckCategories();
  EnterCategory(IndexOfName(categories_, config_.lastcategory));
  // A remembered deck that is missing becomes index 0. If the category is empty, SelectDeck finds
  // 0 out of range and selects nothing.
  SelectDeck(std::max(IndexOfName(deck_names_, config_.lastdeck), 0));
}

bool DeckLibrary::OpenNamedDeck(std::wstring_view name) {
  const size_t slash = name.rfind(L'/');
  // Without a slash, npos + 1 wraps to 0 and the whole name is taken. "a/b" gives deck "b" in
  // category "a".
  const std::wstring deck_name(name.substr(slash + 1));
  const int category = slash == name.npos ? kUnsortedCategory : IndexOfName(categories_, name.substr(0, slash));
  if (IndexOfName(DecksOf(category), deck_name) >= 0) return Load(Place(category, deck_name));
  if (IndexOfName(deck_names_, name) >= 0) return Load(Place(loaded_.category, std::wstring(name)));

  // The file is read before the selection and the lists are touched, so a failure leaves them as
  // they were. With no category and no deck name afterwards, Save refuses and only SaveAs can
  // store the cards.
  if (!DeckStore::ReadDeckFile(deck_, name)) return false;
  loaded_ = Place(kNoCategory);
  deck_names_.clear();
  deck_changed = false;
  return true;
}

void DeckLibrary::Rescan() {
  categories_ = ListDeckCategories();
  if (loaded_.category >= kFirstFolderCategory) {
    // Folders may have come or gone, so the old index can now mean another category; the name
    // decides.
    loaded_.category = IndexOfName(categories_, loaded_.category_name, kFirstFolderCategory);
    if (loaded_.category < 0) loaded_ = Place(kUnsortedCategory);  // another program has taken the folder away
  }
  deck_names_ = DecksOf(loaded_.category);
  // The cards stay in `deck_`, but without a name Save can no longer write to a file that has gone
  // from the list.
  if (deck_index() < 0) loaded_.deck_name.reset();
}

bool DeckLibrary::SelectCategory(int index) {
  EnterCategory(index);
  return SelectDeck(0);
}

// The old name goes first and the new one is set only after a successful read, so a save cannot
// put the cards of one deck into the file of another. An index out of range counts as success with
// nothing selected.
bool DeckLibrary::SelectDeck(int index) {
  deck_changed = false;
  loaded_.deck_name.reset();
  if (index < 0 || index >= std::ssize(deck_names_)) return true;
  const DeckSelection place = Place(loaded_.category, deck_names_[index]);
  if (!DeckStore::LoadSelectedDeck(deck_, place, config_)) return false;
  loaded_ = place;
  return true;
}

FileResult DeckLibrary::Save() {
  if (!IsEditableDeck() || !DeckStore::WriteDeckFile(deck_, PathOf(loaded_))) return FileResult::kFailed;
  deck_changed = false;
  return FileResult::kDone;
}

FileResult DeckLibrary::SaveAs(const std::wstring& name) {
  const bool from_outside = loaded_.category == kNoCategory;
  if (read_only() && !from_outside) return FileResult::kFailed;
  // A deck from outside has no folder here, so it goes to the unsorted decks.
  const DeckSelection place = Place(from_outside ? kUnsortedCategory : loaded_.category, name);
  if (!IsPlainFileName(name) || !FitsPath(PathOf(place))) return FileResult::kInvalidName;
  if (!DeckStore::WriteDeckFile(deck_, PathOf(place))) return FileResult::kFailed;

  // Has to come before the lookup below, as the list is empty for an outside deck, and before
  // `loaded_` is set, which it would overwrite. The fresh list may already hold the new file,
  // hence the test before the name is added.
  if (from_outside) EnterCategory(place.category);
  if (IndexOfName(deck_names_, name) < 0) deck_names_.push_back(name);
  loaded_ = place;
  deck_changed = false;
  return FileResult::kDone;
}

// A deck that is in the way is shown, unless that would cost edits.
FileResult DeckLibrary::CheckFreePlace(const DeckSelection& place) {
  // The name has to be tested before it is dereferenced below. The category test keeps new files
  // out of the read-only categories and of kNoCategory.
  if (!place.deck_name || place.category < kUnsortedCategory) return FileResult::kFailed;
  if (!IsPlainFileName(*place.deck_name) || !FitsPath(PathOf(place))) return FileResult::kInvalidName;
  if (!FileSystem::FileExists(PathOf(place))) return FileResult::kDone;
  if (!deck_changed) Load(place);
  return FileResult::kNameTaken;
}

FileResult DeckLibrary::WriteNew(const DeckList& deck, const DeckSelection& place) {
  if (const FileResult check = CheckFreePlace(place); check != FileResult::kDone) return check;
  // `deck` may be `deck_` itself, as in CopyDeck, so it has to be written before Load replaces the
  // cards.
  if (!DeckStore::WriteDeckFile(deck, PathOf(place))) return FileResult::kFailed;
  Load(place);
  return FileResult::kDone;
}

FileResult DeckLibrary::MoveTo(const DeckSelection& place) {
  if (!IsEditableDeck()) return FileResult::kFailed;
  if (const FileResult check = CheckFreePlace(place); check != FileResult::kDone) return check;
  if (!RenameWithoutReplacing(WideToUtf8(PathOf(loaded_)), WideToUtf8(PathOf(place)))) return FileResult::kFailed;
  // Lists the target folder afresh and selects the deck there, so the old name needs no removal
  // from the list.
  Load(place);
  return FileResult::kDone;
}

FileResult DeckLibrary::NewDeck(const std::wstring& name) { return WriteNew({}, Place(loaded_.category, name)); }
FileResult DeckLibrary::RenameDeck(const std::wstring& name) { return MoveTo(Place(loaded_.category, name)); }
FileResult DeckLibrary::MoveDeck(int destination) { return MoveTo(AtDestination(destination)); }
// Writes the cards in memory, including edits not yet saved; the file of the loaded deck stays as
// it is.
FileResult DeckLibrary::CopyDeck(int destination) { return WriteNew(deck_, AtDestination(destination)); }

FileResult DeckLibrary::DeleteDeck(Successor successor) {
  if (!IsEditableDeck() || !FileSystem::RemoveFile(PathOf(loaded_))) return FileResult::kFailed;
  const int index = deck_index();
  // Relies on the loaded name being in the list: SelectDeck takes it from there, SaveAs adds it
  // and Rescan drops a name that is missing.
  deck_names_.erase(deck_names_.begin() + index);
  const int last = static_cast<int>(deck_names_.size()) - 1;
  if (successor == Successor::kNext) {
    // The next deck has moved up into the freed index. With 3 decks, deleting index 1 selects 1,
    // formerly 2, and deleting index 2 selects 1, the new last. An emptied list gives -1, which
    // selects nothing.
    SelectDeck(std::min(index, last));
  } else {
    SelectDeck(index > 0 ? index - 1 : last);
  }
  return FileResult::kDone;
}

// `decks` are those that the folder will hold: each must keep a path by which it can be opened. A category that is in
// the way is shown, unless that would cost edits.
FileResult DeckLibrary::CheckFreeCategory(const std::wstring& name, const NameList& decks) {
  const auto fits = [&](const std::wstring& deck) { return FitsPath(PathOf({kFirstFolderCategory, name, deck})); };
  // The one-character name stands for the shortest deck the folder could hold, so even an empty
  // category has room for a deck.
  if (!IsPlainFileName(name) || !fits(L"1") || !std::ranges::all_of(decks, fits)) return FileResult::kInvalidName;
  if (!FileSystem::DirectoryExists(DeckStore::CategoryFolder(kFirstFolderCategory, name, config_))) {
    return FileResult::kDone;
  }
  // The folder can exist on disk without being in the list yet; then the name is taken but there
  // is nothing to show.
  const int listed = IndexOfName(categories_, name, kFirstFolderCategory);
  if (listed >= 0 && !deck_changed) SelectCategory(listed);
  return FileResult::kNameTaken;
}

void DeckLibrary::AppendCategory(const std::wstring& name) {
  categories_.push_back(name);
  SelectCategory(static_cast<int>(categories_.size()) - 1);
}

FileResult DeckLibrary::NewCategory(const std::wstring& name) {
  if (const FileResult check = CheckFreeCategory(name, {}); check != FileResult::kDone) return check;
  if (!DeckStore::AddCategoryFolder(name)) return FileResult::kFailed;
  AppendCategory(name);
  return FileResult::kDone;
}

FileResult DeckLibrary::RenameCategory(const std::wstring& name) {
  if (loaded_.category < kFirstFolderCategory) return FileResult::kFailed;
  if (name == loaded_.category_name) return FileResult::kDone;
  // A longer category name lengthens the path of every deck in it, so all of them are measured.
  if (const FileResult check = CheckFreeCategory(name, deck_names_); check != FileResult::kDone) return check;
  if (!DeckStore::RenameCategoryFolder(loaded_.category_name, name)) return FileResult::kFailed;
  // From here until AppendCategory selects the new entry, `loaded_.category` no longer matches the
  // list and must not be used.
  categories_.erase(categories_.begin() + loaded_.category);
  AppendCategory(name);
  return FileResult::kDone;
}

FileResult DeckLibrary::DeleteCategory() {
  if (loaded_.category < kFirstFolderCategory || !CanRemoveTree(WideToUtf8(FolderOf(loaded_.category)))) {
    return FileResult::kFailed;
  }
  if (!DeckStore::RemoveCategoryFolder(loaded_.category_name)) {
    // Part of the folder may be gone already, so the lists are read again from what is left.
    Rescan();
    return FileResult::kFailed;
  }
  categories_.erase(categories_.begin() + loaded_.category);
  SelectCategory(kUnsortedCategory);
  return FileResult::kDone;
}

}  // namespace vantor
