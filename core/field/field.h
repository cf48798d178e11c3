// The one field of a duel: both players' zones and piles, the effect registry, and the flow that drives the duel.
// Its methods are spread by topic over core/field (state and queries), core/flow (turns, windows, chains, battle) and
// core/operations (card operations and prompts). It owns its containers, never the cards and effects they point to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/constants/cards.h"
#include "core/constants/turn.h"
#include "core/field/effect_registry.h"
#include "core/field/player_state.h"
#include "core/field/reply_buffer.h"
#include "core/flow/flow_state.h"
#include "core/objects/card.h"
#include "core/objects/card_profile.h"
#include "core/objects/effect.h"
#include "core/objects/group.h"

namespace vantor {

class DuelInstance;
class AskedValues;
class EffectWalkCharges;

// From this rule on there are extra monster zones, and the pendulum zones are the outer spell/trap zones.
inline constexpr int32_t kExtraZoneRule = 4;

// As a mask of tributable zones: every monster slot of both players.
inline constexpr uint32_t kAnyTributeZone = ZMASK_ANY_SLOT | ZMASK_ANY_SLOT << ZMASK_OPPONENT_SHIFT;

// A filter function on the stack of the running script, and the cards to leave out whatever it says.
struct CardFilter {
  bool Excludes(const DuelCard* card) const;
  // Asks the function alone.
  bool Accepts(const DuelCard* card) const;

  int index = 0;  // 0: no function, every card passes.
  int extra_args = 0;
  DuelCard* except_card = nullptr;
  DuelGroup* except_group = nullptr;
};

// What a search for matching cards is after.
struct MatchGoal {
  CardSet* found = nullptr;    // Receives the matches.
  DuelCard** first = nullptr;  // Stop at the first match, and store it here.
  int32_t needed = 0;          // Stop when so many have matched; 0 visits every card.
  bool targetable = false;     // Only cards that the reason effect can target.
};

// Where the candidates of a release or a tribute go. Each may be null.
struct ReleaseSets {
  CardSet* ordinary = nullptr;
  CardSet* opponent = nullptr;
  CardSet* once = nullptr;
};

// What a synchro summon asks of its materials. The filters are positions on the script stack; 0 is none.
struct SynchroRequest {
  DuelCard* monster = nullptr;
  int tuner_filter = 0;
  int other_filter = 0;
  int32_t min = 0;  // Of the materials other than the tuner.
  int32_t max = 0;
  DuelCard* required = nullptr;
  DuelGroup* group = nullptr;  // Replaces the search of field and hand.
};

// By the least number of materials that a summon using the card must have, largest first.
using XyzCandidates = std::multimap<int32_t, DuelCard*, std::greater<>>;

// What restricts an attacker's choice of target.
enum class AttackMode : uint8_t { kMustBeAttacked = 1, kOnlyNamed = 2, kMustAttackNamed = 3, kFree = 4 };

struct BattleOutcome {
  DuelEffect* reason_effect = nullptr;
  DuelCard* damage_card = nullptr;
  bool attacker_destroyed = false;
  bool target_destroyed = false;
};

enum class MoveMode : uint8_t {
  kOrdinary = 0,
  kReturn = 1,  // Back from a temporary banishment.
  kByRule = 2,  // Placed again by a rule, in its previous zone when possible.
};

// Replacements accepted in the battle form run their operations later.
enum class ReplaceForm : uint8_t { kOrdinary, kBattle };

// The new position for each position that a card may be in.
struct PositionChanges {
  uint8_t face_up_attack = 0;
  uint8_t face_down_attack = 0;
  uint8_t face_up_defense = 0;
  uint8_t face_down_defense = 0;
};

inline constexpr size_t kActivityKinds = ACTV_CHAIN + 1;  // For tables indexed by an ACTV_ kind.

// What the players have done this turn: activity_counts[ACTV_ATTACK][player].
struct ActivityCounts {
  PerPlayer<uint8_t>& operator[](size_t kind) { return by_kind[kind]; }

  std::array<PerPlayer<uint8_t>, kActivityKinds> by_kind{};
  PerPlayer<uint8_t> battles{};
};

// Counts the activities that its filter refuses.
struct CustomActivityCounter {
  int32_t filter = 0;
  PerPlayer<uint16_t> counts{};
};

// Uses of the count limits that several effects share, by how long they last.
struct CodeLimitCounts {
  using Table = std::unordered_map<uint32_t, uint32_t>;
  Table turn;
  Table duel;
  Table chain;
};

class DuelField {
 public:
  explicit DuelField(DuelInstance& owner) : duel(owner) { flow.select_chains.HoldIn(owner.script_host); }
  DuelField(const DuelField&) = delete;
  DuelField& operator=(const DuelField&) = delete;

  // ==== Small services ====

  uint32_t NewFieldId() { return next_field_id++; }
  uint8_t NonTurnPlayer() const { return static_cast<uint8_t>(1 - turn_player); }
  PerPlayer<uint8_t> TurnOrder() const { return {turn_player, NonTurnPlayer()}; }
  // Does nothing for PLAYER_NONE.
  void AddHintTiming(uint8_t player, uint32_t timing);
  // The result of an operation: the cards become FlowState::operated_cards, and their number the reply.
  void ReportOperatedCards(const CardSet& cards);
  // The cards of FlowState::select_cards that the reply (a count, then indexes) names; none after a cancel.
  // `skipped` leading entries are no indexes: the forced cards of a sum prompt.
  CardVector ChosenCards(size_t skipped = 0) const;
  void ClearOptions();
  void AddOption(uint32_t text, DuelEffect* effect = nullptr);

  // ==== Messages that many rules write ====

  void WriteHint(uint8_t kind, uint8_t player, uint32_t value);
  // The text, or the card code, that goes with the player's next prompt.
  void WriteSelectHint(uint8_t player, uint32_t text);
  // To player 0 and then player 1.
  void WriteEventHint(uint32_t text);
  // Shows the card whose effect is being applied.
  void WriteCardHint(const DuelCard* card);
  // The card has just moved from `from` to where it is now.
  void WriteMove(DuelCard* card, PackedLocation from, uint32_t reason);
  // The card is `depth` cards below the top of the player's deck.
  void WriteDeckTop(uint8_t player, uint8_t depth, const DuelCard* card);
  // Writes the deck's top card if deck tops are tracked and that card can be seen.
  // `unreported` cards have left from above it, and the hosts are still to be told so.
  void ShowDeckTopIfVisible(uint8_t player, uint8_t unreported = 0);
  void WriteFieldSnapshot();
  // The same message, appended to another buffer.
  void WriteFieldSnapshot(ByteBuffer& buffer);

