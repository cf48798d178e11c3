// The `Card` functions about a card's ties: its materials, equip cards, targets, battles, and what it is related to.
#include <cstdint>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/scriptlib/card_library.h"

namespace vantor {
namespace {

// Answers scripts about a card's ties to other cards, to effects and to the chain, and lets them
// make or break some of these ties. Much of the table exposes sets and methods of DuelCard
// directly, and the helpers step in where an answer must be put together or a missing value
// handled. Questions about battle and the chain combine the card with duel-wide state reached
// through card->field(), so their answers change as the duel goes on.
void SetMaterial(DuelCard* card, OrNil<DuelGroup*> materials) {
  // A script that passes nil hands over an empty set, not a null group.
  card->SetMaterial(materials.given ? materials.value->cards : CardSet());
}

// The two kinds of union never share a monster.
template <uint32_t kLimitCode>
bool CanEquipTo(DuelCard* card, DuelCard* target) {
  // The card must first have an effect of kLimitCode that accepts this target. Then a card under
  // EFC_SECOND_UNION_EQUIP is refused if the target already bears one equip counted by
  // CountUnionEquips, and the reverse holds for EFC_UNION_EQUIP. A further union of the same kind
  // is not refused here.
  return card->GetAffectingEffectWithTarget(kLimitCode, target) &&
         !(card->GetAffectingEffect(EFC_SECOND_UNION_EQUIP) && target->CountUnionEquips() != 0) &&
         !(card->GetAffectingEffect(EFC_UNION_EQUIP) && target->CountSecondUnionEquips() != 0);
}

// The order matters to the caller: the count from CountUnionEquips comes first.
std::pair<int, int> GetUnionCount(DuelCard* card) { return {card->CountUnionEquips(), card->CountSecondUnionEquips()}; }

template <CardTally DuelCard::*kTally>
CardSet TalliedCards(DuelCard* card) {
  CardSet cards;
  for (const auto& [id, entry] : card->*kTally) {
    // A tally may hold an entry without a card, as IsDirectAttacked shows by looking up nullptr.
    // Such entries are skipped so that no null gets into the group, and a card named by two
    // entries appears once.
    if (entry.card) cards.insert(entry.card);
  }
  return cards;
}

DuelCard* GetBattleTarget(DuelCard* card) {
  const DuelField& field = card->field();
  // In a direct attack the attacker gets nullptr from here, the same answer that a card outside
  // the battle gets below.
  if (card == field.attacker) return field.attack_target;
  return card == field.attack_target ? field.attacker : nullptr;
}

// The monsters that the card may attack, and whether it may attack directly.
std::pair<CardSet, bool> GetAttackableTarget(DuelCard* card) {
  // A card that no player controls can attack nothing, so the answer is given before the field is
  // asked.
  if (!IsPlayer(card->current.controller)) return {CardSet(), false};
  DuelField& field = card->field();
  CardVector targets;
  field.GetAttackTargets(card, targets, /*chain_attack=*/card->field_id == field.flow.chain_attacker_id);
  // direct_attack_ok is read after GetAttackTargets has run, so the answer includes any change
  // that call makes to it. Keep this order.
  return {ToCardSet(targets), card->direct_attack_ok};
}

bool IsRelateToBattle(DuelCard* card) {
  // Ids are compared and not pointers, so a card whose real_field_id has changed since these were
  // stored no longer counts as part of the battle.
  const auto [attacker_id, target_id] = card->field().flow.battle_relation_ids;
  // A card that was never placed has id 0, as has the target of a direct attack.
  return card->real_field_id != 0 && (card->real_field_id == attacker_id || card->real_field_id == target_id);
}

// The first target is the first in the set's own order. The empty case is split off because
// begin() must not be dereferenced there.
DuelCard* GetFirstCardTarget(DuelCard* card) { return card->targets.empty() ? nullptr : *card->targets.begin(); }

// Link 0, and any number beyond the chain, is the newest link.
bool IsRelateToChain(DuelCard* card, Counted<uint32_t> number) {
  const WaitingLinkVector& chain = card->field().flow.chain;
  // This must come before back(), which is undefined on an empty chain.
  if (chain.empty()) return false;
  // Links are numbered from 1. In a chain of three, number 2 reads chain[1], while 0 and 4 both
  // read chain[2].
  return card->IsRelateToChain(number == 0 || number > chain.size() ? chain.back() : chain[number - 1]);
}

void CancelToGrave(DuelCard* card, Counted<bool, true> cancel) {
  // Only a call with false enters the card here and sets the status below. Cancelling clears the
  // status but leaves the card in chain_activated_cards.
  if (!cancel) card->field().flow.chain_activated_cards.insert(card);
  card->SetStatus(CSTAT_TO_GRAVE_AFTER_CHAIN, !cancel);
}

// CheckEquipTarget and CheckUnionTarget share one test and differ only in the limit code.
// IsDirectAttacked counts the tally's entry for nullptr, the very one that TalliedCards leaves out
// of the group.
constexpr LibraryFunction kFunctions[] = {
    {"SetMaterial", Bind<SetMaterial>, kChangesDuel},
    {"GetMaterial", Bind<CardValue<&DuelCard::materials>>},
    {"GetMaterialCount", Bind<CountOf<&DuelCard::materials>>},

    {"GetEquipGroup", Bind<CardValue<&DuelCard::equipped_cards>>},
    {"GetEquipCount", Bind<CountOf<&DuelCard::equipped_cards>>},
    {"GetEquipTarget", Bind<CardValue<&DuelCard::equip_target>>},
    {"GetPreviousEquipTarget", Bind<CardValue<&DuelCard::previous_equip_target>>},
    {"CheckEquipTarget", Bind<CanEquipTo<EFC_EQUIP_LIMIT>>},
    {"CheckUnionTarget", Bind<CanEquipTo<EFC_UNION_LIMIT>>},
    {"GetUnionCount", Bind<GetUnionCount>},

    {"GetOverlayGroup", [](DuelCard* card) { return ToCardSet(card->overlay_materials); }},
    {"GetOverlayCount", Bind<CountOf<&DuelCard::overlay_materials>>},
    {"GetOverlayTarget", Bind<CardValue<&DuelCard::overlay_holder>>},

    {"GetAttackedGroup", Bind<TalliedCards<&DuelCard::attacked_tally>>},
    {"GetAttackedGroupCount", Bind<CountOf<&DuelCard::attacked_tally>>},
    {"GetAttackedCount", Bind<CardValue<&DuelCard::attacked_count>>},
    {"GetAttackAnnouncedCount", Bind<CardValue<&DuelCard::attack_announce_count>>},
    {"GetBattledGroup", Bind<TalliedCards<&DuelCard::battled_tally>>},
    {"GetBattledGroupCount", Bind<CountOf<&DuelCard::battled_tally>>},
    {"IsDirectAttacked", [](DuelCard* card) { return card->attacked_tally.CountOf(nullptr) != 0; }},
    {"GetBattleTarget", Bind<GetBattleTarget>},
    {"GetAttackableTarget", Bind<GetAttackableTarget>},
    {"IsRelateToBattle", Bind<IsRelateToBattle>},

    {"SetCardTarget", Bind<&DuelCard::SetCardTarget>, kChangesDuel},
    {"CancelCardTarget", Bind<&DuelCard::CancelCardTarget>, kChangesDuel},
    {"GetCardTarget", Bind<CardValue<&DuelCard::targets>>},
    {"GetFirstCardTarget", Bind<GetFirstCardTarget>},
    {"GetCardTargetCount", Bind<CountOf<&DuelCard::targets>>},
    {"IsHasCardTarget", [](DuelCard* card, DuelCard* target) { return card->targets.contains(target); }},
    {"GetOwnerTarget", Bind<CardValue<&DuelCard::targeted_by>>},
    {"GetOwnerTargetCount", Bind<CountOf<&DuelCard::targeted_by>>},

    {"CreateRelation", Bind<&DuelCard::CreateRelation>, kChangesDuel},
    {"ReleaseRelation", Bind<&DuelCard::ReleaseRelation>, kChangesDuel},
    {"IsRelateToCard", Bind<&DuelCard::IsRelateToCard>},
    {"CreateEffectRelation", Bind<&DuelCard::CreateEffectRelation>, kChangesDuel},
    {"ReleaseEffectRelation", Bind<&DuelCard::ReleaseEffectRelation>, kChangesDuel},
    {"IsRelateToEffect", Bind<&DuelCard::IsRelateToEffect>},
    {"ClearEffectRelation", Bind<&DuelCard::ClearEffectRelation>, kChangesDuel},
    {"IsRelateToChain", Bind<IsRelateToChain>},
    {"CancelToGrave", Bind<CancelToGrave>, kChangesDuel},
};

}  // namespace

LibraryTable CardRelationFunctions() { return kFunctions; }

}  // namespace vantor
