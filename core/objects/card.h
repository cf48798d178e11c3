// One card of a running duel: what is printed on it, where it is, what ties it to other cards, and the effects it
// carries. Its methods are spread over the card_*.cpp files by the topics named below.
//
// Properties such as the level or the attack are never stored. Every request computes them from the effects that apply
// at that moment, which may run scripts. An argument may be null only where a comment says so.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "common/byte_writer.h"
#include "common/packed_location.h"
#include "core/constants/cards.h"
#include "core/objects/card_profile.h"
#include "core/objects/card_set.h"
#include "core/objects/card_state.h"
#include "core/objects/chain_relations.h"
#include "core/objects/duel.h"
#include "core/objects/effect_list.h"
#include "core/script/object.h"
#include "core/script/param.h"

namespace vantor {

struct ChainLink;
enum class WalkCalls : uint8_t;

// The order in which prompts list cards: the turn player's first, by location and then by place. Face-down deck cards
// are ordered by what they are, which gives their real order away to nobody.
struct CardFieldOrderLess {
  bool operator()(const DuelCard* a, const DuelCard* b) const;
};

// Whether the card of that code is printed as a member of the set.
bool IsCodeInSet(uint32_t code, uint32_t set_code);
// The code that a few cards always have besides their own; 0 for all others.
uint32_t SecondCodeOf(uint32_t code);

class DuelCard : public ScriptObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kCard;
  static constexpr ScriptParamKind kParamKind = SPARAM_CARD;

  DuelCard(DuelInstance& owning_duel, uint32_t id, const CardProfile& printed);

  DuelField& field() const { return *duel.field; }

  // Place and status (card.cpp).
  PackedLocation GetPackedLocation() const;
  // Its slot in a zone, its place among the materials, or its index in a pile, cut to a byte.
  uint8_t Sequence() const {
    return pile_number.pile ? static_cast<uint8_t>(pile_number.pile->IndexOf(pile_number.stamp)) : current.sequence;
  }
  // For a card outside the piles' numbering: a slot, a material's place, a waiting partner's pile, or nowhere.
  void SetSequence(uint8_t sequence) {
    pile_number.pile = nullptr;
    current.sequence = sequence;
  }
  // For messages that list cards: deck cards are numbered as they are listed, not as they lie.
  uint8_t GetMessageSequence(DeckListingCounts& counts) const;
  PackedLocation GetMessageLocation(DeckListingCounts& counts) const;
  bool IsLocation(uint32_t mask) const { return current.IsLocation(mask); }
  bool IsPosition(uint32_t mask) const { return (current.position & mask) != 0; }
  bool HasPrintedType(uint32_t bits) const { return (profile.type & bits) != 0; }
  // Whether any of the bits is set.
  bool TestStatus(uint32_t bits) const { return (status & bits) != 0; }
  bool HasAllStatus(uint32_t bits) const { return (status & bits) == bits; }
  void SetStatus(uint32_t bits, bool on) { status = on ? status | bits : status & ~bits; }
  bool IsLocationPending() const { return TestStatus(CSTAT_LOCATION_PENDING); }
  // An operation saves the reason, reason effect and reason player it replaces, and gives them back to a card that
  // drops out of it.
  void SaveReason();
  void RestoreReason();
  // Writes a DMSG_CARD_HINT about this card.
  void WriteHint(uint8_t kind, uint32_t value) const;

  // Appends the card's query record (card_query.cpp).
  void WriteQuery(ByteBuffer& out, uint32_t flags, bool use_cache);

