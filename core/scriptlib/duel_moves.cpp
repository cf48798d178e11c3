// The `Duel` functions that move, turn, equip and take over cards. Each queues an operation and waits for it.
#include <algorithm>

#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// The player on whose behalf an operation runs: the reason player, unless the script names another.
using ByPlayer = Counted<uint8_t>;
// Whose hand or deck a card goes to: its owner's, unless the script names a player.
using ToPlayer = OrNil<uint32_t, PLAYER_NONE>;

// The script may leave the player out, in which case the field's reason player is used.
// PLAYER_KEEP is no real player but passes through unchanged; any other value that names no player
// becomes PLAYER_NONE, so a queued operation gets a real player, PLAYER_KEEP or PLAYER_NONE.
uint8_t Resolve(const DuelField& field, ByPlayer by_player) {
  const uint8_t player = by_player.Or(field.reason_player);
  return IsPlayer(player) || player == PLAYER_KEEP ? player : PLAYER_NONE;
}

void Destroy(ActingCall& call, CardsArg targets, uint32_t reason, Counted<uint32_t, ZONE_GRAVE> location,
             ByPlayer by_player) {
  DuelField& field = call.field();
  // Serves a call that passes a single card instead of a group. It has to be a named local,
  // because `cards` is a non-const reference and could not bind to the temporary that ToSet()
  // returns.
  CardSet copy = targets.ToSet();
  // The cards that are being destroyed already drop out of the script's own group.
  CardSet& cards = targets.group ? targets.group->cards : copy;
  field.QueueDestroy(cards, field.reason_effect, reason, Resolve(field, by_player), PLAYER_NONE, location);
  // Queueing does not carry out the destruction. The script's answer comes from the continuation,
  // once the operation has run and left its result in the reply.
  call.Yield<ReplyIntContinuation>();
}

// Works on a copy of the targets, so unlike Destroy it leaves the script's own group as it was.
void Release(ActingCall& call, CardsArg targets, uint32_t reason, ByPlayer by_player) {
  DuelField& field = call.field();
  field.QueueRelease(targets.ToSet(), field.reason_effect, reason, Resolve(field, by_player));
  call.Yield<ReplyIntContinuation>();
}

// Where Send puts the cards. The order of the fields matters, because most callers fill them by
// position: {ZONE_HAND, player} sets the location and the player and leaves the sequence at 0 and
// the position at FACE_UP.
struct Destination {
  uint32_t location = 0;
  uint32_t player = PLAYER_NONE;
  uint32_t sequence = 0;
  uint32_t position = FACE_UP;
  bool send_activating = false;
};

// The common path of Remove, SendtoGrave, SendtoHand, SendtoDeck and SendtoExtraP, which differ
// only in the Destination they build and in whether the script may name the player who acts.
void Send(ScriptCall& call, CardsArg targets, uint32_t reason, ByPlayer by_player, Destination to) {
  DuelField& field = call.field();
  // A destination player that is no real player is turned into PLAYER_NONE here, which stands for
  // the owner, so callers can pass on what the script gave unchecked.
  field.QueueSendTo(targets.ToSet(), field.reason_effect, reason, Resolve(field, by_player),
                    IsPlayer(to.player) ? to.player : PLAYER_NONE, to.location, to.sequence, to.position,
                    to.send_activating);
  call.Yield<ReplyIntContinuation>();
}

// The named fields leave `player` at PLAYER_NONE, so a removed card goes to its owner's side
// whoever removes it.
void Remove(ActingCall& call, CardsArg targets, uint32_t position, uint32_t reason, ByPlayer by_player) {
  Send(call, targets, reason, by_player, {.location = ZONE_REMOVED, .position = position});
}

void SendtoGrave(ActingCall& call, CardsArg targets, uint32_t reason, ByPlayer by_player) {
  Send(call, targets, reason, by_player, {ZONE_GRAVE});
}

void SendtoHand(ActingCall& call, CardsArg targets, ToPlayer player, uint32_t reason, ByPlayer by_player) {
  Send(call, targets, reason, by_player, {ZONE_HAND, player});
}

void SendtoDeck(ActingCall& call, CardsArg targets, ToPlayer player, uint32_t sequence, uint32_t reason,
                ByPlayer by_player, Counted<bool> send_activating) {
  // FACE_UP only repeats the default. It is spelled out because `send_activating` comes after it
  // and the fields are filled by position.
  Send(call, targets, reason, by_player, {ZONE_DECK, player, sequence, FACE_UP, send_activating});
}

void SendtoExtraP(ActingCall& call, CardsArg targets, ToPlayer player, uint32_t reason) {
  // The script cannot name the acting player here: the empty argument makes Resolve fall back to
  // the reason player.
  Send(call, targets, reason, {}, {ZONE_EXTRA, player});
}

