// What a card remembers of other cards, effects and chain links, and where it really goes when it is sent somewhere.
#include <algorithm>
#include <optional>
#include <ranges>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

using ChainRelation = ChainRelations::Relation;

// The relation to the effect's newest link, or to the effect alone when it is not in the chain.
ChainRelation RelationTo(DuelEffect* effect) {
  for (const ChainLink& link : std::views::reverse(effect->field().flow.chain)) {
    if (link.effect == effect) return {effect, link.chain_id};
  }
  return {effect, 0};
}

ChainRelation RelationTo(const ChainLink& link) { return {link.effect, link.chain_id}; }

// What a card keeps for one relation that a script makes, as counted among the objects that scripts keep: to a card,
// its node in the map with the allocator's header, rounded as the allocator hands out blocks.
constexpr size_t kRelationMemory = ChainRelations::kHeldPerRelation;
constexpr size_t kMapNodeLinks = 32;
constexpr size_t kAllocationStep = 16;
constexpr size_t kCardRelationMemory =
    (kMapNodeLinks + sizeof(std::pair<DuelCard* const, DuelCard::Relation>) + sizeof(size_t) + kAllocationStep - 1) /
    kAllocationStep * kAllocationStep;

void AddRelation(DuelCard& card, ChainRelation relation) {
  if (card.chain_relations.contains(relation)) return;
  card.chain_relations.insert(relation, card.duel.KeepObject(kRelationMemory));
}

void LetGoOf(DuelCard& card, const std::optional<KeptShare>& kept) {
  if (kept) card.duel.LetGoOfKept(*kept);
}

// Whether the player may send the card to at least one of the locations.
bool CanRedirect(DuelCard* card, uint8_t player, uint32_t locations) {
  DuelField& field = card->field();
  const auto open = [&](uint32_t location, uint32_t ban) {
    return (locations & location) != 0 && !card->GetAffectingEffect(ban);
  };
  return (open(ZONE_HAND, EFC_CANNOT_GO_TO_HAND) && field.IsPlayerCanSendtoHand(player, card)) ||
         (open(ZONE_DECK, EFC_CANNOT_GO_TO_DECK) && field.IsPlayerCanSendtoDeck(player, card)) ||
         (open(ZONE_REMOVED, EFC_CANNOT_REMOVE) && field.IsPlayerCanRemove(player, card, WHY_EFFECT)) ||
         (open(ZONE_GRAVE, EFC_CANNOT_GO_TO_GRAVE) && field.IsPlayerCanSendtoGrave(player, card));
}

// 0 for a location that knows no redirects.
uint32_t RedirectCodeFor(uint8_t location) {
  switch (location) {
    case ZONE_DECK: return EFC_TO_DECK_REDIRECT;
    case ZONE_HAND: return EFC_TO_HAND_REDIRECT;
    case ZONE_GRAVE: return EFC_TO_GRAVE_REDIRECT;
    case ZONE_REMOVED: return EFC_REMOVE_REDIRECT;
    default: return 0;
  }
}

}  // namespace

// A relation made again keeps its first reset flags.
void DuelCard::CreateRelation(DuelCard* card, uint32_t reset_flags) {
  if (relations.contains(card)) return;
  const KeptShare kept = duel.KeepObject(kCardRelationMemory);
  relations.try_emplace(card, Relation{.reset_flags = reset_flags, .kept = kept});
}

bool DuelCard::IsRelateToCard(const DuelCard* card) const { return relations.contains(card); }

void DuelCard::ReleaseRelation(DuelCard* card) {
  const auto relation = relations.find(card);
  if (relation == relations.end()) return;
  duel.LetGoOfKept(relation->second.kept);
  relations.erase(relation);
}

void DuelCard::EndRelations(uint32_t events) {
  std::erase_if(relations, [&](const auto& relation) {
    if ((relation.second.reset_flags & events) == 0) return false;
    duel.LetGoOfKept(relation.second.kept);
    return true;
  });
}

void DuelCard::CreateChainRelation(const ChainLink& link) { AddRelation(*this, RelationTo(link)); }

void DuelCard::CreateChainRelationKeptBy(const ScriptOwner& keeper, const ChainLink& link) {
  const ChainRelation relation = RelationTo(link);
  if (chain_relations.contains(relation)) return;
  if (const std::optional<KeptShare> kept = duel.KeepFor(keeper, kRelationMemory))
    chain_relations.insert(relation, *kept);
}

bool DuelCard::IsRelateToChain(const ChainLink& link) const { return chain_relations.contains(RelationTo(link)); }

void DuelCard::ReleaseChainRelation(const ChainLink& link) { LetGoOf(*this, chain_relations.erase(RelationTo(link))); }

void DuelCard::CreateEffectRelation(DuelEffect* effect) { AddRelation(*this, RelationTo(effect)); }

bool DuelCard::IsRelateToEffect(const DuelEffect* effect) const { return chain_relations.ContainsEffect(effect); }

void DuelCard::ReleaseEffectRelation(DuelEffect* effect) { LetGoOf(*this, chain_relations.erase(RelationTo(effect))); }

void DuelCard::ClearEffectRelation() {
  for (const KeptShare& kept : chain_relations.clear()) duel.LetGoOfKept(kept);
}

void DuelCard::SetMaterial(const CardSet& cards) {
  materials = cards;
  for (DuelCard* material : materials) material->current.reason_card = this;
  AskEachOf(duel, CollectEffects(EFC_MATERIAL_CHECK), WalkCalls::kValue, [&](DuelEffect& check, const auto&) {
    check.EvaluateIntForCard(this);
    return false;
  });
}

uint32_t DuelCard::GetLeaveFieldDest() {
  if (HasPrintedType(CTYPE_TOKEN)) return 0;
  uint32_t wanted = 0;
  AskEachOf(duel, CollectEffects(EFC_LEAVE_FIELD_REDIRECT), WalkCalls::kValue,
            [&](DuelEffect& effect, const auto& counts) {
              const auto value = static_cast<uint32_t>(effect.EvaluateIntForCard(this));
              if (counts() && CanRedirect(this, effect.GetHandlerPlayer(), value & ~uint32_t{ZONE_GRAVE}))
                wanted |= value;
              return false;
            });
  // Of several redirects, the one that takes the card farthest wins.
  if ((wanted & ZONE_REMOVED) != 0) return ZONE_REMOVED;
  if ((wanted & ZONE_DECK) == 0) return wanted & ZONE_HAND;
  return ZONE_DECK | ((wanted & REDIRECT_DECK_BOTTOM) != 0 ? REDIRECT_DECK_BOTTOM : wanted & REDIRECT_DECK_SHUFFLE);
}

uint32_t DuelCard::GetRedirectDestination(uint8_t location) {
  const uint32_t code = RedirectCodeFor(location);
  if (code == 0 || HasPrintedType(CTYPE_TOKEN)) return 0;
  uint32_t destination = 0;
  AskEachOf(duel, CollectEffects(code), WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    const auto value = static_cast<uint32_t>(effect.EvaluateIntForCard(this));
    if (!counts() || !CanRedirect(this, effect.GetHandlerPlayer(), value)) return false;
    destination = value;
    return true;
  });
  return destination;
}

}  // namespace vantor