  // The effects that apply to the card (card_effect_search.cpp). Sorting covers what the list held before.
  void CollectEffects(uint32_t code, EffectList& list, bool sort = true);
  EffectList CollectEffects(uint32_t code) { return CollectEffects(std::initializer_list<uint32_t>{code}); }
  EffectList CollectEffects(std::initializer_list<uint32_t> codes);
  // Asks `ask` of each effect of `code` that applies to the card, oldest first, until one answers true, and answers
  // that one, or nothing: all of them, however many come before, each on the terms of the walks over a player's effects
  // (see VisitPlayerEffects), with `calls` the function that `ask` calls.
  template <typename Ask>
  DuelEffect* AskEffects(uint32_t code, WalkCalls calls, Ask ask) {
    return AskEffects(code, calls, &ask,
                      [](void* context, DuelEffect& effect) { return (*static_cast<Ask*>(context))(effect); });
  }
  DuelEffect* AskEffects(uint32_t code, WalkCalls calls, void* context, bool (*ask)(void*, DuelEffect&));
  // Without the field's effects, and without the in-force and immunity tests.
  void CollectEffectsUnchecked(uint32_t code, EffectList& list, bool sort = true);
  DuelEffect* GetAffectingEffect(uint32_t code);
  // The first whose value accepts `other`, which may be null.
  DuelEffect* GetAffectingEffectWithTarget(uint32_t code, DuelCard* other);
  // Whether the effect can reach the card, which it always can when it is null.
  bool IsSubjectToEffect(DuelEffect* effect);
  void RefreshImmunityCache();
  // The newest control effect, unless a control lock has overruled it.
  DuelEffect* GetDecidingControlEffect();
  // The creation number of the oldest control effect that a lock leaves in force.
  uint32_t OldestControlThatCounts();
  ResolvedControl ResolveControler();

  // Computed properties (card_properties.cpp).
  bool CanHaveLevel() const { return !HasPrintedType(CTYPE_XYZ | CTYPE_LINK) && !TestStatus(CSTAT_NO_PRINTED_STATS); }
  // Whether it has a level, an attribute, a race, attack and defence at all.
  bool HasMonsterProperties();
  uint32_t GetCode();
  uint32_t GetSecondCode();
  uint32_t GetOriginalCode() const;
  CodePair GetOriginalCodeRule() const;
  uint32_t GetType();
  uint32_t GetLevel();
  uint32_t GetRank();
  uint32_t GetLink() const;
  uint32_t GetLinkMarker() const;
  uint32_t GetAttribute();
  uint32_t GetRace();
  uint32_t GetLeftScale();
  uint32_t GetRightScale();
  // A spell or trap card in a main spell/trap zone that EFC_CHANGE_TYPE made into something else: its effects rest.
  bool IsRetypedSpellTrap();
  // Makes one APROP_ property read as `value` until the outermost script call ends.
  void AssumeProperty(uint8_t kind, uint32_t value);

  // Attack and defence (card_attack_defense.cpp).
  AttackDefense CalculateBaseAttackDefense();
  AttackDefense CalculateAttackDefense();
  int32_t GetBaseAttack() { return CalculateBaseAttackDefense().attack; }
  int32_t GetBaseDefense() { return CalculateBaseAttackDefense().defense; }
  int32_t GetAttack() { return CalculateAttackDefense().attack; }
  int32_t GetDefense() { return CalculateAttackDefense().defense; }
  // The values that damage calculation uses.
  int32_t GetBattleAttack();
  int32_t GetBattleDefense();

  // Sets, and what the card counts as when it is material (card_views.cpp). The summoned card may be null.
  bool IsSetCard(uint32_t set_code);
  bool IsOriginalSetCard(uint32_t set_code) const;
  bool IsPreviousSetCard(uint32_t set_code) const;
  bool IsFusionSetCard(uint32_t set_code);
  bool IsLinkSetCard(uint32_t set_code);
  // Asks about the card whose effect special summoned this one.
  bool IsSpecialSummonSetCard(uint32_t set_code) const;
  // The values of its EFC_ADD_SET_CODE effects, for a snapshot.
  std::vector<uint16_t> GetAddedSetCodes();
  uint32_t GetFusionType();
  uint32_t GetSynchroType();
  uint32_t GetXyzType();
  uint32_t GetLinkType();
  // These two may carry a second level in their high half.
  uint32_t GetSynchroLevel(DuelCard* synchro_card);
  uint32_t GetRitualLevel(DuelCard* ritual_card);
  // 0, or the level with the least number of materials that the card demands in bits 12 to 15.
  uint32_t IsXyzLevel(DuelCard* xyz_card, uint32_t level);
  uint32_t GetFusionAttribute(uint8_t player);
  uint32_t GetLinkAttribute(uint8_t player);
  uint32_t GetLinkRace(uint8_t player);
  uint32_t GetAttributeInGrave(uint8_t player);
  uint32_t GetRaceInGrave(uint8_t player);