  // ==== Placement: no rule is checked here, and a request that cannot be carried out does nothing ====

  void AddCard(uint8_t player, DuelCard* card, uint8_t location, uint8_t sequence, bool pendulum_zone = false);
  void RemoveCard(DuelCard* card);
  // Writes a message only when the card stays in the same location of the same player.
  void MoveCard(uint8_t player, DuelCard* card, uint8_t location, uint8_t sequence, bool pendulum_zone = false);
  // `b` takes `sequence_for_b` on a's side, and `a` takes `sequence_for_a` on b's.
  void SwapCardPlaces(DuelCard* a, DuelCard* b, uint8_t sequence_for_b, uint8_t sequence_for_a);
  void SwapSequence(DuelCard* a, DuelCard* b);
  void GrantControl(DuelCard* card, uint8_t player, uint16_t reset_phase, uint8_t reset_count);
  // Whether the slot exists and can take a card; true for piles.
  bool CheckLocation(uint8_t player, uint32_t location, uint32_t sequence) const;
  DuelCard* GetFieldCard(uint8_t player, uint32_t location, uint32_t sequence);
  // The spell/trap slot of the left (0) or right (1) pendulum zone under the duel's rule.
  uint8_t PendulumSlot(uint32_t side) const;
  // Gives each card of the pile its place as its sequence, after a change that put the cards in place by hand.
  void RenumberPile(uint8_t player, uint32_t location);
  // A card joins or leaves a pile at `place`. No other card is renumbered when it joins at either end or leaves from
  // anywhere; one that joins within the pile renumbers the cards on the shorter side. Taking out answers the place the
  // card had, or the pile's size when it was not there.
  void InsertIntoPile(uint8_t player, uint32_t location, size_t place, DuelCard* card);
  size_t TakeOutOfPile(uint8_t player, uint32_t location, DuelCard* card);
  void ShuffleLocation(uint8_t player, uint32_t location);
  void SwapDeckAndGrave(uint8_t player);
  void ReverseDeckOrder(uint8_t player);
  void SwapTagPartners(uint8_t player);

  // ==== Free zones and links ====
  // `user` is the player who would put the card there, `zone` the acceptable slots (bit i is slot i), and `blocked`
  // receives the slots that may not be used. A count is negative when a limit is already exceeded.

  int32_t GetLocationCount(DuelCard* card, uint8_t player, uint32_t location, uint8_t user, uint32_t use,
                           uint32_t zone = ZMASK_ANY_SLOT, uint32_t* blocked = nullptr);
  int32_t CountFreeZones(DuelCard* card, uint8_t player, uint32_t location, uint8_t user, uint32_t use,
                         uint32_t zone = ZMASK_ANY_SLOT, uint32_t* blocked = nullptr);
  int32_t CountFreeZonesInMask(DuelCard* card, uint8_t player, uint32_t location, uint8_t user, uint32_t use,
                               uint32_t zone = ZMASK_ANY_SLOT, uint32_t* blocked = nullptr);
  int32_t GetLocationCountFromEx(DuelCard* card, uint8_t player, uint8_t user, uint32_t zone = ZMASK_ANY_SLOT,
                                 uint32_t* blocked = nullptr);
  int32_t GetUsableMZoneCount(DuelCard* card, uint8_t player, uint8_t user, uint32_t zone = ZMASK_ANY_SLOT,
                              uint32_t* blocked = nullptr);
  int32_t CountFreeZonesFromExtra(DuelCard* card, uint8_t player, uint8_t user, uint32_t zone = ZMASK_ANY_SLOT,
                                  uint32_t* blocked = nullptr);
  int32_t CountFreeMonsterZones(DuelCard* card, uint8_t player, uint32_t zone = ZMASK_ANY_SLOT,
                                uint32_t* blocked = nullptr);
  int32_t GetMZoneLimitLeft(uint8_t player, uint8_t user, uint32_t use);
  int32_t GetSZoneLimitLeft(uint8_t player, uint8_t user, uint32_t use);
  // The player's monster slots that one EFC_ZONE_RESTRICTION effect allows, asked on the walk `asked`: nothing when its
  // value is silenced, which forbids no zone.
  std::optional<uint32_t> GetAllowedSlots(AskedValues& asked, DuelEffect* restriction, DuelCard* card, uint8_t player,
                                          uint8_t user, uint32_t use);
  void ApplyZoneRestrictions(uint8_t player, uint8_t user, uint32_t use, DuelCard* card, uint32_t& blocked);
  uint32_t GetExtraSummonZones(uint8_t player, DuelCard* card);
  // The player's monsters that stand where the card could be summoned from the extra deck, once they have left.
  CardSet GetZoneFreeingCards(DuelCard* card, uint8_t player);
  uint32_t GetLinkedZone(uint8_t player);
  void GetLinkedGroup(uint8_t player, bool own, bool opponent, CardSet& cards);
  void CollectZoneCards(CardSet& cards, uint8_t player, uint32_t location, uint32_t zone);
  bool IsExtraZoneLinked(uint8_t player);

  // ==== The effect registry ====

