// A ban list, the card pools a room can play with, and the error word that the deck check answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace vantor {

// Copies allowed of a card that the ban list does not name.
inline constexpr int kMaxCardCopies = 3;

struct BanList {
  using Limits = std::unordered_map<uint32_t, int>;

  uint32_t hash = 0;  // of the entries: it identifies the list between host and clients
  std::wstring name;
  Limits limits;  // allowed copies (0 to 2) by `CardRecord::CountedCode`
};

// The most lists that the files give: a real file holds a few hundred at most, one for each season of the rules.
inline constexpr size_t kMaxBanLists = 1024;

// A room's card pool, as its rules carry it. Any higher value admits no card.
inline constexpr uint32_t kCardPoolA = 0;
inline constexpr uint32_t kCardPoolB = 1;
inline constexpr uint32_t kCardPoolC = 2;
inline constexpr uint32_t kCardPoolCustom = 3;
inline constexpr uint32_t kCardPoolShared = 4;  // cards that are in both A and B
inline constexpr uint32_t kCardPoolAll = 5;

enum class DeckErrorKind : uint32_t {
  kNone = 0,
  kOverBanLimit = 1,
  kPoolAOnly = 2,
  kPoolBOnly = 3,
  kUnknownCard = 4,
  kTooManyCopies = 5,
  kMainSize = 6,
  kExtraSize = 7,  // with the number 0: a token or an extra-deck card is in the main deck
  kSideSize = 8,
  kNotInPool = 9,
};

// A deck error word is 0 for a legal deck; otherwise it has the kind in its top 4 bits and a card code or a count
// below.
inline constexpr int kDeckErrorKindShift = 28;
inline constexpr uint32_t kDeckErrorNumberMask = 0x0fffffff;

constexpr uint32_t DeckErrorWord(DeckErrorKind kind, uint32_t number) {
  return static_cast<uint32_t>(kind) << kDeckErrorKindShift | (number & kDeckErrorNumberMask);
}
constexpr DeckErrorKind KindOfDeckError(uint32_t word) {
  return static_cast<DeckErrorKind>(word >> kDeckErrorKindShift);
}
constexpr uint32_t NumberOfDeckError(uint32_t word) { return word & kDeckErrorNumberMask; }

}  // namespace vantor