  // Links and columns (card_geometry.cpp). Zone masks are seen from the card's controller.
  bool IsLinkMarker(uint32_t mask) const { return (GetLinkMarker() & mask) != 0; }
  uint32_t GetLinkedZone() const;
  uint32_t GetMutualLinkedZone() const;
  CardSet GetLinkedGroup() const;
  CardSet GetMutualLinkedGroup() const;
  bool IsLinkState() const;
  bool IsExtraLinkState() const;
  uint32_t GetColumnZone(uint32_t locations) const;
  CardSet GetColumnGroup() const;
  bool IsAllColumn() const;

  // The effects that the card carries (card_effects.cpp).
  // Returns the effect's new `field_id`, or 0 when it is refused.
  uint32_t RegisterEffect(DuelEffect* effect);
  // Does nothing for an effect that is not on the card.
  void UnregisterEffect(DuelEffect* effect);
  // An effect with an action that answers nothing any more leaves the card's own lists and stays on the card, as the
  // field's effects leave the registry alone (see EffectRegistry::SetAside); restored, it takes its place among the
  // others of its code again. Both do nothing for an effect that is not on the card, or is already where they would
  // put it.
  void SetEffectAside(DuelEffect* effect);
  void RestoreEffect(DuelEffect* effect);
  // The effects of one of the card's lists, those that are set aside from it included, each at its place. A walk that
  // removes or renews effects must not miss one that a new function would restore.
  EffectVector EffectsOf(const EffectsByCode& container) const;
  // Both return the copy id that the new effects carry, or -1 for a normal monster's code.
  int32_t CopyEffect(uint32_t code, uint32_t reset_flags, uint16_t reset_count);
  int32_t ReplaceEffect(uint32_t code, uint32_t reset_flags, uint16_t reset_count);
  // Lets the card's own script register its effects.
  void RunInitialEffect();
  // Every effect registered on the card, in the order of creation.
  EffectVector GetRegisteredEffects() const;

  // Effects in and out of force, and resets (card_reset.cpp).
  void RegisterFieldEffects();
  void UnregisterFieldEffects();
  void SetEffectsInForce(bool on);
  void RefreshDisableStatus();
  // Marks the cards that its disabling effects reach for a refresh.
  void AdjustAffectedCards();
  // `value` is RSTF_ flags, a card code, an effect code, a copy id or a phase, as the RSTF_ `kind` says.
  void ApplyReset(uint32_t value, uint32_t kind);

  // Overlay materials, equip cards and targets (card_attachments.cpp).
  void AddOverlayCards(const CardSet& cards);
  // Only for a card that is nowhere.
  void AddOverlayCard(DuelCard* material);
  void DetachOverlayCard(DuelCard* material);
  void EquipTo(DuelCard* target, bool write_message = true);
  void Unequip();
  int CountUnionEquips() const;
  int CountSecondUnionEquips() const;
  void SetCardTarget(DuelCard* target);
  void CancelCardTarget(DuelCard* target);
  void ClearCardTargets();
  // Takes the target out of `targets` alone, and lets go of what the tie counted; answers whether it was there.
  bool ForgetTarget(DuelCard* target);

  // Relations and redirects (card_relations.cpp).
  void CreateRelation(DuelCard* card, uint32_t reset_flags);
  bool IsRelateToCard(const DuelCard* card) const;
  void ReleaseRelation(DuelCard* card);
  // The relations to cards that end at any of the RSTF_ events.
  void EndRelations(uint32_t events);
  void CreateChainRelation(const ChainLink& link);
  // The same, for the core's own candidate, whose relation `keeper` keeps (see DuelInstance::KeepFor).
  void CreateChainRelationKeptBy(const ScriptOwner& keeper, const ChainLink& link);
  bool IsRelateToChain(const ChainLink& link) const;
  void ReleaseChainRelation(const ChainLink& link);
  void CreateEffectRelation(DuelEffect* effect);
  bool IsRelateToEffect(const DuelEffect* effect) const;
  void ReleaseEffectRelation(DuelEffect* effect);
  void ClearEffectRelation();
  // Records the materials of its summon, which may be none, and runs its material checks.
  void SetMaterial(const CardSet& cards);
  // Where the card goes instead: the location in the low half and a deck sequence in the high half, or 0.
  uint32_t GetLeaveFieldDest();
  uint32_t GetRedirectDestination(uint8_t location);