  void AddEffect(DuelEffect* effect, uint8_t player = PLAYER_NONE);
  void RemoveEffect(DuelEffect* effect);
  // An effect that a bound has silenced for good answers no event, is offered no more and is in force no more: it
  // leaves the walks at the first that meets it (see EffectRegistry::SetAside). One with an action is silenced by a
  // function that the duel checks before it is activated, a continuous effect also by its operation, and a lasting
  // effect by its condition. Answers whether it is silenced.
  bool SetsAsideSilenced(DuelEffect* effect);
  // A silenced card's immunities, prohibitions and counts beyond the walk's share leave the walks, those of the field's
  // effects set aside too (see EffectWalkCharges::LeavesSilenced). `calls` is the function that the walk calls for the
  // effect beside its condition. Answers whether the effect left.
  bool LeavesTheWalks(EffectWalkCharges& charges, DuelEffect* effect, WalkCalls calls = WalkCalls::kValue);
  // Removes a player's effect from the field, and any other from its card.
  void DiscardEffect(DuelEffect* effect);
  // Discards a player's flag that is set aside if its flag was reset for its player since. Answers whether it did.
  bool DiscardsFlagResetWhileAside(DuelEffect* effect);
  void MarkEffectTargetsForRefresh(DuelEffect* effect);
  void ForgetGrantedCopies(DuelEffect* granting);
  void ResetEffectsCreatedBy(DuelEffect* creator);
  void ForgetEffectCreator(DuelEffect* creator);
  void ResetPhaseEffects(uint32_t ending_phase);
  void ResetChainEffects();
  void IncrementCodeLimit(uint32_t code, uint8_t player);
  uint32_t GetCodeLimitCount(uint32_t code, uint8_t player);
  void DecrementCodeLimit(uint32_t code, uint8_t player);
  // These two append to the list; the forms below them return a new, sorted one.
  void FilterFieldEffects(uint32_t code, EffectList& effects, bool sort = true);
  void FilterPlayerEffects(uint8_t player, uint32_t code, EffectList& effects, bool sort = true);
  EffectList FilterFieldEffects(uint32_t code);
  EffectList FilterPlayerEffects(uint8_t player, uint32_t code);
  DuelEffect* GetPlayerAffectingEffect(uint8_t player, uint32_t code);

  // ==== Collecting cards ====

  void CollectAffectedCards(DuelEffect* effect, CardSet& cards);
  void CollectRangeCards(DuelEffect* effect, CardSet& cards);
  // True when the goal stopped the search.
  bool FilterMatchingCards(const CardFilter& filter, uint8_t player, uint32_t own, uint32_t opponent,
                           const MatchGoal& goal);
  int32_t GetFieldGroup(uint8_t player, uint32_t own, uint32_t opponent, CardSet* cards = nullptr);
  // Empties the three candidate sets of the release and tribute selections, and offers them for filling.
  ReleaseSets ResetReleaseCandidates();
  int32_t GetReleaseGroup(uint8_t player, const ReleaseSets& sets, const CardFilter& filter, bool use_hand,
                          uint32_t reason);
  bool CheckReleaseGroup(uint8_t player, int32_t count, const CardFilter& filter, bool use_hand, uint32_t reason);
  // `zone` selects the candidates by monster slot on both sides; the monsters of `excluded`, if any, are left out.
  int32_t GetTributeGroup(DuelCard* card, const ReleaseSets& sets, DuelGroup* excluded, bool to_opponent, uint32_t zone,
                          uint32_t kind);
  void GetOverlayGroup(uint8_t player, bool own, bool opponent, CardSet& cards);
  int32_t GetOverlayCount(uint8_t player, bool own, bool opponent);

  // ==== Materials ====

  void GetRitualMaterial(uint8_t player, DuelEffect* effect, CardSet& cards, bool any_level);
  void ReleaseRitualMaterial(const CardSet& cards);
  void GetFusionMaterial(uint8_t player, CardSet& all, CardSet& in_locations, uint32_t locations);
  int32_t GetMustMaterial(uint8_t player, uint32_t code, CardSet& cards);
  bool CheckMustMaterial(DuelGroup* group, uint8_t player, uint32_t code);
  void GetSynchroMaterial(uint8_t player, CardSet& cards, DuelEffect* limit = nullptr);
  bool CheckSynchroMaterial(const SynchroRequest& request);
  bool CheckTunerMaterial(const SynchroRequest& request, DuelCard* tuner);
  bool CheckSynchroLevelSum(const CardVector& cards, int32_t level, int32_t min, int32_t max, int32_t forced);
  void CollectXyzMaterials(DuelCard* monster, int filter, int32_t level, int32_t max, DuelGroup* group);
  bool CheckXyzMaterial(DuelCard* monster, int filter, int32_t level, int32_t min, int32_t max, DuelGroup* group);
  bool CheckTribute(DuelCard* card, int32_t min, int32_t max, DuelGroup* excluded, uint8_t to_player, uint32_t zone,
                    uint32_t releasable_zones, uint32_t kind);

  // ==== Derived state ====

  void MarkCardForRefresh(DuelCard* card);
  void RefreshMarkedCards();
  void CheckRuleViolations();
  // True when some granted copy was added or removed.
  bool RefreshGrantedEffects();
  void AddUniqueCard(DuelCard* card);
  void RemoveUniqueCard(DuelCard* card);
  // The unique-on-field effect that the card's arrival would break, if any.
  DuelEffect* CheckUniqueOnField(DuelCard* card, uint8_t player, uint32_t location, DuelCard* ignored = nullptr);
  void UpdateCustomActivityCard(DuelCard* card, uint32_t kind, uint8_t player);
  void UpdateCustomActivityGroup(DuelGroup* group, uint32_t kind, uint8_t player);
  void UpdateCustomActivityChain(DuelEffect* effect, uint8_t player, uint8_t link_number, bool undo);

  // ==== What a player may do ====

