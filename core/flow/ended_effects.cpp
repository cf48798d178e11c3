/*
 * Finds the effects that nothing holds any more by marking and sweeping. The Add functions gather
 * into one PointedAt what the flow, the field, the cards and the duel refer to, and labels are
 * then followed among the ended effects that stay. Of the unmarked effects outside
 * effects_by_kind, deleted ones go at once, while live ones go only if a collection finds that no
 * script reaches them. State that gains a new pointer to an effect must be added to one of these
 * functions, or the effect could be let go while still pointed at.
 */
#include "core/flow/ended_effects.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/field/field.h"

namespace vantor {
namespace {

// What the duel's state points at. Only looked up: its order is by address.
class PointedAt {
 public:
  bool contains(const DuelEffect* effect) const { return effects_.contains(effect); }

  // Answers whether it is newly pointed at.
  bool Add(const DuelEffect* effect) { return effect && effects_.insert(effect).second; }
  void Add(const RaisedEvent& event) { Add(event.reason_effect); }
  void Add(const CardSnapshot& snapshot) { Add(snapshot.reason_effect); }
  // A link also holds effects at second hand, through its event and its handler's snapshot, and
  // their reason effects must last as long as the link does.
  void Add(const ChainLink& link) {
    Add(link.effect);
    Add(link.disable_reason);
    Add(link.event);
    Add(link.handler_state.snapshot);
    AddAll(link.permits);
  }
  void Add(const ContinuousRecord& record) {
    Add(record.effect);
    Add(record.event);
  }
  void Add(const DelayedQuick& quick) {
    Add(quick.first);
    Add(quick.second);
  }
  // The element type picks the overload of Add, so a range may hold effects, events, links or
  // records. Null effects are passed over.
  template <typename Range>
  void AddAll(const Range& range) {
    for (const auto& entry : range) Add(entry);
  }

