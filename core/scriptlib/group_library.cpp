// Making, keeping, changing and combining groups.
#include "core/scriptlib/group_library.h"

#include <algorithm>
#include <iterator>

#include "core/scriptlib/libraries.h"

namespace vantor {
namespace {

// Lets scripts build, keep, edit, walk and combine sets of cards. Edits in place go through
// BeginChange, which may refuse them and which makes a running walk start over, while FromCards,
// Clone and the operators build a new set and leave their operands alone. A walk has to begin with
// GetFirst before GetNext may follow. MembersExcept and FilterMembers give the library's other
// topics copies to work on, so that a script's filter can change the group meanwhile.
CardSet FromCards(ScriptCall& call, RestArgs arguments) {
  CardSet cards;
  for (const int position : arguments.Positions()) {
    // Nil arguments are skipped and repeated cards merge: a card, nil and the same card again give
    // a group of one.
    if (!call.IsNil(position)) cards.insert(call.Arg<DuelCard*>(position));
  }
  return cards;
}

void KeepGroupAlive(DuelGroup* group) {
  // Marking a core-held group as kept by the script would let DeleteGroup release it and
  // BeginChange alter it.
  if (group->keep_alive == KeepAlive::kHeldByCore) return;
  group->duel.KeepGroup(group);
  group->keep_alive = KeepAlive::kKeptByScript;
}

void DeleteGroup(DuelGroup* group) {
  // Releases just what KeepAlive kept; for any other group the call has no effect.
  if (group->keep_alive != KeepAlive::kKeptByScript) return;
  group->not_started = true;
  group->duel.ReleaseGroupAfterCall(group);
}

// False for a group that the core holds. A change ends any GetFirst and GetNext walk. A host's query may change only
// the groups that it made: any other, kept or made by a call that waits for a reply, belongs to the duel's course.
bool BeginChange(DuelGroup* group) {
  // Tested first, so an edit of a core-held group is skipped without an error and does not disturb
  // a walk.
  if (group->keep_alive == KeepAlive::kHeldByCore) return false;
  if (!group->made_in_host_query) CheckDuelMayChange(group->duel.library_call_state);
  group->not_started = true;
  return true;
}

void Clear(DuelGroup* group) {
  if (BeginChange(group)) group->cards.clear();
}

void AddCard(GlancedGroup group, DuelCard* card) {
  if (!BeginChange(group.group)) return;
  // Room for one more is asked for before the insertion, even if the card turns out to be a member
  // already.
  group->duel.ReserveGroupRoom(group.group, group->cards.size() + 1);
  group->cards.insert(card);
}

void RemoveCard(GlancedGroup group, DuelCard* card) {
  if (BeginChange(group.group)) group->cards.erase(card);
}

void Merge(DuelGroup* group, DuelGroup* other) {
  // A set must not be given its own range to insert, so merging a group with itself stops here,
  // though its walk has ended by then. Otherwise the room is reserved for the worst case: groups
  // of 3 and 4 that share 2 cards reserve 7 and end with 5.
  if (!BeginChange(group) || other == group) return;
  group->duel.ReserveGroupRoom(group, group->cards.size() + other->cards.size());
  group->cards.insert(other->cards.begin(), other->cards.end());
}

void Sub(DuelGroup* group, DuelGroup* other) {
  if (!BeginChange(group)) return;
  // `other` may be the group itself, and erasing from a set while walking it would break the walk.
  // Thanks to the copy, such a call simply empties the group.
  for (DuelCard* card : Snapshot(other->cards)) group->cards.erase(card);
}

void Remove(ScriptCall& call, DuelGroup* group, FunctionArg function, OrNil<DuelCard*> spared, RestArgs extra) {
  if (!BeginChange(group)) return;
  const CardFunction filter(call, function, extra);
  WalkMembers(group, [&](DuelCard* card) {
    // The spared card is compared first, so the filter is not called for it. Erasing the visited
    // card is fine, because WalkMembers finds the next one by order.
    if (card != spared && filter.Accepts(card)) group->cards.erase(card);
    return true;
  });
}

DuelCard* GetFirst(GlancedGroup group) {
  group->duel.NoteWalkInHostQuery(group.group);
  return group->GetFirst();
}

DuelCard* GetNext(ScriptCall& call, GlancedGroup group) {
  // An AddCard between GetFirst and GetNext also leads here, since it sets `not_started`.
  if (group->not_started) call.Raise("Called Group.GetNext without calling Group.GetFirst first.");
  group->duel.NoteWalkInHostQuery(group.group);
  return group->GetNext();
}

size_t GetCount(GlancedGroup group) { return group->cards.size(); }

// The operators: `algorithm` is one of the standard library's operations on sorted ranges.
template <auto& algorithm>
CardSet Combine(CardsArg left, CardsArg right) {
  const CardSet left_cards = left.ToSet();
  const CardSet right_cards = right.ToSet();
  CardSet result;
  // These algorithms need both inputs sorted by the comparator they are given, so CardIdLess has
  // to agree with the order of CardSet. Their output is ascending too, which is why inserting at
  // the end fits. Cards {1, 2} and {2, 3} give {1, 3} for the symmetric difference.
  algorithm(left_cards, right_cards, std::inserter(result, result.end()), CardIdLess());
  return result;
}

// The edits from Clear to Remove carry no kChangesDuel, because BeginChange decides for each
// group; the mark would judge the call without looking at the group.
constexpr LibraryFunction kFunctions[] = {
    {"CreateGroup", [] { return CardSet(); }},
    {"Clone", [](DuelGroup* group) { return group->cards; }},
    {"FromCards", Bind<FromCards>},
    {"KeepAlive", Bind<KeepGroupAlive>, kChangesDuel},
    {"DeleteGroup", Bind<DeleteGroup>, kChangesDuel},

    {"Clear", Bind<Clear>},
    {"AddCard", Bind<AddCard>},
    {"RemoveCard", Bind<RemoveCard>},
    {"Merge", Bind<Merge>},
    {"Sub", Bind<Sub>},
    {"Remove", Bind<Remove>},

    {"GetFirst", Bind<GetFirst>},
    {"GetNext", Bind<GetNext>},
    {"GetCount", Bind<GetCount>},
    {"Equal", [](DuelGroup* group, DuelGroup* other) { return group->cards == other->cards; }},
    {"IsContains", [](GlancedGroup group, DuelCard* card) { return group->cards.contains(card); }},

    {"__len", Bind<GetCount>},
    {"__add", Bind<Combine<std::ranges::set_union>>},
    {"__bor", Bind<Combine<std::ranges::set_union>>},
    {"__sub", Bind<Combine<std::ranges::set_difference>>},
    {"__band", Bind<Combine<std::ranges::set_intersection>>},
    {"__bxor", Bind<Combine<std::ranges::set_symmetric_difference>>},
};

}  // namespace

CardVector MembersExcept(const DuelGroup* group, ExclusionArg excluded) {
  CardVector cards = Snapshot(group->cards);
  std::erase_if(cards, [&](const DuelCard* card) { return excluded.Excludes(card); });
  return cards;
}

// Excluded cards are never shown to the filter. A member that the filter takes out of the group is
// still asked about and may still be returned, unlike in WalkMembers.
CardVector FilterMembers(const DuelGroup* group, ExclusionArg excluded, const CardFunction& filter) {
  CardVector accepted;
  for (DuelCard* card : MembersExcept(group, excluded)) {
    if (filter.Accepts(card)) accepted.push_back(card);
  }
  return accepted;
}

void OpenGroupLibrary(lua_State* state) {
  OpenLibrary(state, "Group", LibraryUse::kMetatable, {kFunctions, GroupQueryFunctions(), GroupSelectionFunctions()});
}

}  // namespace vantor
