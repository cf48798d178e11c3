/*
 * Keeps the list of effects offered for chaining and charges the memory of each to the card or
 * file behind it. An offer is charged first and listed only if the charge succeeds, and clearing
 * the list gives back links and charges together.
 */
#include "core/flow/chain_candidates.h"

#include <utility>

#include "core/objects/effect.h"
#include "core/objects/script_host.h"

namespace vantor {
namespace {

// A list this long keeps its room from one prompt to the next; a longer one gives it back.
constexpr size_t kKeptCapacity = 64;

}  // namespace

ScriptOwner HolderOfEffect(const ScriptOwners& owners, const DuelEffect& effect) {
  // A value that is a plain number must not be looked up as a function reference, so 0 stands in
  // for it.
  const ScriptRef value = effect.IsValueFunction() ? effect.value : 0;
  for (const ScriptRef ref : {effect.operation, effect.target, effect.condition, effect.cost, value}) {
    if (const ScriptOwner owner = owners.OfRef(ref); owner.known()) return owner;
  }
  return effect.maker;
}

bool ChainCandidates::push_back(ChainLink link) {
  if (host_ && link.effect) {
    std::optional<HeldCoreMemory> held =
        HeldCoreMemory::Try(host_->budget, HolderOfEffect(host_->owners, *link.effect), kMemory);
    if (!held) {
      host_->LogSilencedOutsideCalls();
      return false;
    }
    held_.push_back(std::move(*held));
  }
  links_.push_back(std::move(link));
  return true;
}

ChainCandidates& ChainCandidates::operator=(const WaitingLinkVector& links) {
  clear();
  for (const ChainLink& link : links) push_back(link);
  return *this;
}

void ChainCandidates::clear() {
  links_.clear();
  held_.clear();
  // Clearing a vector keeps its capacity, so replacing it is what frees the room: capacity 64 is
  // kept, 65 is not.
  if (links_.capacity() > kKeptCapacity) links_ = ChainLinkVector();
  if (held_.capacity() > kKeptCapacity) held_ = std::vector<HeldCoreMemory>();
}

}  // namespace vantor
