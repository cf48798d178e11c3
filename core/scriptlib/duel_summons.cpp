// The `Duel` functions that summon and set cards, count summons, and negate them.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/objects/summon_rules.h"
#include "core/operations/summon_support.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// Calls queue(deferred). A summon that is asked for during a chain waits for its end, in place of any that waits
// already.
template <typename Queue>
void RequestSummon(ScriptCall& call, DuelCard* card, Queue queue) {
  DuelField& field = call.field();
  // During a scripted damage calculation the request is dropped without a yield: nothing is queued
  // and the script simply runs on.
  if (field.flow.scripted_damage_calc != ScriptedDamageCalc::kNone) return;
  const bool deferred = !field.flow.chain.empty();
  // The waiting summon is about to be replaced, so the materials kept for it are released. This
  // has to come before queue, which may store new materials in the same place.
  if (deferred && field.flow.deferred_summon_card) DropMaterialArgs(call.duel, field.flow.procedure_summon_args);
  field.flow.summon_cancelable = false;
  queue(deferred);
  if (deferred) field.DeferQueuedSummon(card);
  // The summon has only been queued so far. Yielding hands control back to the duel, so a script
  // cannot count on its outcome in the lines before the yield.
  call.Yield();
}

// One body serves both Summon and MSet. kQueue is a pointer to the DuelField member that does the
// queueing, chosen in the table at the end, so both members must take the same arguments in the
// same order.
template <auto kQueue>
void SummonOrSet(ActingCall& call, PlayerArg player, DuelCard* card, bool ignore_count, OrNil<DuelEffect*> procedure,
                 Counted<uint8_t> min_tributes, Counted<uint32_t, ZMASK_MAIN_MONSTER> zone) {
  // The lambda captures by reference, which holds because RequestSummon calls it before it
  // returns. Queue functions passed there must not be stored for later.
  RequestSummon(call, card, [&](bool deferred) {
    (call.field().*kQueue)(player, card, procedure, ignore_count, min_tributes, zone, deferred);
  });
}

void SpecialSummonRule(ActingCall& call, PlayerArg player, DuelCard* card, Counted<uint32_t> summon_type) {
  RequestSummon(call, card,
                [&](bool deferred) { call.field().QueueProcedureSummon(player, card, summon_type, deferred); });
}

// The materials that the script names are copied, and stay with the request until its summon has run.
void RequestProcedureSummon(ScriptCall& call, uint8_t player, DuelCard* card, uint32_t summon_type,
                            ProcedureMaterialArgs args) {
  RequestSummon(call, card, [&](bool deferred) {
    // Each caller fills at most one of these three groups, and the null ones are skipped. The loop
    // goes through the addresses of the fields so that args itself points to the held copies
    // before it is stored. As this runs inside the request, no copies are made when the request is
    // refused.
    for (DuelGroup** group : {&args.synchro_group, &args.xyz_group, &args.link_group}) {
      if (*group) *group = call.duel.CreateHeldGroup((*group)->cards);
    }
    // The arguments stored before are released before they are overwritten, since the assignment
    // below would lose the pointers to their held groups.
    DropMaterialArgs(call.duel, call.field().flow.procedure_summon_args);
    call.field().flow.procedure_summon_args = args;
    call.field().QueueProcedureSummon(player, card, summon_type, deferred);
  });
}

// This function and the two after it differ only in the summon type and in the fields they fill.
// Fields that an initializer does not name keep their defaults, so a Synchro request carries no
// Xyz or Link materials.
void SynchroSummon(ActingCall& call, PlayerArg player, DuelCard* card, OrNil<DuelCard*> tuner,
                   NilAble<DuelGroup*> materials, Counted<int32_t> min, Counted<int32_t> max) {
  RequestProcedureSummon(call, player, card, SUMT_SYNCHRO,
                         {.synchro_card = tuner, .synchro_group = materials, .synchro_min = min, .synchro_max = max});
}

void XyzSummon(ActingCall& call, PlayerArg player, DuelCard* card, OrNil<DuelGroup*> materials, Counted<int32_t> min,
               Counted<int32_t> max) {
  RequestProcedureSummon(call, player, card, SUMT_XYZ, {.xyz_group = materials, .xyz_min = min, .xyz_max = max});
}