  // Counters (card_counters.cpp). With `singly`, as many are placed as fit.
  void SetTurnCounter(uint16_t value);
  uint32_t GetCounter(uint16_t type) const;
  // A card holds counters of a few dozen kinds at most.
  bool HasRoomForCounter(uint16_t type) const;
  bool IsCanHaveCounter(uint16_t type);
  // `location` is where the card will be; 0 asks about it as it stands.
  bool IsCanAddCounter(uint8_t player, uint16_t type, uint16_t count, bool singly, uint32_t location);
  bool AddCounter(uint8_t player, uint16_t type, uint16_t count, bool singly);
  bool RemoveCounter(uint16_t type, uint16_t count);
  void CollectCounterPermits(uint32_t code, EffectList& list, bool sort = true) const;
  void WriteCounterMessage(uint8_t message_type, uint16_t type, uint32_t count) const;

  // Normal summons and sets. `procedure` may be null in IsSummonable and IsMSetable.
  bool CheckCostEffects(uint32_t code, uint8_t player);
  bool CheckCostEffectsWithType(uint32_t code, uint8_t player, uint32_t summon_type);
  TributeRequirement GetTributeRequirement();
  TributeRequirement GetSetTributeRequirement();
  PlainSummon CollectSummonProcedures(uint8_t player, EffectList& list, bool ignore_count, int min_tributes,
                                      uint32_t zone);
  PlainSummon CollectSetProcedures(uint8_t player, EffectList& list, bool ignore_count, int min_tributes,
                                   uint32_t zone);
  bool CheckSummonProcedure(DuelEffect* procedure, uint8_t player, bool ignore_count, int min_tributes, uint32_t zone);
  bool CheckSetProcedure(DuelEffect* procedure, uint8_t player, bool ignore_count, int min_tributes, uint32_t zone);
  bool CheckProcedureCondition(DuelEffect* procedure, int min_tributes, uint32_t zone, uint32_t release_filter);
  bool IsSummonableCard() const;
  bool IsSummonable(uint8_t player, bool ignore_count, DuelEffect* procedure, int min_tributes, uint32_t zone);
  bool IsMSetable(uint8_t player, bool ignore_count, DuelEffect* procedure, int min_tributes, uint32_t zone);
  bool IsSSetable(uint8_t player, bool ignore_location);
  bool IsCanBeFlipSummoned(uint8_t player);
  bool IsSummonNegatable(uint32_t summon_type, DuelEffect* effect);

  // Special summons. `effect`, the summoning one, may be null.
  void SaveSpecialSummonInfo(DuelEffect* effect);
  void CollectSpecialSummonProcedures(uint8_t player, EffectList& list, uint32_t summon_type,
                                      const ProcedureMaterialArgs& args = {});
  bool CheckSpecialSummonProcedure(DuelEffect* procedure, const ProcedureMaterialArgs& args);
  // The procedures that summon a group of cards at once.
  void CollectFieldSpecialSummonProcedures(uint8_t player, EffectList& list);
  bool IsSpecialSummonableCard();
  bool IsFusionSummonableCard(uint32_t summon_type);
  // Whether one of its procedures can be used now; summon type 0 stands for any.
  bool IsSpecialSummonable(uint8_t player, uint32_t summon_type, const ProcedureMaterialArgs& args = {});
  bool IsCanBeSpecialSummoned(DuelEffect* effect, uint32_t summon_type, uint8_t positions, uint8_t summoning_player,
                              uint8_t target_player, bool ignore_condition, bool ignore_revive_limit, uint32_t zone);
  uint8_t FilterSummonPositions(DuelEffect* effect, uint32_t summon_type, uint8_t positions, uint8_t player,
                                uint8_t target_player);

