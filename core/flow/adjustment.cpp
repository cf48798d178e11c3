// The adjustment that follows every change of the board: it checks for a winner and enforces the rules that hold at all
// times. Whenever one of them had to act, it starts again, until nothing changes.
#include <algorithm>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/flow/battle_unit.h"

namespace vantor {
namespace {

// Drives the adjustment as a numbered series of steps, each enforcing one kind of rule. A step
// queues the work it finds and sets readjust_requested if the board will change; kEnd returns to
// kBegin while that flag is set. Continuing moves on to the next number, so the jump over the gap
// after kLockControl and the detour through kNoteTurnedMonsters need an explicit ContinueAt. Lists
// that pass between steps live in the flow state or the unit, since the object that runs a step is
// built anew each time.
enum class AdjustStep : uint16_t {
  kBegin = 0,
  kCheckWin = 1,
  kRefresh = 2,
  kReturnTrapMonsters = 3,
  kFollowControl = 4,
  kLockControl = 5,
  kGrantEffects = 8,
  kRemoveViolators = 9,
  kDestroyUnfitEquips = 10,
  kFixPositions = 11,
  kHideHands = 12,
  kReverseDecks = 13,
  kCheckAttack = 14,
  kRaiseEvent = 15,
  kEnd = 16,
  kNoteTurnedMonsters = 17,  // between kFixPositions and kHideHands
};

// Two effects that take a monster from each other would never let the adjustment end.
constexpr uint32_t kMostControlChanges = 3;

// Rules that undo each other, such as a monster fixed in whichever position it is not in, would never let the
// adjustment end. A real duel needs a handful of rounds before somebody is asked something.
constexpr uint32_t kMostAdjustRounds = 1000;

// Only an adjustment that turns monsters has a state.
struct AdjustState {
  std::vector<std::pair<DuelCard*, uint8_t>> positions_before;  // of the monsters that are being turned
};

// A winner of PLAYER_NONE stands for a draw.
struct DuelResult {
  uint8_t winner;
  uint8_t reason;
};

// Where several rules hold, the later one here decides.
std::optional<DuelResult> ResultByRules(const DuelField& field) {
  const PerPlayer<bool> dead{field.players[0].lp <= 0, field.players[1].lp <= 0};
  const PerPlayer<bool>& decked = field.flow.draw_failed;
  std::optional<DuelResult> result;
  // Each test requires that the other player is spared; draws follow below. If player 0 has no
  // life points and player 1 failed to draw, the first pass names player 1 the winner and the
  // second replaces that with player 0 by deck-out.
  for (const uint8_t loser : {0, 1}) {
    const uint8_t other = 1 - loser;
    if (dead[loser] && !dead[other]) result = {other, WIN_LIFE_POINTS};
    if (decked[loser] && !decked[other]) result = {other, WIN_DECK_OUT};
  }
  if (dead[0] && dead[1]) result = {PLAYER_NONE, WIN_LIFE_POINTS};
  // Comes last and so overrides everything before it, even a double loss by life points.
  if (decked[0] && decked[1]) result = {PLAYER_NONE, WIN_DECK_OUT};
  return result;
}

bool AnyIn(const PerPlayer<CardSet>& sets) { return !sets[0].empty() || !sets[1].empty(); }

// StepAdjust builds one for every step, so a plain member would be lost in between. Whatever has
// to outlast a step belongs in flow_ or in the unit's AdjustState.
class Adjustment {
 public:
  Adjustment(DuelField& field, ProcessingUnit& unit) : field_(field), flow_(field.flow), unit_(unit) {}