void LinkSummon(ActingCall& call, PlayerArg player, DuelCard* card, OrNil<DuelGroup*> materials,
                NilAble<DuelCard*> required, Counted<int32_t> min, Counted<int32_t> max) {
  RequestProcedureSummon(call, player, card, SUMT_LINK,
                         {.link_group = materials, .link_card = required, .link_min = min, .link_max = max});
}

void SSet(ActingCall& call, PlayerArg player, CardsArg targets, Counted<uint32_t, PLAYER_NONE> to_player,
          Counted<bool, true> confirm) {
  DuelField& field = call.field();
  // Without a to_player the default is PLAYER_NONE, which is no player, so the cards are set on
  // the side of the acting player.
  field.QueueGroupSet(player, IsPlayer(to_player) ? to_player.value : uint32_t{player}, targets.ToSet(), confirm,
                      field.reason_effect);
  call.Yield<ReplyIntContinuation>();
}

// Summons the whole set in one request and resumes the script with a single number.
// SpecialSummonStep below takes the same settings for one card and resumes with a yes or no, so
// that a script can treat each card differently.
void SpecialSummon(ActingCall& call, CardsArg targets, uint32_t summon_type, PlayerArg player, PlayerArg to_player,
                   bool ignore_condition, bool ignore_revive_limit, uint8_t positions,
                   Counted<uint32_t, ZMASK_ANY_SLOT> zone) {
  call.field().QueueSpecialSummon(targets.ToSet(), summon_type, player, to_player, ignore_condition,
                                  ignore_revive_limit, positions, zone);
  call.Yield<ReplyIntContinuation>();
}

void SpecialSummonStep(ActingCall& call, DuelCard* card, uint32_t summon_type, PlayerArg player, PlayerArg to_player,
                       bool ignore_condition, bool ignore_revive_limit, uint8_t positions,
                       Counted<uint32_t, ZMASK_ANY_SLOT> zone) {
  call.field().QueueSpecialSummonStep(card, summon_type, player, to_player, ignore_condition, ignore_revive_limit,
                                      positions, zone);
  call.Yield<ReplyBoolContinuation>();
}

// Closes a run of SpecialSummonStep calls. The effect and player responsible are read from the
// field at this moment, not from the steps, and the script resumes with a number.
void SpecialSummonComplete(ActingCall& call) {
  DuelField& field = call.field();
  field.QueueSpecialSummonComplete(field.reason_effect, field.reason_player);
  call.Yield<ReplyIntContinuation>();
}

// The token is nowhere until an operation places it.
void CreateToken(ActingCall& call, uint32_t player, uint32_t code) {
  // A number that names no player gives false, and the test comes first so that no token is
  // created for it.
  if (!IsPlayer(player)) return call.Push(false);
  DuelCard* token = call.duel.CreateToken(code);
  token->owner = token->current.controller = player;
  call.Push(token);
}

// An additional summon counts here on the same test as in the summon itself: one whose value is silenced or fails
// grants nothing. Its value is asked for the card in that test.
DuelEffect* ExtraSummonOf(DuelCard* card) { return card ? kNormalSummonRules.GrantingExtra(card) : nullptr; }

void IncreaseSummonedCount(ScriptCall& call, Counted<DuelCard*> card) {
  DuelField& field = call.field();
  // A card with an additional summon granted to it leaves the ordinary count alone. Without a card
  // there is no such grant, so the count goes up. The player test guards the index, since the
  // reason player need not be a real player.
  if (!ExtraSummonOf(card) && IsPlayer(field.reason_player)) ++field.summon_count[field.reason_player];
}

bool CheckSummonedCount(ScriptCall& call, Counted<DuelCard*> card) {
  DuelField& field = call.field();
  const uint8_t player = field.reason_player;
  // Mirrors IncreaseSummonedCount, so the two must change together. With one summon made and a
  // limit of 1 the answer is no, unless the card has an additional summon; with a limit of 2 it is
  // yes.
  return ExtraSummonOf(card) || (IsPlayer(player) && field.summon_count[player] < field.GetSummonCountLimit(player));
}

// Ties the event that is open while a summon can be negated to the event raised once it has been,
// and to the type of summon concerned.
struct NegatableSummon {
  uint32_t window_event;
  uint32_t negated_event;
  uint32_t summon_type;
};
// NegateSummon takes the first row whose window event is found, so the order decides if more than
// one is present.
constexpr NegatableSummon kNegatableSummons[] = {{EVC_SUMMONING, EVC_SUMMON_NEGATED, SUMT_NORMAL},
                                                 {EVC_FLIP_SUMMONING, EVC_FLIP_SUMMON_NEGATED, SUMT_FLIP},
                                                 {EVC_SPSUMMONING, EVC_SPSUMMON_NEGATED, SUMT_SPECIAL}};