  int32_t GetSummonCountLimit(uint8_t player);
  int32_t GetDrawCount(uint8_t player);
  // The cost after the effects that change it.
  int32_t GetChangedLPCost(uint8_t player, int32_t cost);
  bool CheckLPCost(uint8_t player, int32_t cost, bool must_pay);
  // The event that is put to the effects that may replace a cost or a removal.
  RaisedEvent MakeReplacementEvent(uint8_t player, uint32_t value, uint32_t reason) const;
  bool HasActivatableReplacement(uint32_t code, const RaisedEvent& event);
  bool IsAbleToEnterBP();
  bool IsPlayerCanAction(uint8_t player, uint32_t code);
  bool IsPlayerCanDraw(uint8_t player);
  bool IsPlayerCanDiscardDeck(uint8_t player, int32_t count);
  bool IsPlayerCanDiscardDeckAsCost(uint8_t player, int32_t count);
  bool IsCardDiscardable(uint8_t player, DuelCard* card, DuelEffect* effect, uint32_t reason);
  bool IsPlayerCanSummon(uint32_t summon_type, uint8_t player, DuelCard* card, uint8_t to_player);
  bool IsPlayerCanMSet(uint32_t summon_type, uint8_t player, DuelCard* card, uint8_t to_player);
  bool IsPlayerCanSSet(uint8_t player, DuelCard* card);
  bool IsPlayerCanFlipSummon(uint8_t player, DuelCard* card);
  bool IsPlayerCanSpecialSummon(uint8_t player);
  bool IsPlayerCanSpecialSummonCount(uint8_t player, int32_t count);
  bool IsPlayerCanSpecialSummonCard(DuelEffect* effect, uint32_t summon_type, uint8_t positions, uint8_t player,
                                    uint8_t to_player, DuelCard* card);
  bool IsPlayerCanSpecialSummonMonster(uint8_t player, uint8_t to_player, uint8_t positions, uint32_t summon_type,
                                       const CardProfile& profile);
  // Turns face-down positions into face-up ones for a player who may not summon face-down.
  uint8_t LiftForbiddenFaceDown(uint8_t player, uint8_t positions);
  bool CheckSpecialSummonCodeUnused(DuelCard* card, uint8_t player);
  bool CheckSummonLimitTallies(uint8_t player, int32_t count);
  void CountSpecialSummon(uint8_t player);
  bool IsPlayerCanRelease(uint8_t player, DuelCard* card, uint32_t reason);
  bool IsPlayerCanAddCounter(uint8_t player, DuelCard* card);
  int32_t GetFieldCounter(uint8_t player, bool own, bool opponent, uint16_t counter_type);
  bool IsPlayerCanRemoveCounter(uint8_t player, DuelCard* card, bool own, bool opponent, uint16_t counter_type,
                                uint16_t count, uint32_t reason);
  bool CheckRemoveOverlayCard(uint8_t player, DuelCard* card, bool own, bool opponent, uint16_t count, uint32_t reason);
  bool IsPlayerCanSendtoGrave(uint8_t player, DuelCard* card);
  bool IsPlayerCanSendtoHand(uint8_t player, DuelCard* card);
  bool IsPlayerCanSendtoDeck(uint8_t player, DuelCard* card);
  bool IsPlayerCanRemove(uint8_t player, DuelCard* card, uint32_t reason);

  // ==== Attack targets ====

  // Appends the monsters that the card may attack, and sets or clears its `direct_attack_ok`.
  AttackMode GetAttackTargets(DuelCard* card, CardVector& targets, bool chain_attack, bool selecting = true);
  bool IsAttackTargetStillValid();
  void SpendAttackerAttack();
  // The real field ids of the defending player's monsters. When they change, the attack is replayed.
  std::set<uint32_t> DefenderIds() const;

  // ==== Chain links and trigger checks: links are numbered from 1, and 0 is the last ====

  // Inside a continuous effect, 0 is the innermost running record. A number beyond the chain gives the last link.
  ChainLink* GetChainLink(uint32_t number);
  bool IsChainNegatable(uint32_t number);
  bool IsChainDisablable(uint32_t number);
  bool IsChainDisabled(uint32_t number);
  bool CheckChainTarget(uint32_t number, DuelCard* card);
  // A candidate with a new id and its handler's present state.
  ChainLink MakeCandidate(DuelEffect* effect, const RaisedEvent& event, uint8_t player);
  // The link, to wait for its window, held in the scripts' memory for the card whose effect it is: nothing where that
  // card may not hold it, and the card is silenced for its hoard.
  std::optional<WaitingLink> HoldWaitingLink(const ChainLink& link);
  // With `collect`, the options replace FlowState::select_chains and select_options.
  bool CollectTrapActivationTriggers(DuelEffect* effect, uint8_t player, bool collect);
  bool HasTrapActivationTriggers(DuelEffect* effect, uint8_t player);
  bool DeferTrigger(ChainLink& link);
  bool IsTriggerStillValid(const ChainLink& link);
  bool CheckTriggerAgainstChain(const ChainLink& link) const;
  // Releases the script functions of FlowState::chain_limits or chain_limits_till_end, and empties the list.
  void ClearChainLimits(std::vector<ChainLimit>& limits);
  // Clears CSTAT_CHAIN_CHOSEN on the handler of every link.
  void UnmarkChainHandlers();

  // ==== Changing the chain: a number beyond the chain means the last link ====

  bool NegateChainActivation(uint8_t number);
  bool NegateChainEffect(uint8_t number, bool force);
  void ReplaceChainOperation(uint8_t number, int32_t function);
  void ReplaceChainTargets(uint8_t number, DuelGroup* targets);
  void SetChainTargetPlayer(uint8_t number, uint8_t player);
  void SetChainTargetParam(uint8_t number, int32_t param);

  // ==== Events ====

  // Whose doing an event is, for the log (see RaisedEvent::raiser): the script that raises it or waits for what the
  // core does for it, or else the maker of `effect`, by which the core raises it of its own accord.
  ScriptOwnerId RaiserFor(const DuelEffect* effect) const;
  void RaiseEvent(DuelCard* card, uint32_t code, DuelEffect* effect = nullptr, uint32_t reason = 0,
                  uint8_t by_player = PLAYER_NONE, uint8_t event_player = PLAYER_NONE, uint32_t value = 0);
  void RaiseGroupEvent(const CardSet& cards, uint32_t code, DuelEffect* effect = nullptr, uint32_t reason = 0,
                       uint8_t by_player = PLAYER_NONE, uint8_t event_player = PLAYER_NONE, uint32_t value = 0);
  // Addressed to the card's own effects. `cards`, if any, are the event's cards.
  void RaiseSingleEvent(DuelCard* card, const CardSet* cards, uint32_t code, DuelEffect* effect, uint32_t reason,
                        uint8_t by_player, uint8_t event_player, uint32_t value);
  void RaiseSingleEvent(DuelCard* card, uint32_t code, DuelEffect* effect = nullptr, uint32_t reason = 0,
                        uint8_t by_player = PLAYER_NONE, uint8_t event_player = PLAYER_NONE, uint32_t value = 0) {
    RaiseSingleEvent(card, nullptr, code, effect, reason, by_player, event_player, value);
  }
  void ProcessSingleEvents();
  void ProcessRaisedEvents();
  void ProcessEvents() {
    ProcessSingleEvents();
    ProcessRaisedEvents();
  }
  // Looks among the events of the open window, then among the new ones.
  bool FindEvent(uint32_t code, RaisedEvent* found = nullptr);
  bool CheckActivateEffect(DuelEffect* effect, uint8_t player, bool skip_condition, bool skip_cost, bool record,
                           RaisedEvent* found = nullptr);
  bool MatchesHintTiming(DuelEffect* effect);
  void DiscardPendingTriggers();
  // Events whose moment has passed, after the triggers that they could start were gathered: no window answers them
  // now. Each group that no other record holds and that no script was given goes at once with its event. One that
  // other records still hold, such as the delayed events that the window at a chain's end offers, waits among the
  // spent events; the rest wait among the expired, which a script may still read.
  void ExpireEvents(EventList& events);
  // As a trigger collection closes, its delayed events gone: the spent events that no other record holds now go.
  void LetGoOfSpentEvents();