  StepResult Run() {
    switch (unit_.Step<AdjustStep>()) {
      // Each round judges only its own changes; a flag left from the last round would start
      // another one for nothing.
      case AdjustStep::kBegin: flow_.readjust_requested = false; break;
      case AdjustStep::kCheckWin: CheckWin(); break;
      case AdjustStep::kRefresh: Refresh(); break;
      case AdjustStep::kReturnTrapMonsters: ReturnTrapMonsters(); break;
      case AdjustStep::kFollowControl: FollowControl(); break;
      case AdjustStep::kLockControl: LockControl(); return unit_.ContinueAt(AdjustStep::kGrantEffects);
      // Uses |= because a plain assignment would drop the request of an earlier step in the same
      // round.
      case AdjustStep::kGrantEffects: flow_.readjust_requested |= field_.RefreshGrantedEffects(); break;
      case AdjustStep::kRemoveViolators: return RemoveViolators();
      case AdjustStep::kDestroyUnfitEquips: DestroyUnfitEquips(); break;
      case AdjustStep::kFixPositions: return FixPositions();
      case AdjustStep::kNoteTurnedMonsters: NoteTurnedMonsters(); return unit_.ContinueAt(AdjustStep::kHideHands);
      case AdjustStep::kHideHands: HideHands(); break;
      case AdjustStep::kReverseDecks: ReverseDecks(); break;
      case AdjustStep::kCheckAttack: CheckAttack(); break;
      case AdjustStep::kRaiseEvent: RaiseEvent(); break;
      case AdjustStep::kEnd: return End();
    }
    return StepResult::kContinue;
  }

 private:
  void CheckWin() {
    std::optional<DuelResult> result = ResultByRules(field_);
    // A winner named by an effect counts only when the rules themselves give no result.
    if (!result && flow_.pending_winner != kNoWinner) result = {flow_.pending_winner, flow_.pending_win_reason};
    if (!result) return;
    field_.duel.Write(DMSG_WIN).U8(result->winner).U8(result->reason);
    // Both sources are cleared, whichever of them decided, or a further round would report the
    // same draw failure or pending winner again.
    flow_.draw_failed = {};
    flow_.pending_winner = kNoWinner;
    flow_.pending_win_reason = 0;
  }

  void Refresh() {
    for (const uint8_t player : field_.TurnOrder()) {
      for (DuelCard* card : field_.players[player].Monsters()) field_.MarkCardForRefresh(card);
      for (DuelCard* card : field_.players[player].Spells()) field_.MarkCardForRefresh(card);
    }
    // Runs after both players' cards are marked, so that one call handles them together.
    field_.RefreshMarkedCards();
    field_.QueueRefreshZones();
  }

  void ReturnTrapMonsters() {
    for (const uint8_t player : {0, 1}) {
      // Cleared in every round, since AnyIn would otherwise find cards left from an earlier one
      // and ask for another round without end.
      flow_.zone_shortage_cards[player].clear();
      for (DuelCard* card : field_.players[player].Monsters()) {
        if ((card->GetType() & CTYPE_TRAP_MONSTER) && card->GetAffectingEffect(EFC_DISABLE_TRAP_MONSTER)) {
          flow_.zone_shortage_cards[player].insert(card);
        }
      }
    }
    if (!AnyIn(flow_.zone_shortage_cards)) return;
    // Handling these cards can change what earlier steps looked at, so all rules have to be
    // checked again.
    flow_.readjust_requested = true;
    field_.QueueZoneShortage();
  }

  void FollowControl() {
    CardSet causes;
    for (const uint8_t player : {0, 1}) {
      flow_.adjust_cards[player].clear();
      for (DuelCard* card : field_.players[player].Monsters()) {
        const auto [controller, effect] = card->ResolveControler();
        // A monster that should belong to the other player but cannot change control stays where
        // it is and asks for no new round.
        if (controller == player || !card->IsAbleToChangeControler()) continue;
        flow_.adjust_cards[player].insert(card);
        // Control that rests on no effect, or on an unconditional one of the card's own, is
        // settled: the monster still moves, but nobody is blamed for it.
        const bool is_settled = !effect || (effect->HasType(EFT_OWN_CARD) && effect->condition == 0);
        // A set, so a cause that takes several monsters in one round is counted once for that
        // round.
        if (!is_settled && effect->GetHandler()) causes.insert(effect->GetHandler());
      }
    }
    QueueControlChanges();
    for (DuelCard* cause : causes) {
      // The marks are cleared by QueueAdjust and not at kBegin, so they add up over the rounds. A
      // cause may move monsters in three of them; in the fourth it is destroyed by rule.
      if (++flow_.adjust_marks[cause] > kMostControlChanges)
        field_.QueueDestroyCard(cause, nullptr, WHY_RULE, PLAYER_NONE);
    }
    field_.control_lock_id = field_.next_field_id;
  }

