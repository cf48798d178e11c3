// The bookkeeping of the duel flow: units, events, the chain, what prompts offer, and the state that operations share.
// It owns its containers, never the cards, effects and groups they point to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/flow/chain_candidates.h"
#include "core/flow/chain_link.h"
#include "core/flow/processing_unit.h"
#include "core/flow/raised_event.h"
#include "core/objects/card_set.h"
#include "core/objects/card_state.h"
#include "core/objects/effect_list.h"

namespace vantor {

template <typename T>
using PerPlayer = std::array<T, 2>;

// A delayed quick effect with the event it may still answer.
using DelayedQuick = std::pair<DuelEffect*, RaisedEvent>;
struct DelayedQuickLess {
  bool operator()(const DelayedQuick& a, const DelayedQuick& b) const;
};
using DelayedQuickSet = std::set<DelayedQuick, DelayedQuickLess>;

// A script function that decides what may be chained.
struct ChainLimit {
  int32_t function = 0;
  uint8_t player = PLAYER_NONE;
};

// How a trigger collection runs. The chain that it starts hands these on to the collection that follows the chain.
struct TriggerWindow {
  bool operator==(const TriggerWindow&) const = default;

  bool skip_triggers = false;
  bool no_free_chain = false;        // Its quick window offers only responses to events.
  bool no_free_chain_later = false;  // The same, for the collections that follow its chains.
};
inline constexpr TriggerWindow kDamageStepWindow{.no_free_chain_later = true};
inline constexpr TriggerWindow kResponsesOnlyWindow{.no_free_chain = true, .no_free_chain_later = true};
// No collection follows a chain of this window.
inline constexpr TriggerWindow kSummonNegationWindow{
    .skip_triggers = true, .no_free_chain = true, .no_free_chain_later = true};

// A damage calculation that a script asked for.
enum class ScriptedDamageCalc : uint8_t { kNone, kRunning, kEnding };
struct DamageCalculationState {
  // The requested pair when queued; from its first step on, the battle that it interrupted.
  DuelCard* attacker = nullptr;
  DuelCard* attack_target = nullptr;
  bool counts_as_attack = false;
  uint16_t interrupted_phase = 0;
  // Left here by the battle unit. The losers of a battle that another takes over are destroyed then, while the copy
  // that resumes it may still come to them: it must find them gone, never a group made since with their memory.
  GroupHold destroyed;
};

enum class DamageDealer : uint8_t { kNone, kAttacker, kTarget };

// The effects that still have zones to disable, during a refresh of the disabled zones.
struct ZoneRefreshLists {
  EffectVector by_operation;
  EffectVector monster_zones;
  EffectVector spell_zones;
};

inline constexpr uint8_t kNoWinner = 5;
inline constexpr size_t kMaxDice = 5;
inline constexpr size_t kMaxCoins = 20;

struct FlowState {
  // ---- Processing units ----
  UnitList units;              // The front is the unit being run.
  UnitList pending_units;      // Queued by the running step.
  UnitList deferred_lp_units;  // Damage and recovery set aside until the script completes the batch.
  // A summon requested while a chain was open waits here for the end of the chain.
  std::optional<ProcessingUnit> deferred_summon_unit;
  DuelCard* deferred_summon_card = nullptr;
  DamageCalculationState parked_damage_unit;  // Waits for the end of a chain while ScriptedDamageCalc::kRunning.

  // ---- What prompts offer; replies index these lists ----
  CardVector select_cards;
  CardVector unselect_cards;
  CardVector forced_selection;  // Cards that the next selection must include.
  CardVector summonable_cards;
  CardVector spsummonable_cards;
  CardVector repositionable_cards;
  CardVector msetable_cards;
  CardVector ssetable_cards;
  CardVector attackable_cards;
  ChainCandidates select_chains;
  std::vector<uint32_t> select_options;  // Text ids, announceable numbers, or a card filter program.
  EffectVector option_effects;           // The effect behind each option; null for the ordinary way.
  bool bp_allowed = false;
  bool to_main2_allowed = false;
  bool ep_allowed = false;

  // ---- Events ----
  EventList raised_events;  // Not yet processed.
  EventList single_events;  // Not yet processed, addressed to one card each.
  EventList new_events;     // Processed, waiting for the next trigger collection.
  EventList window_events;  // Those that the open window answers.
  EventList new_delayed_events;
  EventList delayed_events;
  EventList expired_events;  // Their groups are released when the next turn begins.
  // Expired too, their groups given to no script yet, but held by other records, such as the delayed events that the
  // window at the chain's end offers: each group goes once its own record is the last to hold it.
  EventList spent_events;
  EventList script_events;         // The front is what the running cost, target or operation function sees.
  EventList queued_script_events;  // One for each function unit that has not started yet.

