// A set of cards that scripts can hold, known to them as `Group`. The duel makes and deletes groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/objects/card_set.h"
#include "core/objects/kept_share.h"
#include "core/script/heap_owners.h"
#include "core/script/object.h"
#include "core/script/owners.h"
#include "core/script/param.h"

namespace vantor {

enum class KeepAlive : uint8_t {
  kTemporary,     // Deleted when the outermost script call ends.
  kHeldByCore,    // Belongs to an operation, an event or a chain link; scripts cannot change it.
  kKeptByScript,  // Until the script gives it up.
};

class DuelGroup : public ScriptObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kGroup;
  static constexpr ScriptParamKind kParamKind = SPARAM_GROUP;

  DuelGroup(DuelInstance& owner, uint64_t number) : ScriptObject(owner, kKind), serial(number) {}

  // Move the cursor and return the card under it, null at the end.
  DuelCard* GetFirst();
  DuelCard* GetNext();

  // Its place in the order in which the duel made its groups, given anew when a released group is made again. The
  // order is the same in every run of a duel, even where a host runs more calls than its replay: a number that came
  // back with a released group would follow which groups those calls happened to give up.
  uint64_t serial;
  CardSet cards;
  // A card rather than an iterator, so that no change of the members can leave it dangling.
  DuelCard* cursor = nullptr;
  KeepAlive keep_alive = KeepAlive::kTemporary;
  bool not_started = true;  // Until GetFirst, and again after a script changed the members.
  // Made while a host asked about the duel: its own to change, numbered apart from the duel's groups.
  bool made_in_host_query = false;
  size_t reserved_bytes = 0;  // Of the scripts' memory, for the group and its members; released when it is deleted.
  bool reserved_as_kept = false;
  // While it is kept, whose kept objects each part of the reservation is among: its keeper's, and each growth since its
  // grower's. One entry an owner and holding.
  std::vector<KeptShare> kept_shares;
  // The records that point at it (see GroupHold), and whether it waits for the last of them to go to be used again.
  uint32_t holds = 0;
  bool reuse_when_unheld = false;
};

// A record's pointer to a group, such as an event's cards, a link's targets or the cards of its operation info: each
// copy of the record counts as one hold on the group. Events are copied into delayed events, links, waiting links,
// continuous records and the events that scripts see, any of which may outlive the moment the core lets the group go.
// A group let go of is used again only once no hold is left (see DuelInstance::Reuse), so a record that outlives it
// finds it deleted, never another group made with its memory. The count follows the duel's course alone.
class GroupHold {
 public:
  GroupHold() = default;
  GroupHold(DuelGroup* group) : group_(group) { Take(); }
  GroupHold(const GroupHold& other) : group_(other.group_) { Take(); }
  GroupHold(GroupHold&& other) noexcept : group_(std::exchange(other.group_, nullptr)) {}
  GroupHold& operator=(GroupHold other) noexcept {
    std::swap(group_, other.group_);
    return *this;
  }
  ~GroupHold() { Drop(); }

  DuelGroup* get() const { return group_; }
  operator DuelGroup*() const { return group_; }
  DuelGroup* operator->() const { return group_; }

 private:
  void Take() {
    if (group_) ++group_->holds;
  }
  void Drop();

  DuelGroup* group_ = nullptr;
};

}  // namespace vantor
