// The `Duel` functions about the materials of summons, about overlay materials, and about counters.
#include "core/constants/effect_codes.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

CardSet GetMustMaterial(ScriptCall& call, PlayerArg player, uint32_t code) {
  CardSet cards;
  call.field().GetMustMaterial(player, code, cards);
  return cards;
}

bool CheckMustMaterial(ScriptCall& call, PlayerArg player, ExclusionArg materials, uint32_t code) {
  // The field checks a group, so a single card is wrapped in a new one. If the script names
  // neither card nor group, the group is null.
  DuelGroup* group = materials.card ? call.duel.CreateGroupOfCard(materials.card) : materials.group;
  return call.field().CheckMustMaterial(group, player, code);
}

void GetChainMaterial(ScriptCall& call, PlayerArg player) {
  const EffectList sources = call.field().FilterPlayerEffects(player, EFC_CHAIN_MATERIAL_SOURCE);
  // Just the first source is returned, even if several effects apply. Without one the script gets
  // no result.
  if (!sources.empty()) call.Push(sources.front());
}

// Every candidate, and then only those in the given locations.
std::pair<CardSet, CardSet> GetFusionMaterial(ScriptCall& call, PlayerArg player,
                                              Counted<uint32_t, ZONE_HAND | ZONE_MONSTER> locations) {
  std::pair<CardSet, CardSet> sets;
  // One call fills both sets. The locations, by default the hand and the monster zones, narrow the
  // second.
  call.field().GetFusionMaterial(player, sets.first, sets.second, locations);
  return sets;
}

// Runs when the script resumes, with the arguments of SelectFusionMaterial. Its parameters mirror
// the first four of those, so moving one there means moving it here.
CardSet FusionContinuation(ScriptCall& call, AnyArg /*player*/, AnyArg /*card*/, AnyArg /*candidates*/,
                           NilAble<DuelCard*> required) {
  // Works on a copy: the required card is added to what the script receives, while the field's own
  // set stays as the selection left it.
  CardSet cards = call.field().flow.fusion_materials;
  if (required.given) cards.insert(required);
  return cards;
}

void SelectFusionMaterial(ActingCall& call, PlayerArg player, DuelCard* card, DuelGroup* candidates,
                          NilAble<DuelCard*> required, Counted<uint32_t, PLAYER_NONE> check_flags,
                          Counted<bool> not_material) {
  // The card starts the selection itself, and its outcome is read from flow.fusion_materials by
  // the continuation.
  card->SelectFusionMaterial(player, candidates, required, check_flags, not_material);
  call.Yield<FusionContinuation>();
}

// One body for two script functions: the flag is handed to the field to tell it whether materials
// of any level count.
template <bool kAnyLevel>
CardSet GetRitualMaterial(ScriptCall& call, PlayerArg player) {
  CardSet cards;
  call.field().GetRitualMaterial(player, call.field().reason_effect, cards, kAnyLevel);
  return cards;
}

void ReleaseRitualMaterial(ActingCall& call, DuelGroup* materials) {
  call.field().ReleaseRitualMaterial(materials->cards);
  call.Yield();
}

CardSet GetSynchroMaterial(ScriptCall& call, PlayerArg player, Counted<bool> face_down_too) {
  CardSet cards;
  call.field().GetSynchroMaterial(player, cards);
  if (!face_down_too) {
    // Removes face-down cards in the monster zone. Cards elsewhere, such as in the hand, stay
    // whatever their position.
    std::erase_if(cards,
                  [](const DuelCard* card) { return card->IsLocation(ZONE_MONSTER) && !card->IsPosition(FACE_UP); });
  }
  return cards;
}

// The synchro checks hand the summoned card to their filters as an extra argument, which lies on top of the stack.
bool CheckSynchroMaterial(ScriptCall& call, DuelCard* card, FilterArg tuner_filter, FilterArg other_filter, int32_t min,
                          int32_t max, NilAble<DuelCard*> required, NilAble<DuelGroup*> group) {
  // The card has to be pushed before the check starts, because the filters run inside it. Both
  // filters are passed as stack positions, not as values.
  PushCardObject(call.state, card);
  return call.field().CheckSynchroMaterial(
      {card, tuner_filter.value.position, other_filter.value.position, min, max, required, group});
}

bool CheckTunerMaterial(ScriptCall& call, DuelCard* card, DuelCard* tuner, FilterArg tuner_filter,
                        FilterArg other_filter, int32_t min, int32_t max, NilAble<DuelGroup*> group) {
  PushCardObject(call.state, card);
  // The place of the required card stays null, since the tuner is passed as an argument of its
  // own.
  return call.field().CheckTunerMaterial(
      {card, tuner_filter.value.position, other_filter.value.position, min, max, nullptr, group}, tuner);
}