void ChangePosition(ActingCall& call, CardsArg targets, uint8_t position, Counted<uint8_t> from_face_down_attack,
                    Counted<uint8_t> from_face_up_defense, Counted<uint8_t> from_face_down_defense,
                    Counted<bool> no_flip_effect) {
  DuelField& field = call.field();
  // The first position is also the default for the other three starting positions. With position P
  // and only `from_face_up_defense` given as D, the changes are {P, P, D, P}: a card in face-up
  // defense goes to D and the others to P.
  const PositionChanges changes{position, from_face_down_attack.Or(position), from_face_up_defense.Or(position),
                                from_face_down_defense.Or(position)};
  field.QueueChangePosition(targets.ToSet(), field.reason_effect, field.reason_player, changes,
                            no_flip_effect ? FACE_NO_FLIP_EFFECT : 0, /*enable=*/true);
  call.Yield<ReplyIntContinuation>();
}

// A move that is dropped before it starts leaves no result of its own, so the answer is false until it does.
void PrepareMove(DuelField& field, DuelCard* card) {
  // The effects go out of force before the adjustment, so that the adjustment already counts
  // without them. The other order would leave the field as it was with the card's effects applied.
  card->SetEffectsInForce(false);
  field.AdjustInstantly();
  field.reply.SetInt(0);
}

void MoveToField(ActingCall& call, DuelCard* card, PlayerArg moving_player, PlayerArg to_player, uint32_t destination,
                 uint32_t positions, bool enable, Counted<uint32_t, ZMASK_ANY_SLOT> zone) {
  // The field spell zone and the pendulum zones lie within ZONE_SPELL. The script's destination is
  // folded into that location below, so these two flags keep what it really asked for.
  const bool to_field_zone = destination == ZONE_FIELD_SPELL;
  const bool to_pendulum_zone = destination == ZONE_PENDULUM;
  const uint32_t location = to_field_zone || to_pendulum_zone ? ZONE_SPELL : destination;
  // Destinations other than the monster and spell zones are refused before PrepareMove, so a
  // refused card keeps its effects in force.
  if (location != ZONE_MONSTER && location != ZONE_SPELL) return call.Push(false);
  PrepareMove(call.field(), card);
  // A field spell has a single slot to go to, so the mask holds just the SEQ_FIELD_SPELL bit and
  // the script's own `zone` is ignored. In the other cases `zone` narrows the choice of slots.
  call.field().QueueMoveToField(card, moving_player, to_player, location, positions, enable, MoveMode::kOrdinary,
                                to_pendulum_zone, to_field_zone ? 1u << SEQ_FIELD_SPELL : zone.value);
  call.Yield<ReplyBoolContinuation>();
}

void ReturnToField(ActingCall& call, DuelCard* card, Counted<uint32_t> position,
                   Counted<uint32_t, ZMASK_ANY_SLOT> zone) {
  // Only a card that left for a temporary reason can come back this way. Any other card ends the
  // call without pushing a result, whereas a temporary card that was not on the field before
  // answers false.
  if (!(card->current.reason & WHY_TEMPORARY)) return;
  const CardSnapshot& before = card->previous;
  if (!(before.location & ZONE_ONFIELD)) return call.Push(false);
  DuelField& field = call.field();
  PrepareMove(field, card);
  // Comes after PrepareMove, when the card's own effects are already out of force, and before the
  // move that needs a free zone is queued.
  field.UpdateDisabledZones();
  // The previous controller is both the one who moves the card and the one who receives it. The
  // card returns to its previous location, and to its previous position unless the script gives
  // another.
  field.QueueMoveToField(card, before.controller, before.controller, before.location, position.Or(before.position),
                         /*enable=*/true, MoveMode::kReturn, before.IsLocation(ZONE_PENDULUM), zone);
  call.Yield<ReplyBoolContinuation>();
}

void Equip(ActingCall& call, PlayerArg player, DuelCard* equip, DuelCard* target, Counted<bool, true> face_up,
           Counted<bool> is_step) {
  // An equip made with `is_step` is to be followed by EquipComplete, which announces such equips
  // together.
  call.field().QueueEquip(player, equip, target, face_up, is_step);
  call.Yield<ReplyBoolContinuation>();
}

// Announces the equips that were made as steps, once for each monster.
void EquipComplete(ActingCall& call) {
  DuelField& field = call.field();
  // Copied, so that changes to the flow state during the adjustment below do not alter which
  // equips are announced.
  const CardSet equips = field.flow.equip_step_cards;
  CardSet monsters;
  for (DuelCard* equip : equips) {
    if (equip->IsPosition(FACE_UP)) equip->SetEffectsInForce(true);
    // The set drops duplicates: with two equips on monster A and one on monster B, A and B get one
    // single event each, and one group event covers the three equips. An equip that has lost its
    // target adds no monster but stays in the group event.
    if (equip->equip_target) monsters.insert(equip->equip_target);
  }
  // Runs once for all equips, after their effects have come into force and before any event is
  // raised.
  field.AdjustInstantly();
  for (DuelCard* monster : monsters) {
    field.RaiseSingleEvent(monster, &equips, EVC_EQUIPPED, field.reason_effect, 0, field.reason_player, PLAYER_NONE, 0);
  }
  field.RaiseGroupEvent(equips, EVC_EQUIPPED, field.reason_effect, 0, field.reason_player);
  for (const uint8_t player : {0, 1}) field.AddHintTiming(player, HTIME_EQUIP);
  field.ProcessEvents();
  call.Yield();
}

