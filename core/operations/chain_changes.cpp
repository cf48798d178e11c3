// Negating a link of the chain, or giving it another operation or other targets. These act at once.
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// From this rule on, the face-down extra deck is as hidden as the deck.
constexpr int32_t kHiddenExtraDeckRule = 5;

// Null for an empty chain.
WaitingLink* SelectLink(WaitingLinkVector& chain, uint8_t number) {
  if (chain.empty()) return nullptr;
  return number == 0 || number > chain.size() ? &chain.back() : &chain[number - 1];
}

// The card that the link still stands for, if any.
DuelCard* RelatedHandler(const ChainLink& link) {
  DuelCard* handler = link.effect->GetHandler();
  return handler && handler->IsRelateToChain(link) ? handler : nullptr;
}

// The spell or trap card whose activation the link is, while it lies in its zone.
DuelCard* ActivatedCard(const ChainLink& link) {
  DuelCard* handler = link.effect->GetHandler();
  return link.effect->HasType(EFT_CARD_ACTIVATION) && handler && handler->IsLocation(ZONE_SPELL) ? handler : nullptr;
}

void Negate(DuelField& field, WaitingLink& link, uint32_t flag, uint8_t message_type) {
  link.flags |= flag;
  link.disable_reason = field.reason_effect;
  link.disable_player = field.reason_player;
  field.duel.Write(message_type).U8(&link - field.flow.chain.data() + 1);

  // A card that acted from a hidden pile is lost from sight again.
  const ChainHandlerState& origin = link.handler_state;
  const bool hidden = origin.location == ZONE_DECK || (field.rule >= kHiddenExtraDeckRule &&
                                                       origin.location == ZONE_EXTRA && (origin.position & FACE_DOWN));
  if (DuelCard* handler = link.effect->GetHandler(); handler && hidden) handler->ReleaseChainRelation(link);
}

}  // namespace

bool DuelField::NegateChainActivation(uint8_t number) {
  WaitingLink* link = SelectLink(flow.chain, number);
  if (!link || (link->flags & CHAIN_ACTIVATION_NEGATED) || !IsChainNegatable(link->chain_count)) return false;
  if (DuelCard* handler = RelatedHandler(*link); handler && !handler->IsSubjectToEffect(reason_effect)) return false;
  if (DuelCard* card = ActivatedCard(*link))
    card->SetStatus(CSTAT_TO_GRAVE_AFTER_CHAIN | CSTAT_ACTIVATION_NEGATED, true);
  Negate(*this, *link, CHAIN_ACTIVATION_NEGATED, DMSG_ACTIVATION_NEGATED);
  return true;
}

bool DuelField::NegateChainEffect(uint8_t number, bool force) {
  WaitingLink* link = SelectLink(flow.chain, number);
  if (!link || (link->flags & CHAIN_EFFECT_NEGATED) || !IsChainDisablable(link->chain_count)) return false;
  if (DuelCard* handler = RelatedHandler(*link)) {
    if (!handler->IsSubjectToEffect(reason_effect) || (!force && handler->TestStatus(CSTAT_DISABLED))) return false;
  }
  Negate(*this, *link, CHAIN_EFFECT_NEGATED, DMSG_EFFECT_NEGATED);
  return true;
}

void DuelField::ReplaceChainOperation(uint8_t number, int32_t function) {
  ChainLink* link = SelectLink(flow.chain, number);
  if (!link) return duel.script_host.ReleaseRef(function);
  // An earlier replacement is given up, unless it is running at this moment as the effect's operation.
  if (link->replace_operation != link->effect->operation) duel.script_host.ReleaseRef(link->replace_operation);
  link->replace_operation = function;
  if (DuelCard* card = ActivatedCard(*link)) card->SetStatus(CSTAT_TO_GRAVE_AFTER_CHAIN, true);
}

void DuelField::ReplaceChainTargets(uint8_t number, DuelGroup* targets) {
  ChainLink* link = SelectLink(flow.chain, number);
  if (!link || !link->target_cards) return;
  CardSet& cards = link->target_cards->cards;
  for (DuelCard* card : cards) card->ReleaseChainRelation(*link);
  cards = targets->cards;
  for (DuelCard* card : cards) card->CreateChainRelation(*link);
  if (!link->effect->HasProperty(EFP_CARD_TARGET)) return;
  for (const DuelCard* card : cards) duel.Write(DMSG_CARDS_TARGETED).U8(1).Location(card->GetPackedLocation());
}

void DuelField::SetChainTargetPlayer(uint8_t number, uint8_t player) {
  if (ChainLink* link = SelectLink(flow.chain, number)) link->target_player = player;
}

void DuelField::SetChainTargetParam(uint8_t number, int32_t param) {
  if (ChainLink* link = SelectLink(flow.chain, number)) link->target_param = param;
}

}  // namespace vantor