// The selection unit finds both filters and the summoned card on top of the stack, and takes them off when it ends.
void YieldToSynchroSelection(ScriptCall& call, DuelCard* card, FilterArg tuner_filter, FilterArg other_filter) {
  // The order is fixed: tuner filter, other filter, then the card on top.
  for (const FilterArg& filter : {tuner_filter, other_filter}) {
    // A filter left out still takes a slot, as nil. Otherwise the values beneath the card would
    // shift and the selection would read the wrong ones.
    filter.given ? lua_pushvalue(call.state, filter.value.position) : lua_pushnil(call.state);
  }
  PushCardObject(call.state, card);
  call.Yield();
}

void SelectSynchroMaterial(ActingCall& call, PlayerArg player, DuelCard* card, FilterArg tuner_filter,
                           FilterArg other_filter, uint16_t min, uint16_t max, NilAble<DuelCard*> required,
                           NilAble<DuelGroup*> group) {
  // A group takes precedence: when one is given, the required card is dropped and null is queued
  // in its place.
  call.field().QueueSelectSynchroMaterial(player, card, min, max, group.given ? nullptr : required.value, group);
  YieldToSynchroSelection(call, card, tuner_filter, other_filter);
}

void SelectTunerMaterial(ActingCall& call, PlayerArg player, DuelCard* card, DuelCard* tuner, FilterArg tuner_filter,
                         FilterArg other_filter, uint16_t min, uint16_t max, NilAble<DuelGroup*> group) {
  // Without a valid set of materials nothing is queued and the script runs on with no result, so
  // the player is not asked to make a choice that cannot be completed.
  if (!CheckTunerMaterial(call, card, tuner, tuner_filter, other_filter, min, max, group)) return;
  // The unit is queued first and its stack values are pushed afterwards, just before the script
  // pauses.
  call.field().QueueSelectTunerMaterial(player, card, tuner, min, max, group);
  YieldToSynchroSelection(call, card, tuner_filter, other_filter);
}

bool CheckXyzMaterial(ScriptCall& call, DuelCard* card, FilterArg filter, int32_t level, int32_t min, int32_t max,
                      OrNil<DuelGroup*> group) {
  // The filter is passed as a stack position, so this check must finish before the call returns.
  return call.field().CheckXyzMaterial(card, filter.value.position, level, min, max, group);
}

void SelectXyzMaterial(ActingCall& call, PlayerArg player, DuelCard* card, FilterArg filter, int32_t level,
                       uint16_t min, uint16_t max, NilAble<DuelGroup*> group) {
  DuelField& field = call.field();
  if (!field.CheckXyzMaterial(card, filter.value.position, level, min, max, group)) return;
  // Collecting comes before queueing, because the queued selection is given neither filter, level
  // nor group and has to work from the cards collected here.
  field.CollectXyzMaterials(card, filter.value.position, level, max, group);
  field.QueueSelectXyzMaterial(player, card, min, max);
  call.Yield();
}

void Overlay(ActingCall& call, DuelCard* card, CardsArg materials, Counted<bool, true> adjust) {
  // The materials are attached at once. What waits in the queue is the adjustment that follows,
  // which a script can turn off, for instance to attach several lots first. The script pauses in
  // both cases.
  card->AddOverlayCards(materials.ToSet());
  if (adjust) call.field().QueueAdjust();
  call.Yield();
}

CardSet GetOverlayGroup(ScriptCall& call, PlayerArg player, SideFlag own, SideFlag opponent) {
  CardSet cards;
  // The two flags choose the sides as seen from the player: 1 and 0 takes that player's side
  // alone.
  call.field().GetOverlayGroup(player, own, opponent, cards);
  return cards;
}

bool CheckRemoveOverlayCard(ScriptCall& call, PlayerArg player, SideFlag own, SideFlag opponent, uint16_t count,
                            uint32_t reason) {
  // The null stands where a particular card could be named, so the question is about the chosen
  // sides as a whole. RemoveOverlayCard queues its work in the same way.
  return call.field().CheckRemoveOverlayCard(player, nullptr, own, opponent, count, reason);
}

void RemoveOverlayCard(ActingCall& call, PlayerArg player, SideFlag own, SideFlag opponent, uint16_t min, uint16_t max,
                       uint32_t reason) {
  call.field().QueueRemoveOverlay(reason, nullptr, player, own, opponent, min, max);
  // The resumed script receives an integer, unlike RemoveCounter, which answers with yes or no.
  call.Yield<ReplyIntContinuation>();
}