 private:
  std::unordered_set<const DuelEffect*> effects_;
};

// A label is looked at even once its object is deleted, to be found deleted.
const DuelEffect* LabelEffect(const DuelEffect& effect) {
  // The kind is checked before the cast, as a label may be another sort of object. Null stands for
  // no label or one that is no effect, and Add ignores it.
  const ScriptObject* label = effect.label_object.pointee();
  return label && label->object_kind() == ObjectKind::kEffect ? static_cast<const DuelEffect*>(label) : nullptr;
}

// An ended effect that stays keeps the one that it labels, and so on: a chain of labels among ended effects goes whole
// once nothing else points at it.
void AddLabelsOfThoseThatStay(PointedAt& pointed, const DuelInstance& duel) {
  std::vector<const DuelEffect*> staying;
  // Must run after the other Add functions, since it starts from what they marked. Live effects
  // need no start here, because AddDuel has added their labels.
  for (const auto& effect : duel.effects) {
    if (effect->IsDeleted() && pointed.contains(effect.get())) staying.push_back(effect.get());
  }
  while (!staying.empty()) {
    const DuelEffect* label = LabelEffect(*staying.back());
    staying.pop_back();
    // Add answers true only the first time, so a ring of labels ends. If a marked ended effect A
    // labels an ended B that labels A, B is added and followed, then A is found present and the
    // loop stops. Were neither marked, neither would be a start and both would go.
    if (pointed.Add(label) && label->IsDeleted()) staying.push_back(label);
  }
}

// An empty unit list passes too. A script call in progress does not, even when no other unit
// waits.
bool OnlyTheTurnIsUnderWay(const DuelField& field) {
  const FlowState& flow = field.flow;
  const auto turn_only = [](const UnitList& units) {
    return std::ranges::all_of(units, [](const ProcessingUnit& unit) { return unit.type == PROC_TURN; });
  };
  return field.duel.script_host.nesting_depth == 0 && turn_only(flow.units) && flow.pending_units.empty() &&
         flow.deferred_lp_units.empty() && !flow.deferred_summon_unit;
}

void AddFlow(PointedAt& pointed, const FlowState& flow) {
  for (const EventList* events : {&flow.raised_events, &flow.single_events, &flow.new_events, &flow.window_events,
                                  &flow.new_delayed_events, &flow.delayed_events, &flow.expired_events,
                                  &flow.spent_events, &flow.script_events, &flow.queued_script_events}) {
    pointed.AddAll(*events);
  }
  for (const WaitingLinkList* links :
       {&flow.new_forced_triggers, &flow.forced_triggers, &flow.new_optional_triggers, &flow.optional_triggers,
        &flow.held_forced_flip, &flow.held_optional_flip, &flow.deferred_triggers, &flow.new_chain_links,
        &flow.solving_continuous, &flow.replace_links}) {
    pointed.AddAll(*links);
  }
  pointed.AddAll(flow.early_ignition_links);
  pointed.AddAll(flow.chain);
  pointed.AddAll(flow.select_chains);
  // The map holds effects both as keys and inside the waiting links, and both are marked.
  for (const auto& [effect, link] : flow.forced_quick) {
    pointed.Add(effect);
    pointed.Add(link);
  }
  pointed.AddAll(flow.new_delayed_quick);
  pointed.AddAll(flow.delayed_quick);
  pointed.AddAll(flow.queued_continuous);
  pointed.AddAll(flow.continuous_batch);
  for (const ContinuousRecordList& records : flow.delayed_continuous) pointed.AddAll(records);
  // After the check in LetGoOfEndedEffects the last two lists are empty and the first holds turn
  // units alone. Marking them anyway keeps this function from resting on that check.
  for (const UnitList* units : {&flow.units, &flow.pending_units, &flow.deferred_lp_units}) {
    for (const ProcessingUnit& unit : *units) pointed.Add(unit.effect);
  }
  pointed.AddAll(flow.option_effects);
  pointed.AddAll(flow.removed_effects);
  pointed.AddAll(flow.zone_refresh_lists.by_operation);
  pointed.AddAll(flow.zone_refresh_lists.monster_zones);
  pointed.AddAll(flow.zone_refresh_lists.spell_zones);
  pointed.AddAll(flow.pending_release_effects);
}

void AddField(PointedAt& pointed, const DuelField& field) {
  pointed.Add(field.reason_effect);
  // Both sides of these tables are marked, keys included, since letting go of either would leave a
  // dangling pointer in the entry.
  for (const auto& [created, creator] : field.effect_creators) {
    pointed.Add(created);
    pointed.Add(creator);
  }
  for (const auto& [creator, created] : field.created_effects) {
    pointed.Add(creator);
    pointed.AddAll(created);
  }
  for (const EffectSet* effects : {&field.phase_reset_effects, &field.chain_reset_effects, &field.count_limited_effects,
                                   &field.spsummon_limit_effects}) {
    pointed.AddAll(*effects);
  }
  for (const auto& [granting, copies] : field.granted_copies) {
    pointed.Add(granting);
    for (const auto& [card, copy] : copies) pointed.Add(copy);
  }
}

// A card keeps the effects that are keys of its effect_index, deleted or not, as well as those
// that its four snapshots name as a reason.
void AddCards(PointedAt& pointed, const DuelInstance& duel) {
  for (const auto& card : duel.cards) {
    const std::initializer_list<const CardSnapshot*> snapshots = {&card->current, &card->previous,
                                                                  &card->special_summon, &card->computing};
    for (const CardSnapshot* snapshot : snapshots) {
      pointed.Add(*snapshot);
    }
    pointed.Add(card->unique_effect);
    pointed.AddAll(card->immunity_effects);
    for (const auto& [effect, entry] : card->effect_index) pointed.Add(effect);
    card->chain_relations.ForEachEffect([&pointed](const DuelEffect* effect) { pointed.Add(effect); });
  }
}

void AddDuel(PointedAt& pointed, const DuelInstance& duel) {
  for (const auto& effect : duel.effects) {
    // Only live effects keep their labels here. If deleted ones did too, a chain of ended effects
    // would hold itself in place although nothing else pointed at it.
    if (!effect->IsDeleted()) pointed.Add(LabelEffect(*effect));
  }
  pointed.AddAll(duel.copy_discard_effects);
  // A parameter's object is an effect only under this kind, so the kind is tested before the cast.
  for (const ScriptParam& param : duel.script_host.pending_params) {
    if (param.kind == SPARAM_EFFECT) pointed.Add(static_cast<const DuelEffect*>(param.object));
  }
}

}  // namespace

void LetGoOfEndedEffects(DuelField& field) {
  DuelInstance& duel = field.duel;
  // Has to come before any marking: the state of other units is not searched in full, only their
  // effect member.
  if (!OnlyTheTurnIsUnderWay(field)) return;
  PointedAt pointed;
  AddFlow(pointed, field.flow);
  AddField(pointed, field);
  AddCards(pointed, duel);
  AddDuel(pointed, duel);
  AddLabelsOfThoseThatStay(pointed, duel);
  std::unordered_set<const DuelEffect*> ended;
  std::vector<DuelEffect*> loose;  // Live, but only scripts may hold them, in the order made.
  for (const auto& effect : duel.effects) {
    // The registry is asked directly instead of being marked, so an effect listed there stays even
    // when nothing else points at it.
    if (pointed.contains(effect.get()) || field.effects_by_kind.Contains(effect.get())) continue;
    if (effect->IsDeleted()) {
      ended.insert(effect.get());
    } else {
      loose.push_back(effect.get());
    }
  }
  // A full collection reads the whole heap: it is made once enough loose effects have come since the last, as many
  // again as it left and some more, so that a script that keeps its effects makes it ever more seldom.
  if (loose.size() >= duel.loose_effects_weighed_at) {
    const std::vector<DuelEffect*> unreached = duel.script_host.EffectsNoScriptReaches(loose);
    ended.insert(unreached.begin(), unreached.end());
    // With 1000 loose effects of which 400 are unreached, 600 stay, and the next collection waits
    // for 1200 plus the constant. If none stay, the constant alone is the threshold.
    duel.loose_effects_weighed_at = 2 * (loose.size() - unreached.size()) + kLooseEffectsBetweenWeighings;
  }
  // Letting go waits until the loop over duel.effects is over, and takes the deleted and the
  // unreached together.
  if (!ended.empty()) duel.LetGoOfEffects(ended);
}

}  // namespace vantor
