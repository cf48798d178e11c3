// What the core keeps for each card's or file's scripts of the objects that outlast their calls: effects, cards, kept
// groups and the relations between cards. They may stay until the duel ends, so a hoard of them is bounded by its
// owner: half of their share of the scripts' memory is open to all, and the rest is kept for the owners that keep
// little, so that one card that hoards effects is refused its next one while an honest card's still has room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/script/budget.h"
#include "core/script/heap_owners.h"
#include "core/script/owners.h"

namespace vantor {

// Cards stay until the duel ends, effects until they have ended and nothing points at them (see LetGoOfEndedEffects),
// and groups that a script keeps until it lets them go. Such objects may fill this share of the scripts' memory and no
// more, so that whatever the scripts keep, they still have room to run and make their groups. It holds some hundred
// thousand effects, where a long duel makes a few thousand. Groups that go when the core's call ends count against the
// whole cap.
inline constexpr size_t kKeptObjectMemoryCap = kScriptMemoryCap / 4;
// What a card or file may keep, with what it asks for, and still draw on the part of that share that is not open to
// all. The most that one keeps over the starter set's puzzles and 10,000 random duels is about 27 KB, some fifty
// effects: this is over nine times that. What the copies of other cards' scripts keep for a copier is on its account
// beside its own, and draws on the reserve within a smaller share of their own (kModestKeptByCopies): however much the
// scripts that an honest card copies keep, what it keeps itself still draws on the reserve. Filling the reserve takes
// over eighty cards or files full on both counts (see kModestKeptByAllCopies), more distinct scripts than the decks
// of a duel hold.
inline constexpr size_t kModestKeptObjects = size_t{256} << 10;
// What the copies of one script may keep for a copier and still draw on the reserve: two copies that keep what each may
// freely (see kKeptFreelyByACopy), or over twenty-five of the largest shipped setup. It is a share for each script
// that the copier takes, as copies or as tokens, so that the copies of one hostile script, however many, never use up
// what the copies of an honest one may draw: what its setups ask for is its own.
inline constexpr size_t kModestKeptByCopies = size_t{64} << 10;
// What the copies of all the scripts that a copier takes may keep for it and still draw on the reserve: two scripts'
// shares at their fullest, or fifty of the largest shipped setup. A copier that takes more, as a hostile one taking
// script after script of the card pool may, draws on the open half beyond it, as any owner that keeps much does:
// else five hundred distinct scripts at their fullest, taken by one card, would fill the reserve.
inline constexpr size_t kModestKeptByAllCopies = 2 * kModestKeptByCopies;
// What one copy of another card's effects may keep on the copier's account (see DuelInstance::CopyKeeper). The most
// that a shipped card's setup script keeps is 2.5 KB, five effects, and the most that one card keeps in all is about 27
// KB: this is over twelve times the one and above the other, and a card keeps two such copies within the share of its
// copies. A copied script that keeps more fails and is silenced, and the copier keeps what it made until then.
inline constexpr size_t kMostKeptByACopy = size_t{32} << 10;
// What each copy of a script may keep freely for its copier, above a setup of fifty effects, ten times the largest
// shipped one. What its copies keep beyond this counts for the copied script over all of them, the copies that it makes
// in turn included, and may come to no more than the rest of what one copy may keep: a setup that keeps nearly what one
// copy may, at each of a copier's turns, fails at its second or third copy and is silenced, and the copier keeps what
// those copies kept, not its modest share after eight turns.
inline constexpr size_t kKeptFreelyByACopy = size_t{28} << 10;
inline constexpr size_t kMostKeptBeyondByCopies = kMostKeptByACopy - kKeptFreelyByACopy;
// Of that, what each copy may keep freely beside what it registers on its card, which goes as the copy's effects end:
// eight effects, as labels of its card's effects, where the largest shipped setup makes five effects in all. What a
// copy keeps loose beyond this, such as effects that it has not registered on its card when it ends and that stay
// until the duel ends, counts for the copied script as what it keeps beyond kKeptFreelyByACopy does: a setup that
// keeps fifty-four loose effects at each copy is silenced at its second, and the copier keeps that one copy's, not
// fifty-four more at each of its turns. The effects that a setup made and has not registered yet count as on its card
// while it runs, since it may register them all at its end.
inline constexpr size_t kKeptLooseByACopy = size_t{4} << 10;

class KeptObjects {
 public:
  // Whether `owner` may keep `bytes` more: the owners that keep little draw on the whole share, the others on its open
  // half. Nobody's call keeps little.
  // What a copy of the `copied` script keeps for its copier (`for_copy`) is weighed by what the copies of that script
  // have kept for it, and by what the copies of all scripts have.
  bool MayKeep(const ScriptOwner& owner, size_t bytes, bool for_copy, const ScriptOwner& copied = {}) const;
  // Which of the budget's holdings counts them too (see ScriptBudget::HoldKept).
  void Keep(const ScriptOwner& owner, size_t bytes, HeapOwners::Index holding, bool for_copy,
            const ScriptOwner& copied = {});
  void Release(const ScriptOwner& owner, size_t bytes, HeapOwners::Index holding, bool for_copy,
               const ScriptOwner& copied = {});
  // The field is reloaded: everything it kept is gone. Answers what each holding counted of it, to be let go of.
  std::vector<std::pair<HeapOwners::Index, size_t>> Clear();

  size_t KeptBy(const ScriptOwner& owner) const;
  // The most that one known owner has kept, over the life of the duel, and of it for copies of other scripts.
  size_t most_of_an_owner() const { return most_; }
  size_t most_for_copies_of_an_owner() const { return most_for_copies_; }

  static uint64_t KeyOf(const ScriptOwner& owner) {
    return uint64_t{owner.code} << 32 | static_cast<uint32_t>(owner.file + 1);
  }

 private:
  struct Kept {
    size_t bytes = 0;
    size_t for_copies = 0;  // Of the bytes, those that copies of other scripts kept.
    // Of the bytes, those in a holding of the duel, by holding: the owner's own, or a token's script's for what the
    // setup of a token that it made keeps.
    std::vector<std::pair<HeapOwners::Index, size_t>> held;
  };

  std::unordered_map<uint64_t, Kept> by_owner_;  // Looked up, and walked only to let go of all at once.
  // Of what copies kept for each copier, by the copied script: the copier's key, then the script's. Only looked up.
  std::map<std::pair<uint64_t, uint64_t>, size_t> for_copies_of_;
  size_t total_ = 0;
  size_t most_ = 0;
  size_t most_for_copies_ = 0;
};

}  // namespace vantor
