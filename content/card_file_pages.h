// The pages of a card file, walked by our own reader before SQLite reads its rows. The trees of a hostile file, and
// the overflow chains of its records, may point into the same pages, so that SQLite reads one short page or one long
// chain for each of a million places that name it: a file of a few KB could keep the start busy for hours. A file
// whose trees and chains use each of its pages once costs SQLite no more than the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "content/mem_vfs.h"

namespace vantor {

// The layout of a tree page, which the walk reads and the tests of damaged files write.
namespace tree_page {
// The kinds of tree page, from the first byte of its header.
inline constexpr uint8_t kIndexInterior = 2;
inline constexpr uint8_t kTableInterior = 5;
inline constexpr uint8_t kIndexLeaf = 10;
inline constexpr uint8_t kTableLeaf = 13;
inline constexpr size_t kCellCountAt = 3;
inline constexpr size_t kRightChildAt = 8;
// The cell pointers follow the header.
inline constexpr size_t kLeafHeaderSize = 8;
inline constexpr size_t kInteriorHeaderSize = 12;
inline constexpr size_t kPageNumberSize = 4;
inline constexpr size_t kCellPointerSize = 2;
}  // namespace tree_page

class CardFilePages {
 public:
  // A file whose header SQLite cannot read has no pages to walk: SQLite refuses it by itself.
  explicit CardFilePages(const MemVfsBuffer& file);

  // Walks the tree whose root is `root`, and the overflow chains of its cells, in the order of a scan. False where it
  // reaches a page that this or an earlier walk has reached already. The walk of a tree ends at a page that is not what
  // its place says: SQLite's scan ends there too, with the file damaged, and keeps the cards read before it.
  bool WalkTree(uint32_t root);

  static constexpr uint32_t kSchemaRoot = 1;

 private:
  bool Take(uint32_t page);
  bool ReadPage(uint32_t page, std::string& out) const;
  bool WalkChain(uint32_t first, uint64_t pages);
  bool WalkCell(const std::string& page, uint8_t kind, uint32_t at, std::vector<uint32_t>& children);

  const MemVfsBuffer& file_;
  uint32_t page_size_ = 0;
  uint32_t usable_size_ = 0;
  uint32_t page_count_ = 0;
  std::unordered_set<uint32_t> reached_;
};

}  // namespace vantor