  // What may be done to the card. `effect` may be null.
  bool IsCanBeDisabledByEffect(DuelEffect* effect, bool monster_effect);
  bool IsDestructable() const;
  bool IsEffectDestructable(DuelEffect* effect, uint8_t player);
  DuelEffect* GetIndestructableEffect(DuelEffect* effect, uint8_t player);
  bool IsReleasable(uint8_t player, uint32_t reason);
  bool IsReleasableForTribute(uint8_t player, DuelCard* summoned);
  bool IsReleasableByEffect(uint8_t player, DuelEffect* effect);
  bool IsAbleToRemove(uint8_t player, uint8_t position, uint32_t reason);
  bool IsAbleToGrave(uint8_t player);
  bool IsAbleToHand(uint8_t player);
  bool IsAbleToDeck(uint8_t player, bool ignore_status = false);
  bool IsAbleToExtra(uint8_t player);
  // As a cost, the card must really arrive there.
  bool IsAbleToRemoveAsCost(uint8_t player, uint8_t position);
  bool IsAbleToGraveAsCost(uint8_t player);
  bool IsAbleToHandAsCost(uint8_t player);
  bool IsAbleToDeckAsCost(uint8_t player);
  bool IsAbleToExtraAsCost(uint8_t player);
  bool IsAttackable();
  bool IsChainAttackable(uint8_t player);
  // By the player's own command.
  bool IsPositionChangeable(uint8_t player);
  // At all.
  bool IsCanChangePosition() const;
  bool IsCanTurnSet(uint8_t player);
  bool IsAbleToChangeControler();
  bool IsControlerCanBeChanged(bool ignore_zone, uint32_t zone);
  bool IsCanBeBattleTarget(DuelCard* attacker);
  bool IsCanBeEffectTarget(DuelEffect* effect, uint8_t player);
  bool IsCanOverlay(uint8_t player);

  // The card as material. The summoned card and the tuner may be null.
  bool IsCanBeFusionMaterial(DuelCard* fusion_card, uint32_t summon_type);
  bool IsCanBeSynchroMaterial(DuelCard* synchro_card, DuelCard* tuner = nullptr);
  bool IsCanBeRitualMaterial(DuelCard* ritual_card);
  bool IsCanBeXyzMaterial(DuelCard* xyz_card);
  bool IsCanBeLinkMaterial(DuelCard* link_card);
  bool CheckFusionSubstitute(DuelCard* fusion_card);
  bool IsTuner(DuelCard* synchro_card);
  bool IsNotTuner(DuelCard* synchro_card);

  // The card as a fusion monster. `candidates` and `must_use` may be null.
  bool CheckFusionMaterial(DuelGroup* candidates, DuelCard* must_use, uint32_t check_flags, bool not_material);
  // Queues the selection.
  void SelectFusionMaterial(uint8_t player, DuelGroup* candidates, DuelCard* must_use, uint32_t check_flags,
                            bool not_material);

  // The card's rule that only one such card may be on the field.
  bool MatchesUniqueCode(DuelCard* other);
  // The face-up cards that the rule covers as `player` sees it, but for `excluded`, which may be null.
  CardSet CollectUniqueMatches(uint8_t player, DuelCard* excluded = nullptr);

  const uint32_t card_id;  // Its place in the order of creation.
  CardProfile profile;
  uint8_t owner = PLAYER_NONE;
  uint32_t status = 0;  // CSTAT_

  CurrentPlace current;         // Only the place and the reason. Controller none and location 0: the card is nowhere.
  PileNumber pile_number;       // Set by the field's piles alone.
  CardSnapshot previous;        // Its last place, and its properties when it last left the field.
  CardSnapshot special_summon;  // The card whose effect last special summoned it.
  // The interim value of each property that is being computed. The place and reason are save slots: `position` from
  // the start of its battle, `sequence` for a move to the field, the rest for SaveReason.
  CardSnapshot computing;
  uint16_t properties_in_progress = 0;  // See PropertyGuard.
  uint8_t assume_kind = APROP_NONE;
  uint32_t assume_value = 0;
  QueryMemory query_memory;