void MarkSummonNegated(DuelCard* card, uint32_t summon_type) {
  // Flip and dual summons concern a card that is already in its zone, so they have status bits of
  // their own. The other kinds also lose the mark of having been summoned properly.
  if (summon_type == SUMT_FLIP || summon_type == SUMT_DUAL) {
    card->SetStatus(CSTAT_SUMMONING_IN_PLACE, false);
    card->SetStatus(CSTAT_IN_PLACE_SUMMON_NEGATED, true);
  } else {
    card->SetStatus(CSTAT_SUMMONING | CSTAT_SUMMONED_PROPERLY, false);
    card->SetStatus(CSTAT_SUMMON_NEGATED, true);
  }
}

void NegateSummon(ScriptCall& call, CardsArg targets) {
  DuelField& field = call.field();
  const auto* summon =
      std::ranges::find_if(kNegatableSummons, [&](const auto& kind) { return field.FindEvent(kind.window_event); });
  if (summon == std::end(kNegatableSummons)) return;
  // A dual summon shares the window of the normal summon and is told apart only by this flag. The
  // card is then tested and marked as SUMT_DUAL, while the event raised is still
  // EVC_SUMMON_NEGATED.
  const bool is_dual = summon->summon_type == SUMT_NORMAL && field.flow.dual_summoning;
  const uint32_t summon_type = is_dual ? SUMT_DUAL : summon->summon_type;
  const CardSet cards = targets.ToSet();
  // Only a special summon can involve several cards. For the other types, an empty set or two
  // cards end the call with nothing changed.
  if (summon_type != SUMT_SPECIAL && cards.size() != 1) return;

  CardSet negated;
  for (DuelCard* card : cards) {
    // Cards are judged one by one, so some of a group can be negated while the rest go on.
    if (!card->IsSummonNegatable(summon_type, field.reason_effect)) continue;
    MarkSummonNegated(card, summon_type);
    negated.insert(card);
  }
  // If no card could be negated, neither the flag nor the event appears. The return also guards
  // the code below, which reads the last card of the set.
  if (negated.empty()) return;
  field.flow.summon_negated = true;
  // The event carries one summoning player for the whole group, taken from the last card in the
  // set's order.
  field.RaiseGroupEvent(negated, summon->negated_event, field.reason_effect, WHY_EFFECT, field.reason_player,
                        (*negated.rbegin())->summon_player);
  field.ProcessRaisedEvents();
}

// CheckSummonedCount and IsSummonCancelable are the two entries that only read. The latter reports
// the flag that RequestSummon clears for each request it accepts.
constexpr LibraryFunction kFunctions[] = {
    {"Summon", Bind<SummonOrSet<&DuelField::QueueNormalSummon>>, kChangesDuel},
    {"MSet", Bind<SummonOrSet<&DuelField::QueueMonsterSet>>, kChangesDuel},
    {"SpecialSummonRule", Bind<SpecialSummonRule>, kChangesDuel},
    {"SynchroSummon", Bind<SynchroSummon>, kChangesDuel},
    {"XyzSummon", Bind<XyzSummon>, kChangesDuel},
    {"LinkSummon", Bind<LinkSummon>, kChangesDuel},
    {"SSet", Bind<SSet>, kChangesDuel},
    {"SpecialSummon", Bind<SpecialSummon>, kChangesDuel},
    {"SpecialSummonStep", Bind<SpecialSummonStep>, kChangesDuel},
    {"SpecialSummonComplete", Bind<SpecialSummonComplete>, kChangesDuel},
    {"CreateToken", Bind<CreateToken>, kChangesDuel},
    {"IncreaseSummonedCount", Bind<IncreaseSummonedCount>, kChangesDuel},
    {"CheckSummonedCount", Bind<CheckSummonedCount>},
    {"IsSummonCancelable", Bind<FlowValue<&FlowState::summon_cancelable>>},
    {"NegateSummon", Bind<NegateSummon>, kChangesDuel},
};

}  // namespace

LibraryTable DuelSummonFunctions() { return kFunctions; }

}  // namespace vantor