  void LockControl() {
    // The flag spares the search through the field effects in duels where no such lock has come
    // up.
    if (!(field_.global_flags & GFLAG_CONTROL_LOCK)) return;
    // FollowControl has already queued its cards; left in the lists, they would be queued a second
    // time below.
    flow_.adjust_cards = {};
    const bool locked = !field_.FilterFieldEffects(EFC_CONTROL_LOCK).empty();
    if (locked) {
      for (const uint8_t player : {0, 1}) {
        for (DuelCard* card : field_.players[player].Monsters()) ReturnToOwnerIfLocked(card, player);
      }
    }
    field_.control_lock_present = locked;
    QueueControlChanges();
  }

  void ReturnToOwnerIfLocked(DuelCard* card, uint8_t player) {
    if (!card->GetAffectingEffect(EFC_CONTROL_LOCK)) return;
    for (DuelEffect* control : EffectsWithCode(card->single_effects, EFC_SET_CONTROL)) {
      // Only control effects without a condition are removed. Those with one stay registered on
      // the card.
      if (control->condition == 0) card->UnregisterEffect(control);
    }
    if (card->owner != player && card->IsAbleToChangeControler()) flow_.adjust_cards[player].insert(card);
  }

  void QueueControlChanges() {
    // Returning before the flag is set is what lets the rounds end once nobody has to change
    // sides.
    if (!AnyIn(flow_.adjust_cards)) return;
    flow_.readjust_requested = true;
    for (const uint8_t receiver : field_.TurnOrder()) {
      // The lists are kept by present controller, so each receiver gets the other player's list:
      // player 0 receives adjust_cards[1].
      field_.QueueGetControl(flow_.adjust_cards[1 - receiver], nullptr, PLAYER_NONE, receiver);
    }
  }

  StepResult RemoveViolators() {
    // Jumps over kDestroyUnfitEquips as well, so while the check is off, equips are not destroyed
    // either.
    if (field_.self_destroy_check_off) return unit_.ContinueAt(AdjustStep::kFixPositions);
    field_.CheckRuleViolations();
    return StepResult::kContinue;
  }

  void DestroyUnfitEquips() {
    CardSet unfit;
    for (const uint8_t player : field_.TurnOrder()) {
      for (DuelCard* card : field_.players[player].Spells()) {
        // Slots beyond the main row and cards that equip nothing are not judged.
        if (card->Sequence() >= MAIN_SLOT_COUNT || !card->equip_target) continue;
        // The effect works as a permission: an equip card stays only while one of its limits
        // accepts the present target. Having no such effect at all makes it unfit too.
        if (!card->GetAffectingEffectWithTarget(EFC_EQUIP_LIMIT, card->equip_target)) unfit.insert(card);
      }
    }
    if (unfit.empty()) return;
    flow_.readjust_requested = true;
    // Destroyed together after the walk, so the spell zones do not change while they are being
    // read.
    field_.QueueDestroy(unfit, nullptr, WHY_RULE, PLAYER_NONE);
  }

  // Stamps the position that an effect fixes the card in, and answers whether it lies otherwise.
  static bool StampFixedPosition(DuelCard* card) {
    // Returns before the status lines below, so for these cards CSTAT_JUST_REPOSITIONED stays as
    // it is.
    if (card->HasPrintedType(CTYPE_LINK) || card->GetAffectingEffect(EFC_NO_POSITION_CHANGE_BY_EFFECT)) return false;
    // The newest decides; one whose value fails names no position, as though it did not apply.
    const EffectList effects = card->CollectEffects(EFC_SET_POSITION);
    std::optional<int32_t> named;
    // Walks from the newest effect back and stops at the first value. With three effects of which
    // the newest fails, the second decides and the oldest is not asked.
    for (auto effect = effects.end(); effect != effects.begin() && !named;) named = (*--effect)->TryEvaluateInt();
    if (!named) return false;
    const auto wanted = static_cast<uint32_t>(*named);
    // The cast keeps the low byte as the position, while the flag is tested on the whole value.
    const PositionRequest request{static_cast<uint8_t>(wanted), (wanted & FACE_NO_FLIP_EFFECT) != 0};
    const bool must_turn = card->current.position != request.position;
    if (must_turn) card->position_param = request;
    // Reads CSTAT_JUST_REPOSITIONED, so it has to come before the next line clears it. A card that
    // already lies as wanted loses the forced-back mark.
    card->SetStatus(CSTAT_POSITION_FORCED_BACK, must_turn && card->TestStatus(CSTAT_JUST_REPOSITIONED));
    card->SetStatus(CSTAT_JUST_REPOSITIONED, false);
    return must_turn;
  }