  // ---- Triggers and quick effects ----
  WaitingLinkList new_forced_triggers;
  WaitingLinkList forced_triggers;
  WaitingLinkList new_optional_triggers;
  WaitingLinkList optional_triggers;
  WaitingLinkList held_forced_flip;
  WaitingLinkList held_optional_flip;
  WaitingLinkList deferred_triggers;
  WaitingLinkVector early_ignition_links;
  DelayedQuickSet new_delayed_quick;
  DelayedQuickSet delayed_quick;
  EffectMap<WaitingLink> forced_quick;
  PerPlayer<uint32_t> offered_count{};
  uint8_t trigger_player = PLAYER_NONE;
  bool hold_flip_triggers = false;
  bool no_quick_window = false;

  // ---- The chain ----
  // Each chosen link holds what it counts in the scripts' memory until it resolves or is dropped (see WaitingLink).
  WaitingLinkList new_chain_links;  // Chosen, not yet added.
  WaitingLinkVector chain;          // First link first.
  CardSet chain_activated_cards;
  CardSet flipped_by_effect;  // Their effects come into force when the resolving link is done.
  std::vector<ChainLimit> chain_limits;
  std::vector<ChainLimit> chain_limits_till_end;
  bool chain_adding = false;  // The newest link still lacks its costs or targets.
  bool chain_solving = false;

  // ---- Continuous and replacement effects ----
  ContinuousRecordList queued_continuous;
  ContinuousRecordList continuous_batch;
  // What each holds counts for the card whose effect it runs, as a link in the chain does.
  WaitingLinkList solving_continuous;                      // The back is the innermost run.
  std::array<ContinuousRecordList, 2> delayed_continuous;  // The turn player's, then the opponent's.
  WaitingLinkList replace_links;                           // Accepted during a battle; their operations run later.
  uint8_t continuous_player = PLAYER_NONE;
  bool continuous_solving = false;
  int32_t script_step_depth = 0;  // Cost, target and operation functions under way.

  // ---- Adjustment ----
  EffectSet removed_effects;  // Deleted when the next turn begins.
  CardMap<uint32_t> adjust_marks;
  PerPlayer<CardSet> adjust_cards;         // Monsters that must change sides.
  PerPlayer<CardSet> zone_shortage_cards;  // Trap monsters that must return to a spell/trap zone.
  CardSet unique_conflict_cards;
  CardSet rule_destroy_cards;
  CardSet rule_grave_cards;
  ZoneRefreshLists zone_refresh_lists;
  PerPlayer<bool> draw_failed{};
  uint8_t pending_winner = kNoWinner;
  uint8_t pending_win_reason = 0;
  bool readjust_requested = false;
  uint32_t adjust_rounds = 0;  // Since a player was last asked anything.
  bool skip_main2 = false;

  // ---- Summons and sets ----
  ProcedureMaterialArgs procedure_summon_args;  // Its groups are kept alive until the summon deletes them.
  CardSet spsummon_step_cards;                  // Placed one by one, waiting for the summon to be completed.
  CardSet cards_to_grave;                       // Found no zone.
  CardSet fusion_materials;
  CardSet custom_synchro_materials;
  uint8_t summons_in_progress = 0;
  bool summon_cancelable = false;
  bool dual_summoning = false;
  bool summon_negated = false;

  // ---- Other card operations ----
  CardSet operated_cards;  // What the last operation acted on.
  CardSet release_candidates;
  CardSet opponent_release_candidates;
  CardSet once_release_candidates;  // At most one of them may be chosen.
  EffectVector pending_release_effects;
  CardSet equip_step_cards;
  CardSet replaced_destroy_cards;
  CardSet indestructible_saved_cards;
  std::array<uint8_t, kMaxDice> dice_results{};
  std::array<uint8_t, kMaxCoins> coin_results{};
  int32_t coin_count = 0;

  // ---- Battle ----
  std::array<uint32_t, 2> battle_relation_ids{};  // Real field ids of the attacker and of its target.
  std::set<uint32_t> battle_cards;                // Those of the defender's monsters when the target was set.
  std::array<uint8_t, 2> battle_players{PLAYER_NONE, PLAYER_NONE};  // Controllers of attacker and target.
  PerPlayer<int32_t> battle_damage{};
  uint8_t battle_damage_reason_player = PLAYER_NONE;
  DamageDealer battle_damage_dealer = DamageDealer::kNone;
  CardSet battle_destroy_substitutes;
  ScriptedDamageCalc scripted_damage_calc = ScriptedDamageCalc::kNone;
  bool attack_cancelable = false;
  bool attack_target_lost = false;  // The attack must be replayed.
  bool changed_to_direct = false;
  bool damage_calculated = false;
  bool in_chain_attack = false;
  uint32_t chain_attacker_id = 0;
  DuelCard* chain_attack_only_target = nullptr;
};

}  // namespace vantor