void GetControl(ActingCall& call, CardsArg targets, PlayerArg player, Counted<uint16_t> reset_phase,
                Counted<uint8_t> reset_count, Counted<uint32_t, ZMASK_ANY_SLOT> zone) {
  DuelField& field = call.field();
  // STEP_MASK strips whatever else the script put into `reset_phase`, leaving only the phase bits.
  field.QueueGetControl(targets.ToSet(), field.reason_effect, field.reason_player, player, reset_phase & STEP_MASK,
                        reset_count, zone);
  call.Yield<ReplyIntContinuation>();
}

void SwapControl(ActingCall& call, CardsArg first, AnyArg other, Counted<uint16_t> reset_phase,
                 Counted<uint8_t> reset_count) {
  // Both sides must be of the same kind: a card is swapped with a card, a group with a group. The
  // second argument is therefore taken as AnyArg and converted only after this check.
  if (!call.IsArgType(first.card ? SPARAM_CARD : SPARAM_GROUP, other.position)) {
    call.Raise("Parameter %d should be \"Card\" or \"Group\".", 1);
  }
  DuelField& field = call.field();
  field.QueueSwapControl(field.reason_effect, field.reason_player, first.ToSet(),
                         call.Arg<CardsArg>(other.position).ToSet(), reset_phase & STEP_MASK, reset_count);
  call.Yield<ReplyBoolContinuation>();
}

void Draw(ActingCall& call, PlayerArg player, int32_t count, uint32_t reason) {
  DuelField& field = call.field();
  // A negative count is raised to 0, so -2 queues a draw of no cards instead of failing.
  field.QueueDraw(field.reason_effect, reason, field.reason_player, player, std::max(count, 0));
  call.Yield<ReplyIntContinuation>();
}

void DiscardDeck(ActingCall& call, PlayerArg player, uint8_t count, uint32_t reason) {
  call.field().QueueDiscardDeck(player, count, reason);
  call.Yield<ReplyIntContinuation>();
}

void DiscardHand(ActingCall& call, uint8_t player, FilterArg filter, uint8_t min, uint8_t max, uint32_t reason,
                 Counted<ExclusionArg> excluded, RestArgs extra) {
  DuelField& field = call.field();
  // QueueDiscardHand takes no card list, so the cards that pass the filter have to lie in the flow
  // state before it is called.
  field.flow.select_cards =
      Snapshot(CollectMatchingCards(field, MakeCardFilter(filter, excluded, extra), player, ZONE_HAND, 0));
  // Without a matching card nothing is queued and the script gets 0 at once, whatever `min` says.
  if (field.flow.select_cards.empty()) return call.Push(0);
  field.QueueDiscardHand(player, min, max, reason);
  call.Yield<ReplyIntContinuation>();
}

// GetOperatedGroup lacks kChangesDuel because it only reads the cards of the last operation from
// the flow state.
constexpr LibraryFunction kFunctions[] = {
    {"Destroy", Bind<Destroy>, kChangesDuel},
    {"Release", Bind<Release>, kChangesDuel},
    {"Remove", Bind<Remove>, kChangesDuel},
    {"SendtoGrave", Bind<SendtoGrave>, kChangesDuel},
    {"SendtoHand", Bind<SendtoHand>, kChangesDuel},
    {"SendtoDeck", Bind<SendtoDeck>, kChangesDuel},
    {"SendtoExtraP", Bind<SendtoExtraP>, kChangesDuel},
    {"GetOperatedGroup", Bind<FlowValue<&FlowState::operated_cards>>},
    {"ChangePosition", Bind<ChangePosition>, kChangesDuel},
    {"MoveToField", Bind<MoveToField>, kChangesDuel},
    {"ReturnToField", Bind<ReturnToField>, kChangesDuel},
    {"Equip", Bind<Equip>, kChangesDuel},
    {"EquipComplete", Bind<EquipComplete>, kChangesDuel},
    {"GetControl", Bind<GetControl>, kChangesDuel},
    {"SwapControl", Bind<SwapControl>, kChangesDuel},
    {"Draw", Bind<Draw>, kChangesDuel},
    {"DiscardDeck", Bind<DiscardDeck>, kChangesDuel},
    {"DiscardHand", Bind<DiscardHand>, kChangesDuel},
};

}  // namespace

LibraryTable DuelMoveFunctions() { return kFunctions; }

}  // namespace vantor
