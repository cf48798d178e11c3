// The `Duel` functions that find cards by a filter, and those that find, check and choose releases and tributes.
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// The monsters on the field, as opposed to the sources that a monster's own effect adds.
constexpr uint32_t kOrdinaryTributes = 1;

// The common search behind several script functions. The excluded cards and the extra arguments
// become part of the filter, while the template flag decides whether a card must also be a
// possible target of the reason effect.
template <bool kTargetable>
CardSet GetMatches(ScriptCall& call, FilterArg filter, uint8_t player, uint32_t own, uint32_t opponent,
                   ExclusionArg excluded, RestArgs extra) {
  return CollectMatchingCards(call.field(), MakeCardFilter(filter, excluded, extra), player, own, opponent,
                              kTargetable);
}

template <bool kTargetable>
size_t CountMatches(ScriptCall& call, FilterArg filter, uint8_t player, uint32_t own, uint32_t opponent,
                    ExclusionArg excluded, RestArgs extra) {
  // Builds the whole set to count it. HasMatches avoids that when a script just wants to know
  // whether there are enough.
  return GetMatches<kTargetable>(call, filter, player, own, opponent, excluded, extra).size();
}

template <bool kTargetable>
bool HasMatches(ScriptCall& call, FilterArg filter, uint8_t player, uint32_t own, uint32_t opponent, int32_t count,
                ExclusionArg excluded, RestArgs extra) {
  // No set is passed to collect into. The search gets the needed number and answers yes or no
  // itself.
  return call.field().FilterMatchingCards(MakeCardFilter(filter, excluded, extra), player, own, opponent,
                                          {.needed = count, .targetable = kTargetable});
}

DuelCard* GetFirstMatchingCard(ScriptCall& call, FilterArg filter, uint8_t player, uint32_t own, uint32_t opponent,
                               ExclusionArg excluded, RestArgs extra) {
  // Starts as null, which is what the script gets when no card passes.
  DuelCard* first = nullptr;
  call.field().FilterMatchingCards(MakeCardFilter(filter, excluded, extra), player, own, opponent, {.first = &first});
  return first;
}

void SelectMatchingCard(ActingCall& call, PlayerArg chooser, FilterArg filter, uint8_t player, uint32_t own,
                        uint32_t opponent, uint8_t min, uint8_t max, ExclusionArg excluded, RestArgs extra) {
  // The choices must be in select_cards before the selection is queued, since QueueSelectCard is
  // told just who chooses and how many. The player whose sides are searched may differ from the
  // chooser.
  call.field().flow.select_cards = Snapshot(GetMatches<false>(call, filter, player, own, opponent, excluded, extra));
  call.field().QueueSelectCard(chooser, min, max);
  call.Yield<ChosenCardsContinuation>();
}

using ReleaseReason = Counted<uint32_t, WHY_COST>;

CardSet GetReleaseGroup(ScriptCall& call, PlayerArg player, Counted<bool> use_hand, ReleaseReason reason) {
  CardSet cards;
  // The three outputs are separate categories of release. Pointing them at one set merges them
  // into a single answer.
  call.field().GetReleaseGroup(player, {&cards, &cards, &cards}, {}, use_hand, reason);
  return cards;
}

int32_t GetReleaseGroupCount(ScriptCall& call, PlayerArg player, Counted<bool> use_hand, ReleaseReason reason) {
  // With no outputs given, the field just counts, and the count is its return value.
  return call.field().GetReleaseGroup(player, {}, {}, use_hand, reason);
}

bool CheckReleaseGroupEx(ScriptCall& call, PlayerArg player, FilterArg filter, int32_t count, uint32_t reason,
                         bool use_hand, ExclusionArg excluded, RestArgs extra) {
  DuelField& field = call.field();
  // The answer is held in a variable because forced_selection has to be cleared after the check
  // and before the return. Cards a script has set with SetSelectedCard therefore apply to one
  // check and do not leak into the next.
  const bool enough = field.CheckReleaseGroup(player, count, MakeCardFilter(filter, excluded, extra), use_hand, reason);
  field.flow.forced_selection.clear();
  return enough;
}

bool CheckReleaseGroup(ScriptCall& call, PlayerArg player, FilterArg filter, int32_t count, ExclusionArg excluded,
                       RestArgs extra) {
  // The short form fixes the reason to a cost and leaves the hand out. It shares the clearing of
  // forced_selection.
  return CheckReleaseGroupEx(call, player, filter, count, WHY_COST, /*use_hand=*/false, excluded, extra);
}

void SelectReleaseGroupEx(ActingCall& call, PlayerArg player, FilterArg filter, uint8_t min, uint8_t max,
                          uint32_t reason, bool use_hand, ExclusionArg excluded, RestArgs extra) {
  DuelField& field = call.field();
  // ResetReleaseCandidates supplies the outputs, so the search fills the field's own candidate
  // lists. That has to happen before the selection is queued, as the queue call names no cards.
  field.GetReleaseGroup(player, field.ResetReleaseCandidates(), MakeCardFilter(filter, excluded, extra), use_hand,
                        reason);
  field.QueueSelectRelease(player, /*cancelable=*/false, min, max);
  call.Yield<ChosenCardsContinuation>();
}

