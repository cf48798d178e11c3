// The names that the menus and the deck builder list: deck categories, decks, replays and puzzles.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

using NameList = std::vector<std::wstring>;

inline constexpr std::wstring_view kDeckExtension = L".vtd";
inline constexpr std::wstring_view kPuzzleFolder = L"./single";

// The four fixed categories, then the folders of "./deck".
NameList ListDeckCategories();

// Without their extension. The pack folder also lists those of `package_paths` that lie under "pack/".
NameList ListDeckFiles(std::wstring_view folder, std::span<const std::wstring> package_paths = {});

// With their extension.
NameList ListReplayFiles();
NameList ListPuzzleFiles();

// The place of the first entry from `first` on that equals `name`, or -1.
int IndexOfName(const NameList& names, std::wstring_view name, int first = 0);

}  // namespace vantor
