// The `Group` functions that run a script's filter or value function over the members.
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "core/scriptlib/group_library.h"

namespace vantor {
namespace {

// Hands each member and its value to `take`.
template <typename Take>
void WalkValues(const DuelGroup* group, const CardFunction& function, Take take) {
  // This walks the group itself, not a copy: a member that the function removes before its turn is
  // not visited.
  WalkMembers(group, [&](DuelCard* card) {
    take(card, function.ValueOf(card));
    return true;
  });
}

void ForEach(ScriptCall& call, DuelGroup* group, FunctionArg function, RestArgs extra) {
  // Calls the function through ValueOf like the other walks and drops the result.
  WalkValues(group, {call, function, extra}, [](DuelCard*, int32_t) {});
}

CardSet Filter(ScriptCall& call, DuelGroup* group, FunctionArg function, ExclusionArg excluded, RestArgs extra) {
  return ToCardSet(FilterMembers(group, excluded, {call, function, extra}));
}

size_t FilterCount(ScriptCall& call, DuelGroup* group, FunctionArg function, ExclusionArg excluded, RestArgs extra) {
  // Asks about every member that is not excluded, with no early stop, where IsExists ends at the
  // count it needs.
  return FilterMembers(group, excluded, {call, function, extra}).size();
}

// A count of 0 still asks for one card.
bool IsExists(ScriptCall& call, DuelGroup* group, FunctionArg function, uint32_t count, ExclusionArg excluded,
              RestArgs extra) {
  // Settles the hopeless case without calling the filter, such as 5 cards wanted from 3. Excluded
  // cards still count here, so the loop below has the final say.
  if (count > group->cards.size()) return false;
  const CardFunction filter(call, function, extra);
  uint32_t found = 0;
  for (const DuelCard* card : MembersExcept(group, excluded)) {
    // `found` grows before the comparison, so with a count of 0 the first accepted card gives 1 >=
    // 0 and true. An empty group gives false even then.
    if (filter.Accepts(card) && ++found >= count) return true;
  }
  return false;
}

std::optional<DuelCard*> SearchCard(ScriptCall& call, DuelGroup* group, FunctionArg function, RestArgs extra) {
  const CardFunction filter(call, function, extra);
  std::optional<DuelCard*> found;
  WalkMembers(group, [&](DuelCard* card) {
    if (filter.Accepts(card)) found = card;
    // Ends the walk at the first accepted card, so later members are not asked. Without a match
    // the result stays empty.
    return !found;
  });
  return found;
}

// The members with the best value, and that value.
template <typename Better>
std::optional<std::pair<CardSet, int32_t>> GetBestGroup(ScriptCall& call, DuelGroup* group, FunctionArg function,
                                                        RestArgs extra) {
  std::optional<std::pair<CardSet, int32_t>> best;
  WalkValues(group, {call, function, extra}, [&](DuelCard* card, int32_t value) {
    // A strictly better value starts a new set, and the test below then adds the card to it. With
    // std::greater, the values 3, 5, 5, 4 give {3}, then {5}, then both fives, and 4 changes
    // nothing. An empty group gives no result.
    if (!best || Better()(value, best->second)) best.emplace(CardSet(), value);
    if (value == best->second) best->first.insert(card);
  });
  return best;
}

int32_t GetSum(ScriptCall& call, DuelGroup* group, FunctionArg function, RestArgs extra) {
  uint32_t sum = 0;  // Unsigned, so that it wraps.
  WalkValues(group, {call, function, extra}, [&](DuelCard*, int32_t value) { sum += static_cast<uint32_t>(value); });
  // Negative values come out right as well: -2 and 5 wrap around to 3.
  return static_cast<int32_t>(sum);
}

// Counts distinct values, so 4, 4 and 7 give 2.
size_t GetClassCount(ScriptCall& call, DuelGroup* group, FunctionArg function, RestArgs extra) {
  std::set<int32_t> values;
  WalkValues(group, {call, function, extra}, [&](DuelCard*, int32_t value) { values.insert(value); });
  return values.size();
}

// Counts the distinct bits set across all values: 1, 3 and 4 combine to 7, which gives 3. A value
// of 0 adds nothing.
int GetBinClassCount(ScriptCall& call, DuelGroup* group, FunctionArg function, RestArgs extra) {
  uint32_t bits = 0;
  WalkValues(group, {call, function, extra}, [&](DuelCard*, int32_t value) { bits |= static_cast<uint32_t>(value); });
  return std::popcount(bits);
}

constexpr LibraryFunction kFunctions[] = {
    {"ForEach", Bind<ForEach>},
    {"Filter", Bind<Filter>},
    {"FilterCount", Bind<FilterCount>},
    {"IsExists", Bind<IsExists>},
    {"SearchCard", Bind<SearchCard>},
    {"GetMinGroup", Bind<GetBestGroup<std::less<>>>},
    {"GetMaxGroup", Bind<GetBestGroup<std::greater<>>>},
    {"GetSum", Bind<GetSum>},
    {"GetClassCount", Bind<GetClassCount>},
    {"GetBinClassCount", Bind<GetBinClassCount>},
};

}  // namespace

LibraryTable GroupQueryFunctions() { return kFunctions; }

}  // namespace vantor