  uint32_t field_id = 0;       // Renewed whenever it moves, changes side or is summoned.
  uint32_t real_field_id = 0;  // Renewed only when it is placed somewhere.
  uint16_t turn_id = 0;        // The turn in which it was last placed.
  uint16_t turn_counter = 0;

  uint8_t summon_player = 0;
  uint32_t summon_info = 0;  // The SUMT_ type, with the location it was summoned from at SUMT_LOCATION_SHIFT.
  uint32_t spsummon_once_code = 0;
  std::array<uint16_t, 2> summon_limit_tally{};  // Each player's special summons, for the limits it carries.

  // Stamped by queued operations.
  CardDestination destination;
  PositionRequest position_param;
  SpecialSummonRequest spsummon_param;
  MoveToFieldRequest target_zone;
  // Valid only during the selection that wrote them.
  uint32_t release_value = 0;  // How many tributes it counts for.
  uint32_t sum_value = 0;      // One or two 16-bit values for a sum, or class bits for an xyz summon.

  // This turn's battles.
  uint8_t attack_announce_count = 0;
  uint8_t attacks_declared = 0;  // Attacks that are over, however they ended.
  uint8_t attacked_count = 0;    // Attacks that reached the damage step.
  bool direct_attack_ok = false;
  bool attack_all_usable = false;
  uint8_t battle_controller = 0;   // Its controller when the battle began.
  CardTally attack_targets_tally;  // The targets of `attacks_declared`.
  CardTally attacked_tally;        // The targets of `attacked_count`.
  CardTally battled_tally;
  std::map<uint32_t, int32_t> indestructible_counts;  // By an effect's `field_id`: how often it has spared the card.

  // The rule that only one such card may be on the field.
  static constexpr uint32_t kUniqueByFunction = 1;
  static constexpr uint32_t kUniqueUnsettled = 0xffffffff;
  uint32_t unique_code = 0;  // 0 without such a rule; a card code; or kUniqueByFunction.
  ScriptRef unique_function = 0;
  uint32_t unique_location = 0;
  bool unique_own = false;
  bool unique_opponent = false;
  uint32_t unique_conflict = 0;  // The `field_id` of the one matching card, 0, or kUniqueUnsettled after a clash.
  DuelEffect* unique_effect = nullptr;

  DuelCard* equip_target = nullptr;
  DuelCard* previous_equip_target = nullptr;
  CardSet equipped_cards;
  DuelCard* overlay_holder = nullptr;
  CardVector overlay_materials;  // A material's sequence is its index here.
  uint32_t previous_overlay_count = 0;
  CardSet materials;  // Of its summon.
  CardSet targets;
  CardSet targeted_by;
  CardMap<KeptShare> kept_for_targets;  // What each of `targets` counted, for its keeper to let go of with the tie.
  struct Relation {
    uint32_t reset_flags;  // That end it.
    KeptShare kept;        // For its keeper to let go of when it ends.
  };
  CardMap<Relation> relations;
  ChainRelations chain_relations;
  std::map<uint16_t, CounterCounts> counters;

  // Its effects, by whom they apply to.
  EffectsByCode single_effects;    // The card itself.
  EffectsByCode field_effects;     // Registered with the field while the card is in their range.
  EffectsByCode equip_effects;     // The card it is equipped to.
  EffectsByCode target_effects;    // The cards it targets.
  EffectsByCode material_effects;  // The card that holds it as overlay material.
  struct EffectEntry {
    EffectsByCode* container;
    EffectsByCode::iterator position;  // Meaningless while it is set aside.
    EffectPlace place{};               // Kept while it is set aside.
    bool aside = false;
  };
  EffectMap<EffectEntry> effect_index;
  uint64_t effects_filed = 0;     // Orders the places of its effects.
  EffectVector immunity_effects;  // Oldest first; see RefreshImmunityCache.
  int immunity_walks = 0;         // Under way; only the outermost drops those left blank (see IsCardImmune).
};

}  // namespace vantor