  StepResult FixPositions() {
    CardSet turning;
    for (const uint8_t player : field_.TurnOrder()) {
      for (DuelCard* card : field_.players[player].Monsters()) {
        // StampFixedPosition also updates the card's status, so it must run for every monster and
        // not stop at the first one that has to turn.
        if (StampFixedPosition(card)) turning.insert(card);
      }
    }
    if (turning.empty()) return StepResult::kContinue;
    // The turn is only queued below and carried out later, so the old positions must be noted now
    // for NoteTurnedMonsters to compare.
    for (DuelCard* card : turning)
      unit_.State<AdjustState>().positions_before.emplace_back(card, card->current.position);
    field_.QueueStampedPositionChange(turning, nullptr, PLAYER_NONE, /*enable=*/true);
    return unit_.ContinueAt(AdjustStep::kNoteTurnedMonsters);
  }

  // A monster that could not be turned is no reason to start again: it could not be turned next time either.
  void NoteTurnedMonsters() {
    // The exchange empties the list, or a later round would compare against positions from this
    // one.
    for (const auto& [card, position] : std::exchange(unit_.State<AdjustState>().positions_before, {})) {
      flow_.readjust_requested |= card->current.position != position;
    }
  }

  // A hand that was open and is hidden again gets shuffled, so that nobody can follow its cards.
  void HideHands() {
    for (const uint8_t player : {0, 1}) {
      for (DuelCard* card : field_.players[player].hand) {
        const bool revealed = card->GetAffectingEffect(EFC_REVEALED_IN_HAND);
        // Must look at the position before the next line overwrites it: a card still face up here
        // without a revealing effect was open until now.
        if (!revealed && card->IsPosition(FACE_UP)) field_.hand_reshuffle_pending[player] = true;
        card->current.position = revealed ? FACE_UP : FACE_DOWN;
      }
    }
    for (const uint8_t player : field_.TurnOrder()) {
      // Also shuffles a hand whose flag was already set before this step.
      if (field_.hand_reshuffle_pending[player]) field_.ShuffleLocation(player, ZONE_HAND);
    }
  }

  void ReverseDecks() {
    if (!(field_.global_flags & GFLAG_DECK_REVERSAL)) return;
    const bool reversed = !field_.FilterFieldEffects(EFC_DECKS_REVERSED).empty();
    // Acts only when the state flips. Reversing whenever the effect is present would turn the
    // decks back in the next round.
    if (std::exchange(field_.deck_reversed, reversed) == reversed) return;
    for (const uint8_t player : {0, 1}) field_.ReverseDeckOrder(player);
    field_.duel.Write(DMSG_DECK_REVERSED);
    for (const uint8_t player : {0, 1}) {
      const CardVector& deck = field_.players[player].deck;
      // The top of a deck is the back of its vector. It is written only when the reversal begins,
      // not when it ends.
      if (reversed && !deck.empty()) field_.WriteDeckTop(player, 0, deck.back());
    }
  }

  // Whether it is still the card, on the same side, that entered the battle in that role.
  bool IsSameBattler(const DuelCard* card, size_t role) const {
    // ChooseAttacker stored both values for the attacker when it was chosen, so a change of
    // controller or a different id ends the match.
    return card->current.controller == card->battle_controller &&
           card->real_field_id == flow_.battle_relation_ids[role];
  }

