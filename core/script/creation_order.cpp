// Numbers by address, in a table of open addressing that a free can look into at little cost.
#include "core/script/creation_order.h"

#include <bit>
#include <lua.hpp>

namespace vantor {
namespace {

constexpr size_t kFirstSlots = 1024;
// What Lua passes for the block of a function's prototype, which its header leaves out.
constexpr size_t kPrototypeKind = LUA_NUMTYPES + 1;
// And for the block of an upvalue, which a question numbers so that its instructions may change only its own.
constexpr size_t kUpvalueKind = LUA_NUMTYPES;

}  // namespace

// Lua names a table, a closure, of Lua or of C, or a thread by its basic type when it asks for the block. A light C
// function has no block. A prototype is numbered too: the bounds know a function by it.
bool CreationOrder::IsNumbered(size_t kind) {
  return kind == LUA_TTABLE || kind == LUA_TFUNCTION || kind == LUA_TTHREAD || kind == kPrototypeKind;
}

bool CreationOrder::IsNumberedForHost(size_t kind) { return IsNumbered(kind) || kind == kUpvalueKind; }

size_t CreationOrder::Home(uintptr_t address) const {
  const int bits = std::countr_zero(slots_.size());
  return static_cast<size_t>((static_cast<uint64_t>(address >> kAlignmentBits) * kSpread) >> (64 - bits));
}

// The slot that holds `address`, or the empty slot where it would go.
size_t CreationOrder::Find(uintptr_t address) const {
  const size_t mask = slots_.size() - 1;
  size_t at = Home(address);
  while (slots_[at].address != 0 && slots_[at].address != address) at = (at + 1) & mask;
  return at;
}

uint64_t CreationOrder::NumberOf(const void* object) const {
  if (count_ == 0) return kUnnumbered;
  const Slot& slot = slots_[Find(reinterpret_cast<uintptr_t>(object))];
  return slot.address != 0 ? slot.number : kUnnumbered;
}

void CreationOrder::Number(const void* block, bool for_host) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const auto address = reinterpret_cast<uintptr_t>(block);
  Slot& slot = slots_[Find(address)];
  if (slot.address == 0) ++count_;
  slot = {address, for_host ? next_for_host_-- : next_++};
}

// Closes the gap that the slot leaves, so that every probe still meets its address before an empty slot.
void CreationOrder::Forget(const void* block) {
  const size_t mask = slots_.size() - 1;
  size_t gap = Find(reinterpret_cast<uintptr_t>(block));
  if (slots_[gap].address == 0) return;
  --count_;
  if (!made_chunks_.empty()) ForgetMadeChunkObject(slots_[gap].number);
  for (size_t at = (gap + 1) & mask; slots_[at].address != 0; at = (at + 1) & mask) {
    const size_t home = Home(slots_[at].address);
    // The entry may move back to the gap only when its home is not between the gap and itself, cyclically.
    const bool home_after_gap = ((at - home) & mask) < ((at - gap) & mask);
    if (home_after_gap) continue;
    slots_[gap] = slots_[at];
    gap = at;
  }
  slots_[gap] = {};
}

void CreationOrder::MadeSince(const Mark& since, uint32_t maker) {
  if (maker == 0) return;
  if (next_ > since.next) made_chunks_[since.next] = {.end = next_, .maker = maker, .alive = next_ - since.next};
  if (next_for_host_ < since.next_for_host) {
    made_chunks_[next_for_host_ + 1] = {
        .end = since.next_for_host + 1, .maker = maker, .alive = since.next_for_host - next_for_host_};
  }
}

uint32_t CreationOrder::MakerOf(uint64_t number) const {
  auto after = made_chunks_.upper_bound(number);
  if (after == made_chunks_.begin()) return 0;
  --after;
  return number < after->second.end ? after->second.maker : 0;
}

void CreationOrder::ForgetMadeChunkObject(uint64_t number) {
  auto after = made_chunks_.upper_bound(number);
  if (after == made_chunks_.begin()) return;
  --after;
  if (number < after->second.end && --after->second.alive == 0) made_chunks_.erase(after);
}

void CreationOrder::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
  for (const Slot& slot : old) {
    if (slot.address != 0) slots_[Find(slot.address)] = slot;
  }
}

}  // namespace vantor
