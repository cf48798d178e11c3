#include "content/card_file_pages.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace vantor {
namespace {

// Where SQLite's header keeps what the walk needs.
constexpr size_t kHeaderSize = 100;
constexpr std::string_view kMagic{"SQLite format 3\0", 16};
constexpr size_t kPageSizeAt = 16;
constexpr size_t kReservedBytesAt = 20;
constexpr size_t kChangeCounterAt = 24;
constexpr size_t kPageCountAt = 28;
constexpr size_t kValidForAt = 92;
constexpr uint32_t kSmallestPage = 512;
constexpr uint32_t kLargestPage = 65536;
constexpr uint32_t kLargestPageMark = 1;  // a page of 65536 bytes, which two bytes cannot hold
constexpr uint32_t kSmallestUsableSize = 480;

using namespace tree_page;

constexpr size_t kMaxVarintSize = 9;
// SQLite keeps a record's size in 32 bits, and no record it writes reaches 2 GiB: a larger one is no record of a real
// file, and SQLite might read its size otherwise than we do.
constexpr uint64_t kMaxPayload = (uint64_t{1} << 31) - 1;

uint32_t BigEndian(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A number of one to nine bytes, or none where it would run past `end`.
struct Varint {
  uint64_t value = 0;
  size_t size = 0;
};

Varint ReadVarint(std::string_view bytes, size_t at, size_t end) {
  Varint read;
  constexpr uint8_t kMore = 0x80;
  constexpr uint8_t kLowBits = 0x7f;
  constexpr int kBitsPerByte = 7;
  while (at + read.size < end) {
    const auto byte = static_cast<uint8_t>(bytes[at + read.size++]);
    if (read.size == kMaxVarintSize) return {read.value << 8 | byte, read.size};
    read.value = read.value << kBitsPerByte | (byte & kLowBits);
    if (!(byte & kMore)) return read;
  }
  return {};
}

bool IsInterior(uint8_t kind) { return kind == kIndexInterior || kind == kTableInterior; }

// How much of a record a cell keeps in its own page, as SQLite reckons it; the rest runs through a chain of overflow
// pages.
uint64_t LocalSize(uint64_t payload, uint8_t kind, uint64_t usable) {
  const uint64_t most = kind == kTableLeaf ? usable - 35 : (usable - 12) * 64 / 255 - 23;
  const uint64_t least = (usable - 12) * 32 / 255 - 23;
  if (payload <= most) return payload;
  const uint64_t spill = least + (payload - least) % (usable - kPageNumberSize);
  return spill <= most ? spill : least;
}

}  // namespace

CardFilePages::CardFilePages(const MemVfsBuffer& file) : file_(file) {
  std::string header(kHeaderSize, '\0');
  if (!ReadMemVfsBytes(file, header.data(), header.size(), 0) || !header.starts_with(kMagic)) return;
  const uint32_t size_mark = BigEndian(header, kPageSizeAt, 2);
  const uint32_t page_size = size_mark == kLargestPageMark ? kLargestPage : size_mark;
  const uint32_t reserved = static_cast<uint8_t>(header[kReservedBytesAt]);
  if (page_size < kSmallestPage || page_size > kLargestPage || (page_size & (page_size - 1)) != 0 ||
      page_size - reserved < kSmallestUsableSize) {
    return;
  }
  page_size_ = page_size;
  usable_size_ = page_size - reserved;
  const uint64_t file_pages = (file.used + page_size - 1) / page_size;
  // As SQLite counts them: the header's count holds only when the writer that left it also marked it as current.
  const uint32_t stated = BigEndian(header, kPageCountAt, 4);
  const bool current = header.compare(kChangeCounterAt, 4, header, kValidForAt, 4) == 0;
  page_count_ = static_cast<uint32_t>(std::min<uint64_t>(stated != 0 && current ? stated : file_pages, file_pages));
}

bool CardFilePages::ReadPage(uint32_t page, std::string& out) const {
  const uint64_t offset = uint64_t{page - 1} * page_size_;
  out.assign(page_size_, '\0');
  const size_t present = static_cast<size_t>(std::min<uint64_t>(page_size_, file_.used - offset));
  return ReadMemVfsBytes(file_, out.data(), present, offset);
}

bool CardFilePages::Take(uint32_t page) { return reached_.insert(page).second; }

bool CardFilePages::WalkChain(uint32_t first, uint64_t pages) {
  char next[kPageNumberSize];
  for (uint32_t page = first; pages > 0 && page != 0 && page <= page_count_; --pages) {
    if (!Take(page)) return false;
    if (!ReadMemVfsBytes(file_, next, sizeof next, uint64_t{page - 1} * page_size_)) return true;
    page = BigEndian({next, sizeof next}, 0, sizeof next);
  }
  return true;
}

bool CardFilePages::WalkCell(const std::string& page, uint8_t kind, uint32_t at, std::vector<uint32_t>& children) {
  const size_t end = usable_size_;
  if (IsInterior(kind)) {
    if (at + kPageNumberSize > end) return true;
    children.push_back(BigEndian(page, at, kPageNumberSize));
    at += kPageNumberSize;
    if (kind == kTableInterior) return true;  // the rest is a key, with no record
  }
  const Varint payload = ReadVarint(page, at, end);
  if (payload.size == 0) return true;
  if (payload.value > kMaxPayload) return false;
  size_t record_at = at + payload.size;
  if (kind == kTableLeaf) {
    const Varint key = ReadVarint(page, record_at, end);
    if (key.size == 0) return true;
    record_at += key.size;
  }
  const uint64_t local = LocalSize(payload.value, kind, usable_size_);
  if (local == payload.value || record_at + local + kPageNumberSize > end) return true;
  const uint64_t chain_size = usable_size_ - kPageNumberSize;
  const uint64_t pages = (payload.value - local + chain_size - 1) / chain_size;
  return WalkChain(BigEndian(page, record_at + local, kPageNumberSize), pages);
}

bool CardFilePages::WalkTree(uint32_t root) {
  // Pages are taken in the order of a scan, the first child's subtree before the second's, so that the walk ends
  // where SQLite's scan of the same tree ends.
  std::vector<uint32_t> pending{root};
  std::vector<uint32_t> children;
  std::string page;
  while (!pending.empty()) {
    const uint32_t number = pending.back();
    pending.pop_back();
    // SQLite's scan stops with the file damaged at a page that is missing or no tree page, and reads nothing of the
    // tree after it: neither does the walk, so that a tree naming a million holes of a sparse file costs one.
    if (number == 0 || number > page_count_) return true;
    if (!Take(number)) return false;
    if (!ReadPage(number, page)) return true;
    const size_t header_at = number == kSchemaRoot ? kHeaderSize : 0;
    const auto kind = static_cast<uint8_t>(page[header_at]);
    if (kind != kIndexInterior && kind != kTableInterior && kind != kIndexLeaf && kind != kTableLeaf) return true;
    children.clear();
    const uint32_t cells = BigEndian(page, header_at + kCellCountAt, 2);
    const size_t pointers_at = header_at + (IsInterior(kind) ? kInteriorHeaderSize : kLeafHeaderSize);
    for (uint32_t cell = 0; cell < cells; ++cell) {
      const size_t pointer_at = pointers_at + cell * kCellPointerSize;
      if (pointer_at + kCellPointerSize > usable_size_) break;
      if (!WalkCell(page, kind, BigEndian(page, pointer_at, kCellPointerSize), children)) return false;
    }
    if (IsInterior(kind)) pending.push_back(BigEndian(page, header_at + kRightChildAt, kPageNumberSize));
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return true;
}

}  // namespace vantor