// With more than the player it takes a counter type, a count and a card, of which only the card matters.
bool IsCanAddCounter(ScriptCall& call, uint32_t player) {
  constexpr int kCardPosition = 4;
  // The player is read as a plain number, so one that is no player gives false here.
  if (!IsPlayer(player)) return false;
  // With the player alone, the question is whether an EFC_NO_COUNTER_PLACING effect stops that
  // player in general.
  if (call.arg_count == 1) return call.field().IsPlayerCanAction(player, EFC_NO_COUNTER_PLACING);
  call.CheckArgCount(kCardPosition);
  // The card is the fourth argument, after player, counter type and count. The argument count is
  // checked first so that this read has something to find.
  return call.field().IsPlayerCanAddCounter(player, call.Arg<DuelCard*>(kCardPosition));
}

bool IsCanRemoveCounter(ScriptCall& call, PlayerArg player, SideFlag own, SideFlag opponent, uint16_t type,
                        uint16_t count, uint32_t reason) {
  // Asks about the chosen sides as a whole, with null in the card's place. The type and count must
  // match those later given to RemoveCounter for the answer to hold there.
  return call.field().IsPlayerCanRemoveCounter(player, nullptr, own, opponent, type, count, reason);
}

void RemoveCounter(ActingCall& call, PlayerArg player, SideFlag own, SideFlag opponent, uint16_t type, uint16_t count,
                   uint32_t reason) {
  call.field().QueueRemoveCounter(reason, nullptr, player, own, opponent, type, count);
  call.Yield<ReplyBoolContinuation>();
}

// SetFusionMaterial writes the same set that FusionContinuation reads. The group's cards are
// assigned over it, so earlier contents are replaced rather than added to. SetSynchroMaterial does
// likewise with a set of its own.
constexpr LibraryFunction kFunctions[] = {
    {"GetMustMaterial", Bind<GetMustMaterial>},
    {"CheckMustMaterial", Bind<CheckMustMaterial>},
    {"GetChainMaterial", Bind<GetChainMaterial>},

    {"GetFusionMaterial", Bind<GetFusionMaterial>},
    {"SelectFusionMaterial", Bind<SelectFusionMaterial>, kChangesDuel},
    {"SetFusionMaterial", [](ScriptCall& call, DuelGroup* group) { call.field().flow.fusion_materials = group->cards; },
     kChangesDuel},

    {"GetRitualMaterial", Bind<GetRitualMaterial<false>>},
    {"GetRitualMaterialEx", Bind<GetRitualMaterial<true>>},
    {"ReleaseRitualMaterial", Bind<ReleaseRitualMaterial>, kChangesDuel},

    {"GetSynchroMaterial", Bind<GetSynchroMaterial>},
    {"CheckSynchroMaterial", Bind<CheckSynchroMaterial>},
    {"CheckTunerMaterial", Bind<CheckTunerMaterial>},
    {"SelectSynchroMaterial", Bind<SelectSynchroMaterial>, kChangesDuel},
    {"SelectTunerMaterial", Bind<SelectTunerMaterial>, kChangesDuel},
    {"SetSynchroMaterial",
     [](ScriptCall& call, DuelGroup* group) { call.field().flow.custom_synchro_materials = group->cards; },
     kChangesDuel},

    {"CheckXyzMaterial", Bind<CheckXyzMaterial>},
    {"SelectXyzMaterial", Bind<SelectXyzMaterial>, kChangesDuel},
    {"Overlay", Bind<Overlay>, kChangesDuel},
    {"GetOverlayGroup", Bind<GetOverlayGroup>},
    {"GetOverlayCount", [](ScriptCall& call, PlayerArg player, SideFlag own,
                           SideFlag opponent) { return call.field().GetOverlayCount(player, own, opponent); }},
    {"CheckRemoveOverlayCard", Bind<CheckRemoveOverlayCard>},
    {"RemoveOverlayCard", Bind<RemoveOverlayCard>, kChangesDuel},

    {"IsCanAddCounter", Bind<IsCanAddCounter>},
    {"IsCanRemoveCounter", Bind<IsCanRemoveCounter>},
    {"RemoveCounter", Bind<RemoveCounter>, kChangesDuel},
    {"GetCounter", [](ScriptCall& call, PlayerArg player, SideFlag own, SideFlag opponent,
                      uint16_t type) { return call.field().GetFieldCounter(player, own, opponent, type); }},
};

}  // namespace

LibraryTable DuelMaterialFunctions() { return kFunctions; }

}  // namespace vantor