  bool DamageStepGoesOn() const {
    // CheckAttack has made sure that there is an attacker. The target may be null, as in a direct
    // attack, and is then not examined.
    DuelCard* attacker = field_.attacker;
    const DuelCard* target = field_.attack_target;
    return attacker->IsLocation(ZONE_MONSTER) && IsSameBattler(attacker, kAttackerRole) &&
           (attacker->IsPosition(FACE_ATTACK) || attacker->GetAffectingEffect(EFC_DEFENSE_KEEPS_ATTACK)) &&
           (!target || (target->IsLocation(ZONE_MONSTER) && IsSameBattler(target, kTargetRole)));
  }

  bool DefendersChanged() const {
    size_t count = 0;
    for (const DuelCard* monster : field_.players[field_.NonTurnPlayer()].Monsters()) {
      // Comparing ids catches an exchange that a count would miss: one monster gone and another
      // arrived leaves the number the same.
      if (!flow_.battle_cards.contains(monster->real_field_id)) return true;
      ++count;
    }
    // All monsters present are known ones, so a lower count means that some have left: two of
    // three recorded gives true.
    return count != flow_.battle_cards.size();
  }

  void CheckAttack() {
    DuelCard* attacker = field_.attacker;
    if (!attacker || attacker->TestStatus(CSTAT_ATTACK_CANCELLED)) return;
    const bool in_damage_step = field_.phase & (STEP_DAMAGE | STEP_DAMAGE_CALC);
    // Inside the damage step the attack has to go on by the rules of DamageStepGoesOn; before it,
    // the attacker must still be able to attack at all.
    if (!(in_damage_step ? DamageStepGoesOn() : attacker->IsAttackable() && IsSameBattler(attacker, kAttackerRole))) {
      attacker->SetStatus(CSTAT_ATTACK_CANCELLED, true);
    } else if (!in_damage_step && !flow_.attack_target_lost) {
      // Only set while still false and not reset here, so a loss noticed in one round survives the
      // following ones.
      flow_.attack_target_lost = DefendersChanged() || !field_.IsAttackTargetStillValid();
    }
  }

  void RaiseEvent() {
    field_.RaiseEvent(nullptr, EVC_ADJUST);
    field_.ProcessRaisedEvents();
  }

  StepResult End() {
    // The order matters: a round is counted only when another one is wanted.
    if (flow_.readjust_requested && !IsOutOfRounds()) return unit_.ContinueAt(AdjustStep::kBegin);
    // Waits until the last round, so piles marked several times along the way are shuffled once.
    field_.ShuffleMarkedPiles();
    return StepResult::kFinished;
  }

  // Counts until a player is asked again, so that adjustments that queue each other share one bound.
  bool IsOutOfRounds() {
    // Once the bound is reached, later adjustments end here without a further log line, for as
    // long as the count is not reset.
    if (flow_.adjust_rounds >= kMostAdjustRounds) return true;
    // The 1000th request brings the count to 1000 and is refused, so at most 999 repeats are
    // granted.
    if (++flow_.adjust_rounds < kMostAdjustRounds) return false;
    field_.duel.Log(LogKind::kScriptError, "The rules on the field never settle: the adjustment stops.");
    return true;
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
};

}  // namespace

void DuelField::QueueAdjust() {
  // A new adjustment starts with no blame: the control changes counted for FollowControl begin
  // again at zero.
  flow.adjust_marks.clear();
  AddUnit(PROC_ADJUST);
}

void DuelField::AdjustInstantly() {
  // Does these two jobs at once instead of queueing a unit, for callers that need them done before
  // their next line.
  RefreshMarkedCards();
  CheckRuleViolations();
}

void DuelField::ShuffleMarkedPiles() {
  // All hands come before any deck, so the order of the shuffles is fixed.
  for (const uint8_t player : {0, 1}) {
    if (hand_reshuffle_pending[player]) ShuffleLocation(player, ZONE_HAND);
  }
  for (const uint8_t player : {0, 1}) {
    if (deck_reshuffle_pending[player]) ShuffleLocation(player, ZONE_DECK);
  }
}

StepResult DuelField::StepAdjust(ProcessingUnit& unit) { return Adjustment(*this, unit).Run(); }

}  // namespace vantor
