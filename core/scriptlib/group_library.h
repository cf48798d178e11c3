// The topics of the `Group` library, and what they share.
#pragma once

#include <cstdint>

#include "core/scriptlib/binding.h"

namespace vantor {

LibraryTable GroupQueryFunctions();
LibraryTable GroupSelectionFunctions();

// A script's function of a card, with the extra arguments that the script passed for it.
class CardFunction {
 public:
  CardFunction(ScriptCall& call, FunctionArg function, const RestArgs& extra)
      : host_(call.duel.script_host), position_(function.position), extra_count_(extra.count) {}

  bool Accepts(const DuelCard* card) const {
    ChargeExtraArgs();
    const bool accepted = host_.CallFilter(card, position_, extra_count_);
    host_.ChargeFailedCalls();
    return accepted;
  }
  int32_t ValueOf(const DuelCard* card) const {
    ChargeExtraArgs();
    const int32_t value = host_.CallFilterForInt(card, position_, extra_count_);
    host_.ChargeFailedCalls();
    return value;
  }

 private:
  // The extra arguments are copied for every card that the function is asked about.
  void ChargeExtraArgs() const { host_.duel.ChargeScriptWork(extra_count_); }

  ScriptHost& host_;
  int position_;
  int extra_count_;
};

// A working copy of the members, which a filter may walk while it changes the group.
CardVector MembersExcept(const DuelGroup* group, ExclusionArg excluded);
// Those of the working copy that the filter accepts.
CardVector FilterMembers(const DuelGroup* group, ExclusionArg excluded, const CardFunction& filter);

// Visits the members in order for as long as `visit` returns true. The group may change meanwhile: the walk goes on
// with whichever member follows the one just visited.
template <typename Visit>
void WalkMembers(const DuelGroup* group, Visit visit) {
  for (auto member = group->cards.begin(); member != group->cards.end();) {
    DuelCard* card = *member;
    if (!visit(card)) return;
    member = group->cards.upper_bound(card);
  }
}

}  // namespace vantor