  // ==== Immediate rule work ====

  void AdjustInstantly();
  // The hands, then the decks, that cards were added to or searched in.
  void ShuffleMarkedPiles();
  void UpdateDisabledZones();
  // Also writes FlowState::battle_damage.
  BattleOutcome CalculateBattleDamage();

  // ==== The dispatcher ====

  // For a unit's own queueing function. Everybody else calls that function, and never fills in a unit.
  ProcessingUnit& AddUnit(UnitType type);
  // Runs one step. Returns the length of the waiting messages, with the RUN_ bits.
  uint32_t ProcessUnits();
  // Takes back the summon that was queued last and keeps it, in place of any other, for the end of the chain.
  void DeferQueuedSummon(DuelCard* card);
  void QueueDeferredSummon();
  void QueueDeferredLpUnits();

  // ==== Queueing the flow. A queued unit runs before the running unit takes its next step ====

  void QueueTurn(uint8_t player);
  void QueueAdjust();
  void QueueRefreshZones();
  // Returns to the host, so that it can show what has been written.
  void QueuePause();
  void QueuePhaseWindow(uint16_t window_phase);
  void QueueIdleCommand();
  // As a player is offered the next action of a main or battle phase: the events that expired and the groups of events
  // that no record holds go, unless a script was given their group, which it may keep until the turn ends.
  void LetGoOfUnseenEvents();
  void QueueCollectTriggers(TriggerWindow window = {});
  // First offers both players their free-chain continuous effects.
  void QueueCollectTriggersAfterContinuous();
  void QueueQuickWindow(uint8_t player, bool no_free_chain = false);
  void QueueAddChain();
  // Adds the chosen links to the chain and opens a fresh quick window for the responder.
  void QueueAddChainAndRespond(uint8_t responder);
  // `next` is the trigger collection that follows the chain.
  void QueueSolveChain(TriggerWindow next = {});
  void QueueActivateEffect(DuelEffect* effect);
  void QueueContinuousEffect(uint8_t player, DuelEffect* effect, const RaisedEvent& event);
  // The record of a continuous effect that waits to run, held in the scripts' memory for the card whose effect it is:
  // nothing where that card may not hold it.
  std::optional<ContinuousRecord> MakeContinuousRecord(uint8_t player, DuelEffect* effect, const RaisedEvent& event);
  // Moves records to FlowState::queued_continuous and queues a unit to run each.
  void QueueContinuousRecords(ContinuousRecordList& records);
  // These three also queue the event that the function is to see.
  void QueueRunCost(DuelEffect* effect, uint8_t player, const RaisedEvent& event = kFreeChainEvent);
  void QueueRunTarget(DuelEffect* effect, uint8_t player, const RaisedEvent& event = kFreeChainEvent);
  void QueueRunOperation(DuelEffect* effect, uint8_t player, const RaisedEvent& event = kFreeChainEvent);
  // Leaves the closing command in the reply's first integer, and in its second whether another battle phase is due.
  void QueueBattle();
  // The two halves of a battle that a scripted damage calculation borrows.
  void QueueBattleDamageCalculation();
  void QueueBattleDamageStepEnd(DuelGroup* destroyed);
  void QueueCalculateDamage(DuelCard* card, DuelCard* target, bool counts_as_attack);
  // Resumes FlowState::parked_damage_unit.
  void QueueParkedDamageCalculation();
  void QueueNegateAttack();

  // ==== Queueing card operations. Most leave a result in the reply and in FlowState::operated_cards ====

  void QueueDraw(DuelEffect* effect, uint32_t reason, uint8_t by_player, uint8_t player, int32_t count);
  void QueueDamage(DuelEffect* effect, uint32_t reason, uint8_t by_player, DuelCard* reason_card, uint8_t player,
                   int32_t amount, bool is_step = false);
  void QueueRecover(DuelEffect* effect, uint32_t reason, uint8_t by_player, uint8_t player, int32_t amount,
                    bool is_step = false);
  void QueuePayLpCost(uint8_t player, int32_t cost, bool must_pay);
  void QueueRemoveCounter(uint32_t reason, DuelCard* card, uint8_t player, bool own, bool opponent,
                          uint16_t counter_type, uint16_t count);
  void QueueRemoveOverlay(uint32_t reason, DuelCard* card, uint8_t player, bool own, bool opponent, uint16_t min,
                          uint16_t max);
  void QueueEquip(uint8_t player, DuelCard* equip, DuelCard* target, bool face_up, bool is_step);
  void QueueGetControl(const CardSet& cards, DuelEffect* effect, uint8_t by_player, uint8_t new_controller,
                       uint16_t reset_phase = 0, uint8_t reset_count = 0, uint32_t zone = ZMASK_ANY_SLOT);
  void QueueGetControlCard(DuelCard* card, DuelEffect* effect, uint8_t by_player, uint8_t new_controller,
                           uint16_t reset_phase = 0, uint8_t reset_count = 0, uint32_t zone = ZMASK_ANY_SLOT) {
    QueueGetControl({card}, effect, by_player, new_controller, reset_phase, reset_count, zone);
  }
  void QueueSwapControl(DuelEffect* effect, uint8_t by_player, const CardSet& first, const CardSet& second,
                        uint16_t reset_phase, uint8_t reset_count);
  void QueueSwapControlCards(DuelEffect* effect, uint8_t by_player, DuelCard* first, DuelCard* second,
                             uint16_t reset_phase, uint8_t reset_count) {
    QueueSwapControl(effect, by_player, {first}, {second}, reset_phase, reset_count);
  }
  // The three entries of the rule removal: one card's unique-on-field conflict on one side, and the cards of
  // FlowState::rule_destroy_cards and rule_grave_cards.
  void QueueUniqueConflict(DuelCard* card, uint8_t player);
  void QueueRuleDestroy();
  void QueueRuleSendToGrave();
  void QueueZoneShortage();