void SelectReleaseGroup(ActingCall& call, PlayerArg player, FilterArg filter, uint8_t min, uint8_t max,
                        ExclusionArg excluded, RestArgs extra) {
  SelectReleaseGroupEx(call, player, filter, min, max, WHY_COST, /*use_hand=*/false, excluded, extra);
}

// Inside a summon procedure, its own limits hold.
uint32_t SummonZones(const DuelField& field) {
  // Zero means that no procedure has set a limit, and then the main monster zones apply.
  return field.procedure_zone ? field.procedure_zone : ZMASK_MAIN_MONSTER;
}
uint32_t TributeZones(const DuelField& field) {
  return field.procedure_release_filter ? field.procedure_release_filter : kAnyTributeZone;
}

CardSet GetTributeGroup(ScriptCall& call, DuelCard* card) {
  CardSet cards;
  // The first two categories are merged into one set. The third output is null, so those cards are
  // left out of the answer.
  call.field().GetTributeGroup(card, {&cards, &cards, nullptr}, nullptr, /*to_opponent=*/false, kAnyTributeZone,
                               kOrdinaryTributes);
  return cards;
}

int32_t GetTributeCount(ScriptCall& call, DuelCard* card, NilAble<DuelGroup*> group, Counted<bool> to_opponent) {
  // Counts without collecting. The optional group is handed to the field, which GetTributeGroup
  // above does not do.
  return call.field().GetTributeGroup(card, {}, group, to_opponent, kAnyTributeZone, kOrdinaryTributes);
}

bool CheckTribute(ScriptCall& call, DuelCard* card, int32_t min, NilAble<int32_t> max, NilAble<DuelGroup*> group,
                  NilAble<PlayerArg> given_player, NilAble<uint32_t> zone) {
  DuelField& field = call.field();
  // Without a player from the script, the monster goes to whoever controls the card now.
  const uint8_t to_player = given_player.Or(card->current.controller);
  // IsPlayer guards against a card whose controller is no player. Leaving out max asks for an
  // exact number: a min of 2 alone is checked as 2 to 2. A zone from the script takes the place of
  // the procedure's limit.
  return IsPlayer(to_player) && field.CheckTribute(card, min, max.Or(min), group, to_player,
                                                   zone.Or(SummonZones(field)), TributeZones(field), kOrdinaryTributes);
}

void SelectTribute(ActingCall& call, PlayerArg player, DuelCard* card, uint8_t min, uint8_t max,
                   NilAble<DuelGroup*> group, Counted<PlayerArg> given_player) {
  DuelField& field = call.field();
  // The default here is the choosing player, whereas CheckTribute falls back on the card's
  // controller.
  const uint8_t to_player = given_player.Or(player);
  // The comparison tells the field whether the monster goes to the other side: player 0 with a
  // given player of 1 makes it true. As with releases, the candidates are refilled before the
  // selection is queued.
  field.GetTributeGroup(card, field.ResetReleaseCandidates(), group, to_player != player, TributeZones(field),
                        kOrdinaryTributes);
  field.QueueSummonTribute(nullptr, player, /*cancelable=*/false, min, max, to_player, SummonZones(field));
  call.Yield<ChosenCardsContinuation>();
}

// SetSelectedCard and GrabSelectedCard share forced_selection. Grabbing hands the cards over and
// leaves the list empty, which is why it is marked as changing the duel although it looks like a
// read.
constexpr LibraryFunction kFunctions[] = {
    {"GetMatchingGroup", Bind<GetMatches<false>>},
    {"GetMatchingGroupCount", Bind<CountMatches<false>>},
    {"GetTargetCount", Bind<CountMatches<true>>},
    {"GetFirstMatchingCard", Bind<GetFirstMatchingCard>},
    {"IsExistingMatchingCard", Bind<HasMatches<false>>},
    {"IsExistingTarget", Bind<HasMatches<true>>},
    {"SelectMatchingCard", Bind<SelectMatchingCard>, kChangesDuel},

    {"GetReleaseGroup", Bind<GetReleaseGroup>},
    {"GetReleaseGroupCount", Bind<GetReleaseGroupCount>},
    {"CheckReleaseGroup", Bind<CheckReleaseGroup>},
    {"CheckReleaseGroupEx", Bind<CheckReleaseGroupEx>},
    {"SelectReleaseGroup", Bind<SelectReleaseGroup>, kChangesDuel},
    {"SelectReleaseGroupEx", Bind<SelectReleaseGroupEx>, kChangesDuel},

    {"GetTributeGroup", Bind<GetTributeGroup>},
    {"GetTributeCount", Bind<GetTributeCount>},
    {"CheckTribute", Bind<CheckTribute>},
    {"SelectTribute", Bind<SelectTribute>, kChangesDuel},

    {"SetSelectedCard",
     [](ScriptCall& call, CardsArg cards) { call.field().flow.forced_selection = Snapshot(cards.ToSet()); },
     kChangesDuel},
    {"GrabSelectedCard",
     [](ScriptCall& call) { return ToCardSet(std::exchange(call.field().flow.forced_selection, {})); }, kChangesDuel},
};

}  // namespace

LibraryTable DuelMatchingFunctions() { return kFunctions; }

}  // namespace vantor
