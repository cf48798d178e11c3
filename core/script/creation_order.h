// The order in which a duel's interpreter made its tables, functions, threads and prototypes. Their addresses differ
// from process to process, and even in one process with every allocation made before them, so nothing a script sees
// may follow those; this order is the same wherever the duel is played, as long as the duel's own scripts and core run
// alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vantor {

class CreationOrder {
 public:
  // No table, function or thread has this number.
  static constexpr uint64_t kUnnumbered = 0;

  // For each new block of the interpreter's, with the kind of object that Lua says it is for. An object made while the
  // host asks something takes a number from a range of its own, counted down from the top, so that what a room asks and
  // its replay does not leaves the numbers of the duel's own objects alike.
  void Made(const void* block, size_t kind, bool for_host) {
    if (for_host ? IsNumberedForHost(kind) : IsNumbered(kind)) Number(block, for_host);
  }
  // For each block freed: its number, if it had one, is forgotten, and an object made later at its address has its own.
  void Freed(const void* block) {
    if (count_ == 0) return;
    Forget(block);
    ForgetIdentity(block);
  }
  // The number of the table, function or thread whose block begins at `object` (for a thread, its extra space), or
  // kUnnumbered for one the interpreter did not make (a C function that Lua keeps as its bare address).
  uint64_t NumberOf(const void* object) const;
  // The number that the next object made while the host asks takes: those made since a moment have numbers from the
  // one it was then down to, and above, this one.
  uint64_t next_for_host() const { return next_for_host_; }
  // The chunks that scripts make with `load` belong to the card whose script made them. The objects that a compile
  // makes take the numbers from a mark to the next one, and the card stays known for them while any of them lives.
  struct Mark {
    uint64_t next = 0;
    uint64_t next_for_host = 0;
  };
  Mark Now() const { return {next_, next_for_host_}; }
  void MadeSince(const Mark& since, uint32_t maker);
  // The card whose script made the chunk of the object numbered `number`; 0 where none did.
  uint32_t MakerOf(uint64_t number) const;
  size_t made_chunks() const { return made_chunks_.size(); }
  // How many tables and functions have a number, the dead that the collector has not yet freed among them.
  size_t count() const { return count_; }
  // Whether a new block of this kind is numbered; while the host asks, an upvalue is too, so that a question's
  // instructions may be told its own upvalues from the duel's (see core/script/question_instructions.cpp).
  static bool IsNumbered(size_t kind);
  static bool IsNumberedForHost(size_t kind);

  // What the bounds know a function by (see ScriptBudget::FunctionAt), remembered for its closure until the closure's
  // block is freed: the core calls the same conditions and filters again and again, and working it out takes a look
  // at the function and at its prototype's number each time. What is remembered is what would be worked out, so that
  // the address only decides whether it is looked up afresh.
  struct Identity {
    uint8_t kind = 0;
    uint64_t id = 0;
  };
  std::optional<Identity> RecallIdentity(const void* function) const {
    const IdentitySlot& slot = identities_[IdentityHome(reinterpret_cast<uintptr_t>(function))];
    if (slot.address != reinterpret_cast<uintptr_t>(function) || slot.address == 0) return std::nullopt;
    return slot.identity;
  }
  void RememberIdentity(const void* function, Identity identity) const {
    const auto address = reinterpret_cast<uintptr_t>(function);
    identities_[IdentityHome(address)] = {address, identity};
  }

 private:
  struct Slot {
    uintptr_t address = 0;  // 0 for an empty slot.
    uint64_t number = 0;
  };

  struct IdentitySlot {
    uintptr_t address = 0;  // 0 for an empty slot.
    Identity identity;
  };
  // Few functions are called often: one slot for each place of a small table, the last one remembered there staying.
  static constexpr int kIdentityBits = 8;
  // A multiplier of Fibonacci hashing: it spreads addresses that differ only in their low bits over the whole table.
  static constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ULL;
  // Blocks are aligned to at least this, so these low bits of an address say nothing: the allocator's blocks are
  // aligned to 16 bytes, and each begins with its owner's tag of 8 (see HeapOwners).
  static constexpr int kAlignmentBits = 3;

  static size_t IdentityHome(uintptr_t address) {
    return static_cast<size_t>((static_cast<uint64_t>(address >> kAlignmentBits) * kSpread) >> (64 - kIdentityBits));
  }
  void ForgetIdentity(const void* block) {
    IdentitySlot& slot = identities_[IdentityHome(reinterpret_cast<uintptr_t>(block))];
    if (slot.address == reinterpret_cast<uintptr_t>(block)) slot = {};
  }
  void Number(const void* block, bool for_host);
  void Forget(const void* block);
  void Grow();
  size_t Home(uintptr_t address) const;
  size_t Find(uintptr_t address) const;

  // Open addressing with linear probing, at most half full: a free of a block that has no number, the common case,
  // ends at the first empty slot.
  std::vector<Slot> slots_;
  struct MadeChunk {
    uint64_t end;  // Past its last number.
    uint32_t maker;
    uint64_t alive;  // Of its numbers.
  };
  std::map<uint64_t, MadeChunk> made_chunks_;  // By their first number.
  void ForgetMadeChunkObject(uint64_t number);
  size_t count_ = 0;
  uint64_t next_ = 1;
  uint64_t next_for_host_ = UINT64_MAX;
  mutable std::array<IdentitySlot, size_t{1} << kIdentityBits> identities_{};
};

}  // namespace vantor