  // `deferred`: the summon was requested while a chain was open.
  void QueueNormalSummon(uint8_t player, DuelCard* card, DuelEffect* procedure = nullptr, bool ignore_count = false,
                         uint8_t min_tributes = 0, uint32_t zone = ZMASK_MAIN_MONSTER, bool deferred = false);
  void QueueMonsterSet(uint8_t player, DuelCard* card, DuelEffect* procedure = nullptr, bool ignore_count = false,
                       uint8_t min_tributes = 0, uint32_t zone = ZMASK_MAIN_MONSTER, bool deferred = false);
  void QueueFlipSummon(uint8_t player, DuelCard* card, bool deferred = false);
  void QueueSpellTrapSet(uint8_t player, uint8_t to_player, DuelCard* card, DuelEffect* effect = nullptr);
  void QueueGroupSet(uint8_t player, uint8_t to_player, const CardSet& cards, bool confirm, DuelEffect* effect);
  void QueueProcedureSummon(uint8_t player, DuelCard* card, uint32_t summon_type = 0, bool deferred = false);
  void QueueSpecialSummon(const CardSet& cards, uint32_t summon_type, uint8_t player, uint8_t to_player,
                          bool ignore_condition, bool ignore_revive_limit, uint8_t positions, uint32_t zone);
  void QueueSpecialSummonStep(DuelCard* card, uint32_t summon_type, uint8_t player, uint8_t to_player,
                              bool ignore_condition, bool ignore_revive_limit, uint8_t positions, uint32_t zone);
  void QueueSpecialSummonComplete(DuelEffect* effect, uint8_t player);

  // Takes the cards that are already being destroyed out of `cards`. Location 0 is the graveyard.
  void QueueDestroy(CardSet& cards, DuelEffect* effect, uint32_t reason, uint8_t by_player,
                    uint8_t to_player = PLAYER_NONE, uint32_t location = 0, uint32_t sequence = 0);
  void QueueDestroyCard(DuelCard* card, DuelEffect* effect, uint32_t reason, uint8_t by_player,
                        uint8_t to_player = PLAYER_NONE, uint32_t location = 0, uint32_t sequence = 0) {
    CardSet cards{card};
    QueueDestroy(cards, effect, reason, by_player, to_player, location, sequence);
  }
  // The battle's stamped, kept-alive group: first spared or replaced where effects allow, later really destroyed.
  void QueueBattleDestroyCheck(DuelGroup* group);
  void QueueBattleDestroy(DuelGroup* group);
  void QueueRelease(const CardSet& cards, DuelEffect* effect, uint32_t reason, uint8_t by_player);
  void QueueReleaseCard(DuelCard* card, DuelEffect* effect, uint32_t reason, uint8_t by_player) {
    QueueRelease({card}, effect, reason, by_player);
  }
  void QueueSendTo(const CardSet& cards, DuelEffect* effect, uint32_t reason, uint8_t by_player,
                   uint8_t to_player = PLAYER_NONE, uint32_t location = ZONE_GRAVE, uint32_t sequence = 0,
                   uint32_t position = FACE_UP, bool send_activating = false);
  void QueueSendCardTo(DuelCard* card, DuelEffect* effect, uint32_t reason, uint8_t by_player,
                       uint8_t to_player = PLAYER_NONE, uint32_t location = ZONE_GRAVE, uint32_t sequence = 0,
                       uint32_t position = FACE_UP, bool send_activating = false) {
    QueueSendTo({card}, effect, reason, by_player, to_player, location, sequence, position, send_activating);
  }
  // For a kept-alive group whose cards already carry their reasons and destinations, and which the caller has checked
  // itself: only replacements can still hold them back.
  void QueueSendChecked(DuelGroup* group, DuelEffect* effect, uint32_t reason, uint8_t by_player);
  void QueueDiscardDeck(uint8_t player, uint8_t count, uint32_t reason);
  // The player chooses among FlowState::select_cards.
  void QueueDiscardHand(uint8_t player, uint8_t min, uint8_t max, uint32_t reason);
  void QueueSortDeckTop(uint8_t sorting_player, uint8_t deck_player, uint8_t count);
  // Queues nothing when there is no position, or when the card is there already.
  void QueueMoveToField(DuelCard* card, uint8_t moving_player, uint8_t to_player, uint32_t location, uint32_t positions,
                        bool enable = false, MoveMode mode = MoveMode::kOrdinary, bool pendulum_zone = false,
                        uint32_t zone = ZMASK_ANY_SLOT);
  // `enable`: the effects of a card that is flipped come into force.
  void QueueChangePosition(const CardSet& cards, DuelEffect* effect, uint8_t by_player, PositionChanges changes,
                           uint32_t flags = 0, bool enable = false);
  // For cards that already carry their `position_param`.
  void QueueStampedPositionChange(const CardSet& cards, DuelEffect* effect, uint8_t by_player, bool enable);
  void QueueChangeCardPosition(DuelCard* card, DuelEffect* effect, uint8_t by_player, uint8_t position,
                               uint32_t flags = 0, bool enable = false) {
    QueueChangePosition({card}, effect, by_player, {position, position, position, position}, flags, enable);
  }

  // Offers an operation's group to every continuous effect of the code, the turn player's first.
  void QueueReplaceEffects(uint32_t code, ReplaceForm form, DuelGroup* group);
  // These three offer one card of the group to its own replacement effects, each through QueueCardReplacement.
  void QueueDestroyReplace(DuelGroup* group, DuelCard* card, ReplaceForm form);
  void QueueReleaseReplace(DuelGroup* group, DuelCard* card);
  void QueueSendReplace(DuelGroup* group, DuelCard* card);
  void QueueCardReplacement(DuelEffect* effect, DuelGroup* group, DuelCard* card, bool is_destruction,
                            ReplaceForm form = ReplaceForm::kOrdinary);
  // Runs the operations of FlowState::replace_links.
  void QueueHeldReplacements();

  // A count of -1 tosses until a 0 comes up.
  void QueueTossCoin(DuelEffect* effect, uint8_t by_player, uint8_t player, int32_t count);
  void QueueTossDice(DuelEffect* effect, uint8_t by_player, uint8_t player, uint8_t count, uint8_t opponent_count);
  void QueueRockPaperScissors(bool repeat);

