// The effects that a prompt offers to chain, with what they hold of the scripts' memory while they are offered: a card
// may offer its clones by the hundred thousand, each for a few events, and the list would hold far more than the cap
// leaves the duel. Each candidate is its card's while the prompt lasts, refused as the card's own request would be.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/flow/chain_link.h"
#include "core/script/budget.h"
#include "core/script/owners.h"

namespace vantor {

class DuelEffect;
class ScriptHost;

// The card or file whose effect it is, for what the core holds for it: whose function its operation runs, or else
// another of its functions, or else whose call made it. Nobody for the core's own.
ScriptOwner HolderOfEffect(const ScriptOwners& owners, const DuelEffect& effect);

class ChainCandidates {
 public:
  // What one candidate holds: its link and its holding, twice over, as the lists double when they grow. A set figure,
  // not the size of the link in this build: where a candidate is refused is part of the duel's course, which another
  // build, with other sizes, must follow in its replay.
  static constexpr size_t kMemory = 1648;
  static_assert(kMemory >= 2 * (sizeof(ChainLink) + sizeof(HeldCoreMemory)), "a candidate holds more than it counts");

  // Until then, nothing is counted: a field that no duel runs.
  void HoldIn(ScriptHost& host) { host_ = &host; }

  // Answers whether it is offered: one that its card may not hold is left out, and the card silenced for its hoard.
  bool push_back(ChainLink link);
  // What a list of waiting links offers, each link as if pushed.
  ChainCandidates& operator=(const WaitingLinkVector& links);
  // Lets the links go, and the room of a long list with them.
  void clear();

  // For the prompt, which sorts the links and cuts them to what it lists.
  ChainLinkVector& links() { return links_; }
  size_t size() const { return links_.size(); }
  bool empty() const { return links_.empty(); }
  ChainLink& operator[](size_t index) { return links_[index]; }
  const ChainLink& operator[](size_t index) const { return links_[index]; }
  const ChainLink& front() const { return links_.front(); }
  ChainLinkVector::iterator begin() { return links_.begin(); }
  ChainLinkVector::iterator end() { return links_.end(); }
  ChainLinkVector::const_iterator begin() const { return links_.begin(); }
  ChainLinkVector::const_iterator end() const { return links_.end(); }
  ChainLink* data() { return links_.data(); }

 private:
  ScriptHost* host_ = nullptr;
  ChainLinkVector links_;
  std::vector<HeldCoreMemory> held_;  // In no order of the links': the prompt sorts them.
};

}  // namespace vantor
