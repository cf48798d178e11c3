// A main phase: the turn player is offered all that can be done, and does one thing after another until choosing the
// battle phase or the end phase. That choice is left in the reply.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/flow/prompt_texts.h"
#include "core/flow/windows.h"

namespace vantor {
namespace {

// Runs a main phase as a loop of numbered steps. Offer fills the lists of possible actions in the
// shared flow state and queues the prompt; Command reads the reply as an index into those lists
// and queues the chosen action. Units queued by a step finish before the next step runs, so the
// next offer sees the field as the action left it. A request to leave first opens a window for
// responses: a chain started there brings the player back to the offer, otherwise Leave resets the
// phase's effects and the last step writes the exit command into the reply.
enum class MainStep : uint16_t {
  kOffer = 0,
  kCommand = 1,
  kResolveChain = 2,
  kAfterContinuous = 3,
  kAfterLeavingWindow = 10,
  kFinish = 11,
  kReadForcedChoice = 12,
  kReadPosition = 13,
};

// Kept in the unit because the replies to prompts shown while the leaving window is open replace
// the one that held the command.
struct MainState {
  uint16_t leaving_command = MAIN_COMMAND_TO_END;
};

// Appends without clearing, so a caller can build one list from several sources, as ListSummons
// does with the hand and then the monsters.
template <typename Cards, typename Test>
void AppendIf(CardVector& list, Cards&& cards, Test test) {
  for (DuelCard* card : cards) {
    if (test(card)) list.push_back(card);
  }
}

// Built anew for each step by StepIdleCommand. Whatever must outlast a step belongs in the unit
// (its step, MainState, target) or in the flow state, not in a plain member here.
class MainPhase {
 public:
  MainPhase(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        flow_(field.flow),
        unit_(unit),
        state_(unit.State<MainState>()),
        player_(field.turn_player),
        cards_(field.players[player_]) {}

  StepResult Run() {
    switch (unit_.Step<MainStep>()) {
      case MainStep::kOffer: return Offer();
      case MainStep::kCommand: return Command();
      case MainStep::kResolveChain: QueueChainResolution(field_); return OfferAgain();
      case MainStep::kAfterContinuous: return AfterContinuous();
      case MainStep::kAfterLeavingWindow: return AfterLeavingWindow();
      case MainStep::kReadForcedChoice:
        return Leave(field_.reply.Int() == 0 ? MAIN_COMMAND_TO_BATTLE : MAIN_COMMAND_TO_END);
      case MainStep::kReadPosition: return Turn(unit_.target, field_.reply.Int());
      case MainStep::kFinish: break;
    }
    // Written in the last step, after the adjustment that Leave queued has run, so that no prompt
    // of that adjustment can replace the result.
    field_.reply.SetInt(state_.leaving_command);
    field_.hand_shuffle_allowed = true;
    return StepResult::kFinished;
  }

 private:
  StepResult OfferAgain() { return unit_.ContinueAt(MainStep::kOffer); }

  bool IsUnder(uint32_t code) { return field_.GetPlayerAffectingEffect(player_, code) != nullptr; }

  StepResult Offer() {
    field_.LetGoOfUnseenEvents();
    const bool is_first = field_.phase == STEP_MAIN1;
    flow_.select_chains.clear();
    // Comes before the skip test because SkipPhase relies on the two flags that this sets.
    FindWaysOut(is_first);
    if (IsUnder(is_first ? EFC_SKIP_MAIN1 : EFC_SKIP_MAIN2)) return SkipPhase();
    // The flag is tested and cleared only outside the first main phase, so one set earlier
    // survives until then. The reply is filled in as if the player had asked for the end phase,
    // and Command still opens the leaving window. If a chain starts there, the next round finds
    // the flag cleared and makes a normal offer.
    if (!is_first && std::exchange(flow_.skip_main2, false)) {
      field_.reply.SetInt(MAIN_COMMAND_TO_END);
      return StepResult::kContinue;
    }
    OfferCommandActivations(field_);
    ListSummons();
    ListSpecialSummons();
    ListPositionChanges();
    ListSets();
    field_.QueueSelectIdleCommand(player_);
    return StepResult::kContinue;
  }

  void FindWaysOut(bool is_first) {
    const bool turn_has_battle = (field_.options & DOPT_FIRST_TURN_BATTLE) || field_.turn_count != 1;
    flow_.bp_allowed = turn_has_battle && is_first && !IsUnder(EFC_CANNOT_ENTER_BATTLE);
    const bool must_attack = is_first && std::ranges::any_of(cards_.Monsters(), [](DuelCard* card) {
                               return card->IsAttackable() && card->GetAffectingEffect(EFC_MUST_ATTACK);
                             });
    // The end phase is barred only while the battle phase is open, so at least one way out
    // remains. On turn 1 without the first-turn battle option, bp_allowed is false and ep_allowed
    // is true, even with a monster that must attack.
    flow_.ep_allowed = !(flow_.bp_allowed && (must_attack || IsUnder(EFC_MUST_ENTER_BATTLE)));
  }

  // Leaves without the window that AskToLeave opens. The player is asked only when both ways are
  // open; option 0 is the battle phase, matching the test in kReadForcedChoice.
  StepResult SkipPhase() {
    if (!flow_.bp_allowed) return Leave(MAIN_COMMAND_TO_END);
    if (!flow_.ep_allowed) return Leave(MAIN_COMMAND_TO_BATTLE);
    flow_.select_options = {kTextGoToBattlePhase, kTextGoToEndPhase};
    field_.QueueSelectOption(player_);
    return unit_.ContinueAt(MainStep::kReadForcedChoice);
  }

  void ListSummons() {
    const auto summonable = [&](DuelCard* card) {
      return card->IsSummonable(player_, false, nullptr, 0, ZMASK_MAIN_MONSTER);
    };
    flow_.summonable_cards.clear();
    AppendIf(flow_.summonable_cards, cards_.hand, summonable);
    AppendIf(flow_.summonable_cards, cards_.Monsters(), summonable);
  }

  void ListSpecialSummons() {
    flow_.spsummonable_cards.clear();
    for (DuelEffect* procedure : field_.FilterFieldEffects(EFC_SPSUMMON_PROC)) {
      DuelCard* card = procedure->GetHandler();
      // These procedures serve only the card's present controller, while the group procedures
      // below can be open to the other player too.
      if (card && card->current.controller == player_ && procedure->CheckCountLimit(player_) &&
          card->IsSpecialSummonable(player_, 0)) {
        flow_.spsummonable_cards.push_back(card);
      }
    }
    for (DuelEffect* procedure : field_.FilterFieldEffects(EFC_SPSUMMON_GROUP_PROC)) {
      DuelCard* card = procedure->GetHandler();
      if (!card || !procedure->CheckCountLimit(player_)) continue;
      if (card->current.controller != player_ && !procedure->HasProperty(EFP_EITHER_PLAYER)) continue;
      // Names the procedure and the card's controller, not the player being asked, as the reason
      // while the condition runs. It must stay in scope until CallCondition returns.
      const ReasonScope reason(field_, procedure, card->current.controller);
      if (procedure->CallCondition(card)) flow_.spsummonable_cards.push_back(card);
    }
  }

  void ListPositionChanges() {
    flow_.repositionable_cards.clear();
    // The first test covers face-up monsters and those in face-down attack position, the second
    // flip summons. A monster in face-down attack position can pass through either, which is why
    // ChangePosition asks again which of the two holds.
    AppendIf(flow_.repositionable_cards, cards_.Monsters(), [&](DuelCard* card) {
      return (card->IsPosition(FACE_UP | FACE_ATTACK) && card->IsPositionChangeable(player_)) ||
             (card->IsPosition(FACE_DOWN) && card->IsCanBeFlipSummoned(player_));
    });
  }

  void ListSets() {
    flow_.msetable_cards.clear();
    flow_.ssetable_cards.clear();
    // The two tests are independent, so a card that passes both stands in both lists.
    for (DuelCard* card : cards_.hand) {
      if (card->IsMSetable(player_, false, nullptr, 0, ZMASK_MAIN_MONSTER)) flow_.msetable_cards.push_back(card);
      if (card->IsSSetable(player_, false)) flow_.ssetable_cards.push_back(card);
    }
  }

  StepResult Command() {
    // The first 16 bits name the command, the next 16 the position in the list that belongs to it.
    // The lists must therefore stay as Offer left them until this step.
    const uint16_t command = field_.reply.U16(0);
    const uint16_t index = field_.reply.U16(1);
    switch (command) {
      case MAIN_COMMAND_SUMMON:
        flow_.summon_cancelable = true;
        field_.QueueNormalSummon(player_, flow_.summonable_cards[index]);
        break;
      case MAIN_COMMAND_SPECIAL_SUMMON:
        flow_.summon_cancelable = true;
        field_.QueueProcedureSummon(player_, flow_.spsummonable_cards[index]);
        break;
      case MAIN_COMMAND_SET_MONSTER:
        flow_.summon_cancelable = true;
        field_.QueueMonsterSet(player_, flow_.msetable_cards[index]);
        break;
      case MAIN_COMMAND_SET_SPELL_TRAP: field_.QueueSpellTrapSet(player_, player_, flow_.ssetable_cards[index]); break;
      case MAIN_COMMAND_SHUFFLE_HAND:
        field_.ShuffleLocation(player_, ZONE_HAND);
        // Withdrawn after a shuffle; the last step of the phase allows it again.
        field_.hand_shuffle_allowed = false;
        break;
      case MAIN_COMMAND_CHANGE_POSITION: return ChangePosition(flow_.repositionable_cards[index]);
      case MAIN_COMMAND_ACTIVATE:
        // True means that a link was started and its chain must be resolved. False leads to the
        // adjustment and trigger collection that follow an effect run without a chain.
        return unit_.ContinueAt(StartCommandActivation(field_, index) ? MainStep::kResolveChain
                                                                      : MainStep::kAfterContinuous);
      default: return AskToLeave(command);
    }
    return OfferAgain();
  }

  StepResult AfterContinuous() {
    field_.AdjustInstantly();
    field_.QueueCollectTriggers();
    return OfferAgain();
  }

  // Only a monster in face-down attack position has a choice.
  StepResult ChangePosition(DuelCard* card) {
    if (!card->IsPosition(FACE_DOWN_ATTACK)) {
      return Turn(card, card->IsPosition(FACE_UP_ATTACK) ? FACE_UP_DEFENSE : FACE_UP_ATTACK);
    }
    // A zero drops that position from the prompt. Being listed took at least one of these two
    // tests, so at least one position remains.
    const uint8_t to_defense = card->IsPositionChangeable(player_) ? FACE_DOWN_DEFENSE : 0;
    const uint8_t face_up = card->IsCanBeFlipSummoned(player_) ? FACE_UP_ATTACK : 0;
    unit_.target = card;
    field_.QueueSelectPosition(player_, card, to_defense | face_up);
    return unit_.ContinueAt(MainStep::kReadPosition);
  }

  StepResult Turn(DuelCard* card, uint8_t position) {
    // Turning a face-down monster to face-up attack is a flip summon, even when it lay in defense.
    // Other turns are plain position changes, which need their own adjustment and trigger
    // collection here. Both kinds mark the monster as having changed position.
    if (card->IsPosition(FACE_DOWN) && position == FACE_UP_ATTACK) {
      field_.QueueFlipSummon(card->current.controller, card);
    } else {
      field_.phase_activity = true;
      field_.QueueChangeCardPosition(card, nullptr, player_, position);
      field_.QueueAdjust();
      field_.QueueCollectTriggers();
    }
    card->SetStatus(CSTAT_POSITION_CHANGED, true);
    return OfferAgain();
  }

  StepResult AskToLeave(uint16_t command) {
    state_.leaving_command = command;
    QueueLeavingWindow(field_, kTextMainPhaseEnd, HTIME_MAIN_END);
    return unit_.ContinueAt(MainStep::kAfterLeavingWindow);
  }

  StepResult AfterLeavingWindow() {
    // A response cancels the departure: after the chain the player gets a fresh offer and must ask
    // to leave again.
    if (!flow_.chain.empty()) {
      QueueChainResolution(field_);
      return OfferAgain();
    }
    field_.ClearChainLimits(flow_.chain_limits);
    return Leave(state_.leaving_command);
  }

  StepResult Leave(uint16_t command) {
    state_.leaving_command = command;
    field_.ResetPhaseEffects(field_.phase);
    field_.QueueAdjust();
    return unit_.ContinueAt(MainStep::kFinish);
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  MainState& state_;
  const uint8_t player_;
  const PlayerState& cards_;
};

}  // namespace

// No script sees these go, and the rest wait for the turn's start.
void DuelField::LetGoOfUnseenEvents() {
  // Moving the spent records over first lets one pass judge both lists. A record whose group was
  // handed out stays in expired_events; the others are erased, after their group is let go.
  flow.expired_events.splice(flow.expired_events.end(), flow.spent_events);
  std::erase_if(flow.expired_events, [this](const RaisedEvent& event) {
    if (event.cards && event.cards->handed_out) return false;
    duel.LetGoOfHeldGroup(event.cards);
    return true;
  });
  duel.LetGoOfUnseenEventGroups();
}

void DuelField::QueueIdleCommand() { AddUnit(PROC_IDLE_COMMAND); }

StepResult DuelField::StepIdleCommand(ProcessingUnit& unit) { return MainPhase(*this, unit).Run(); }

}  // namespace vantor