  // ==== Queueing selections: dialogues of several prompts ====

  // These two choose among the sets of ResetReleaseCandidates; ChosenCards gives the result.
  void QueueSelectRelease(uint8_t player, bool cancelable, uint8_t min, uint8_t max);
  void QueueSummonTribute(DuelCard* card, uint8_t player, bool cancelable, uint8_t min, uint8_t max, uint8_t to_player,
                          uint32_t zone = ZMASK_MAIN_MONSTER);
  void QueueChooseFusionMaterial(DuelEffect* effect, uint8_t player, DuelGroup* materials, DuelCard* must_use,
                                 uint16_t check_field, uint8_t not_material);
  void QueueSelectSynchroMaterial(uint8_t player, DuelCard* monster, uint16_t min, uint16_t max, DuelCard* required,
                                  DuelGroup* group);
  // Goes on as if the player had just chosen this tuner.
  void QueueSelectTunerMaterial(uint8_t player, DuelCard* monster, DuelCard* tuner, uint16_t min, uint16_t max,
                                DuelGroup* group);
  // Chooses among `xyz_candidates`.
  void QueueSelectXyzMaterial(uint8_t player, DuelCard* monster, uint16_t min, uint16_t max);

  // ==== Queueing prompts. The caller fills the FlowState lists first, and reads `reply` in its next step ====

  void QueueSelectIdleCommand(uint8_t player);
  void QueueSelectBattleCommand(uint8_t player);
  void QueueSelectEffectYesNo(uint8_t player, DuelCard* card, uint32_t text);
  void QueueSelectYesNo(uint8_t player, uint32_t text);
  void QueueSelectOption(uint8_t player);
  void QueueSelectChain(uint8_t player, uint8_t offered_count, bool forced = false);
  void QueueSelectCard(uint8_t player, uint8_t min, uint8_t max, bool cancelable = false);
  void QueueSelectUnselectCard(uint8_t player, uint8_t min, uint8_t max, bool cancelable, bool finishable);
  void QueueSelectTributeCards(uint8_t player, uint8_t min, uint8_t max, bool cancelable = false);
  void QueueSelectCounter(uint8_t player, uint16_t counter_type, uint16_t count, bool own, bool opponent);
  // A `max` of 0 asks for at least the sum instead of exactly the sum.
  void QueueSelectSum(uint8_t player, int32_t sum, uint8_t min, uint8_t max);
  void QueueSortCards(uint8_t player);
  // `blocked` holds the zones that may not be chosen, seen from the player.
  void QueueSelectPlace(uint8_t player, uint32_t blocked, uint8_t count = 1);
  void QueueSelectDisableField(uint8_t player, uint32_t blocked, uint8_t count);
  void QueueSelectPosition(uint8_t player, const DuelCard* card, uint8_t positions);
  void QueueAnnounceRace(uint8_t player, uint16_t count, uint32_t allowed);
  void QueueAnnounceAttribute(uint8_t player, uint16_t count, uint32_t allowed);
  void QueueAnnounceCard(uint8_t player);
  void QueueAnnounceNumber(uint8_t player);

  // ==== Step functions: the dispatcher calls one for each step of a unit ====

  StepResult StepAdjust(ProcessingUnit& unit);
  StepResult StepTurn(ProcessingUnit& unit);
  StepResult StepRefreshZones(ProcessingUnit& unit);
  StepResult StepCollectTriggers(ProcessingUnit& unit);
  StepResult StepQuickWindow(ProcessingUnit& unit);
  StepResult StepIdleCommand(ProcessingUnit& unit);
  StepResult StepPhaseWindow(ProcessingUnit& unit);
  StepResult StepBattle(ProcessingUnit& unit);
  StepResult StepCalculateDamage(ProcessingUnit& unit);
  StepResult StepAddChain(ProcessingUnit& unit);
  StepResult StepSolveChain(ProcessingUnit& unit);
  StepResult StepRunContinuous(ProcessingUnit& unit);
  StepResult StepRunCost(ProcessingUnit& unit);
  StepResult StepRunOperation(ProcessingUnit& unit);
  StepResult StepRunTarget(ProcessingUnit& unit);

  StepResult RunReleaseSelectUnit(ProcessingUnit& unit);
  StepResult RunTributeSelectUnit(ProcessingUnit& unit);
  StepResult RunDestroyUnit(ProcessingUnit& unit);
  StepResult RunReleaseUnit(ProcessingUnit& unit);
  StepResult RunSendToUnit(ProcessingUnit& unit);
  StepResult RunMoveToFieldUnit(ProcessingUnit& unit);
  StepResult RunChangePositionUnit(ProcessingUnit& unit);
  StepResult RunReplaceEffectUnit(ProcessingUnit& unit);
  StepResult RunDestroyReplaceUnit(ProcessingUnit& unit);
  StepResult RunReleaseReplaceUnit(ProcessingUnit& unit);
  StepResult RunSendToReplaceUnit(ProcessingUnit& unit);
  StepResult RunNormalSummonUnit(ProcessingUnit& unit);
  StepResult RunProcedureSummonUnit(ProcessingUnit& unit);
  StepResult RunSpecialSummonUnit(ProcessingUnit& unit);
  StepResult RunFlipSummonUnit(ProcessingUnit& unit);
  StepResult RunMonsterSetUnit(ProcessingUnit& unit);
  StepResult RunSpellTrapSetUnit(ProcessingUnit& unit);
  StepResult RunSpecialSummonStepUnit(ProcessingUnit& unit);
  StepResult RunGroupSetUnit(ProcessingUnit& unit);
  StepResult RunDrawUnit(ProcessingUnit& unit);
  StepResult RunDamageUnit(ProcessingUnit& unit);
  StepResult RunRecoverUnit(ProcessingUnit& unit);
  StepResult RunEquipUnit(ProcessingUnit& unit);
  StepResult RunGetControlUnit(ProcessingUnit& unit);
  StepResult RunSwapControlUnit(ProcessingUnit& unit);
  StepResult RunRuleRemovalUnit(ProcessingUnit& unit);
  StepResult RunZoneShortageUnit(ProcessingUnit& unit);
  StepResult RunPayLpCostUnit(ProcessingUnit& unit);
  StepResult RunRemoveCounterUnit(ProcessingUnit& unit);
  StepResult RunActivateEffectUnit(ProcessingUnit& unit);
  StepResult RunTossDiceUnit(ProcessingUnit& unit);
  StepResult RunTossCoinUnit(ProcessingUnit& unit);
  StepResult RunRockPaperScissorsUnit(ProcessingUnit& unit);
  StepResult RunSynchroMaterialSelectUnit(ProcessingUnit& unit);
  StepResult RunXyzMaterialSelectUnit(ProcessingUnit& unit);
  StepResult RunDiscardDeckUnit(ProcessingUnit& unit);
  StepResult RunRemoveOverlayUnit(ProcessingUnit& unit);
  StepResult RunPauseUnit(ProcessingUnit& unit);
  StepResult RunNegateAttackUnit(ProcessingUnit& unit);
  StepResult RunChooseFusionMaterialUnit(ProcessingUnit& unit);
  StepResult RunDiscardHandUnit(ProcessingUnit& unit);
  StepResult RunSortDeckTopUnit(ProcessingUnit& unit);

  StepResult PromptIdleCommand(ProcessingUnit& unit);
  StepResult PromptEffectYesNo(ProcessingUnit& unit);
  StepResult PromptBattleCommand(ProcessingUnit& unit);
  StepResult PromptYesNo(ProcessingUnit& unit);
  StepResult PromptOption(ProcessingUnit& unit);
  StepResult PromptSelectCard(ProcessingUnit& unit);
  StepResult PromptSelectChain(ProcessingUnit& unit);
  StepResult PromptSelectUnselectCard(ProcessingUnit& unit);
  StepResult PromptSelectPlace(ProcessingUnit& unit);
  StepResult PromptSelectPosition(ProcessingUnit& unit);
  StepResult PromptSelectTribute(ProcessingUnit& unit);
  StepResult PromptSelectCounter(ProcessingUnit& unit);
  StepResult PromptSelectSum(ProcessingUnit& unit);
  StepResult PromptSortCards(ProcessingUnit& unit);
  StepResult PromptAnnounceRace(ProcessingUnit& unit);
  StepResult PromptAnnounceAttribute(ProcessingUnit& unit);
  StepResult PromptAnnounceCard(ProcessingUnit& unit);
  StepResult PromptAnnounceNumber(ProcessingUnit& unit);

  // ==== State: the duel ====

  DuelInstance& duel;
  PerPlayer<PlayerState> players;
  DuelCard* temp_card = nullptr;  // Stands in where a rule query needs a card that does not exist.
  FlowState flow;
  ReplyBuffer reply;
  // Where the card of the last position prompt lay: the prompt names the card, which may lie where its chooser cannot
  // see it, such as in the opponent's deck.
  PackedLocation position_prompt_place;
  uint32_t options = 0;
  int32_t rule = 5;
  uint32_t global_flags = 0;
  uint32_t next_field_id = 1;  // Numbers cards, effects and chain candidates alike: lower is older.
  uint16_t next_copy_id = 1;

  // ==== State: the turn ====

  uint16_t turn_count = 0;
  PerPlayer<int16_t> player_turn_count{};
  uint16_t phase = 0;
  uint8_t turn_player = 0;
  PerPlayer<bool> window_passed{};
  PerPlayer<uint32_t> hint_timing{};
  bool hand_shuffle_allowed = true;
  bool phase_activity = false;
  PerPlayer<int32_t> summon_count{};
  PerPlayer<bool> extra_summon_used{};
  ActivityCounts activity_counts;
  std::array<std::map<uint32_t, CustomActivityCounter>, kActivityKinds> custom_activity_counters;  // By kind, by code.
  PerPlayer<std::unordered_map<uint32_t, uint32_t>> special_summon_code_uses;
  CodeLimitCounts code_limit_counts;
  DuelCard* attacker = nullptr;
  DuelCard* attack_target = nullptr;

  // ==== State: effects ====

  EffectRegistry effects_by_kind;
  // By flag code and player, how many effects were set aside when the flag was last reset while one of its code was.
  std::map<std::pair<uint32_t, uint8_t>, uint64_t> flag_resets;
  EffectMap<DuelEffect*> effect_creators;  // The effect that was resolving when the key was registered.
  // By creator, the effects that effect_creators gives it, so that undoing or forgetting one creator meets only its
  // own. Only looked up: its order is by address.
  std::unordered_map<const DuelEffect*, EffectSet> created_effects;
  EffectSet phase_reset_effects;
  EffectSet chain_reset_effects;
  EffectSet count_limited_effects;
  EffectSet spsummon_limit_effects;
  EffectMap<CardMap<DuelEffect*>> granted_copies;  // By granting effect, the copy that each card holds.
  std::deque<DuelCard*> refresh_list;
  PerPlayer<CardSet> unique_cards;

  // ==== State: the running script ====

  DuelEffect* reason_effect = nullptr;
  uint8_t reason_player = PLAYER_NONE;
  uint32_t copy_reset_flags = 0;  // For the effects that the running copy of a card's effects registers.
  uint8_t copy_reset_count = 0;
  uint32_t procedure_zone = 0;  // Of the summon procedure whose condition or operation runs; 0 outside one.
  uint32_t procedure_release_filter = 0;
  uint8_t fusion_not_material = 0;
  XyzCandidates xyz_candidates;
  bool preserve_deck_sequence = false;
  bool shuffle_check_off = false;
  bool self_destroy_check_off = false;

  // ==== State: kept up by the adjustment ====

  PerPlayer<bool> hand_reshuffle_pending{};
  PerPlayer<bool> deck_reshuffle_pending{};
  bool deck_reversed = false;
  bool control_lock_present = false;
  uint32_t control_lock_id = 0;
};

// Names the reason effect and player for the scripts called within a scope, and restores the previous ones after it.
class ReasonScope {
 public:
  ReasonScope(DuelField& field, DuelEffect* effect, uint8_t player)
      : field_(field),
        effect_(std::exchange(field.reason_effect, effect)),
        player_(std::exchange(field.reason_player, player)) {}
  ReasonScope(const ReasonScope&) = delete;
  ReasonScope& operator=(const ReasonScope&) = delete;
  ~ReasonScope() {
    field_.reason_effect = effect_;
    field_.reason_player = player_;
  }

 private:
  DuelField& field_;
  DuelEffect* effect_;
  uint8_t player_;
};

}  // namespace vantor
