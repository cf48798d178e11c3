// The ties that both of their cards know of: overlay materials, equip cards and lasting targets.
#include <algorithm>
#include <ranges>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/constants/event_codes.h"
#include "core/constants/messages.h"
#include "core/constants/turn.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

// Keeps every tie recorded at both ends: a holder's material list with the material's holder, an
// equip card's target with that target's equip set, and the two target sets. AddOverlayCards runs
// the whole overlay operation, from cutting a card's other ties to raising events, while
// AddOverlayCard and DetachOverlayCard change the records and field registrations of one material.
// Making or cutting an equip or target tie also marks the card at the far end for a refresh if the
// effects behind the tie can disable it.
constexpr uint32_t kOverlayReason = WHY_MATERIAL | WHY_XYZ;

// `card` starts or stops receiving the effects.
void MarkIfDisabling(const EffectsByCode& effects, DuelCard* card) {
  if (std::ranges::any_of(std::views::values(effects), &DuelEffect::HasDisablingCode)) {
    card->field().MarkCardForRefresh(card);
  }
}

void WriteTie(uint8_t message_type, const DuelCard* card, const DuelCard* target) {
  card->duel.Write(message_type).Location(card->GetPackedLocation()).Location(target->GetPackedLocation());
}

int CountUnions(const CardSet& equipped_cards, uint32_t code) {
  // Counts over a copy, because asking for an affecting effect may run scripts that change the
  // set.
  return static_cast<int>(std::ranges::count_if(Snapshot(equipped_cards), [code](DuelCard* card) {
    return card->HasPrintedType(CTYPE_UNION) && card->GetAffectingEffect(code);
  }));
}

// Shows the card that will be on top of the deck once `leaving` is gone, if the players can see it.
void ShowNextDeckTop(DuelField& field, uint8_t player, const CardSet& leaving) {
  const CardVector& deck = field.players[player].deck;
  // The top of the deck is the back of the vector. With five cards of which the upper two leave,
  // `remaining` ends at 3, the new top is deck[2] and the message gives its depth as 2. Leaving
  // cards below the first one that stays don't count.
  size_t remaining = deck.size();
  while (remaining > 0 && leaving.contains(deck[remaining - 1])) --remaining;
  // Nothing is shown when the top card stays, or when fewer than two cards would be left.
  if (remaining == deck.size() || remaining < 2) return;
  const DuelCard* top = deck[remaining - 1];
  if (field.deck_reversed || top->current.position == FACE_UP_DEFENSE) {
    field.WriteDeckTop(player, static_cast<uint8_t>(deck.size() - remaining), top);
  }
}

// Attaches cards to one holder, and collects what has to be announced once all of them are there.
class Overlaying {
 public:
  explicit Overlaying(DuelCard& holder) : holder_(holder), field_(holder.field()) {}

  void Attach(DuelCard* card) {
    card->current.reason = kOverlayReason;
    CutTies(card);
    // Read before the card is taken out, which clears its location; the move message needs the old
    // place.
    const PackedLocation from = card->GetPackedLocation();
    // Either branch has to come before AddOverlayCard, which ignores a card that still has a
    // location.
    if (card->overlay_holder) {
      card->overlay_holder->DetachOverlayCard(card);
    } else {
      card->SetEffectsInForce(false);
      field_.RemoveCard(card);
      field_.MarkCardForRefresh(card);
    }
    holder_.AddOverlayCard(card);
    // A card taken from another holder has ZONE_OVERLAY as its previous location, so it raises
    // neither departure event.
    if (card->previous.IsLocation(ZONE_DECK | ZONE_EXTRA)) {
      NoteDeparture(card, left_deck_, EVC_LEFT_DECK);
    } else if (card->previous.IsLocation(ZONE_GRAVE)) {
      NoteDeparture(card, left_grave_, EVC_LEFT_GRAVE);
    }
    field_.WriteMove(card, from, card->current.reason);
  }

  // Runs once after the last Attach, so that the group events name all departed cards together.
  // Equip cards left without a target are queued for destruction here, and the instant adjustment
  // is made only when there are none.
  void Finish() {
    RaiseDepartures(left_grave_, EVC_LEFT_GRAVE);
    RaiseDepartures(left_deck_, EVC_LEFT_DECK);
    if (!left_grave_.empty() || !left_deck_.empty()) field_.ProcessEvents();
    if (stranded_equips_.empty()) {
      field_.AdjustInstantly();
    } else {
      field_.QueueDestroy(stranded_equips_, nullptr, WHY_RULE | WHY_TARGET_GONE, PLAYER_NONE);
    }
  }

 private:
  void CutTies(DuelCard* card) {
    card->ApplyReset(RSTF_LEAVE_FIELD | RSTF_OVERLAY, RSTF_KIND_EVENT);
    if (card->unique_code != 0) field_.RemoveUniqueCard(card);
    card->Unequip();
    // Unequip erases from the set being walked, hence the copy.
    for (DuelCard* equip : Snapshot(card->equipped_cards)) {
      equip->Unequip();
      stranded_equips_.insert(equip);
    }
    card->ClearCardTargets();
  }

  void NoteDeparture(DuelCard* card, CardSet& departed, uint32_t event) {
    departed.insert(card);
    field_.RaiseSingleEvent(card, event, field_.reason_effect, card->current.reason, field_.reason_player, 0);
  }

  void RaiseDepartures(const CardSet& departed, uint32_t event) {
    if (departed.empty()) return;
    field_.RaiseGroupEvent(departed, event, field_.reason_effect, kOverlayReason, field_.reason_player, 0);
  }

  DuelCard& holder_;
  DuelField& field_;
  CardSet left_deck_;
  CardSet left_grave_;
  CardSet stranded_equips_;
};

}  // namespace

void DuelCard::AddOverlayCards(const CardSet& cards) {
  if (cards.empty()) return;
  CardVector ordered = Snapshot(cards);
  // Materials are numbered in the order they are attached, so this sort decides their sequences.
  std::stable_sort(ordered.begin(), ordered.end(), CardFieldOrderLess());
  if ((field().global_flags & GFLAG_DECK_REVERSAL) != 0) {
    // Must precede the attaching, as it works out the next top from a deck that still holds the
    // leaving cards.
    for (const uint8_t player : {0, 1}) ShowNextDeckTop(field(), player, cards);
  }
  Overlaying overlaying(*this);
  for (DuelCard* card : ordered) {
    // Skips the holder itself and cards that it already holds, which keep their place.
    if (card != this && card->overlay_holder != this) overlaying.Attach(card);
  }
  overlaying.Finish();
}

void DuelCard::AddOverlayCard(DuelCard* material) {
  if (material->current.location != 0) return;
  material->overlay_holder = this;
  material->current.controller = PLAYER_NONE;
  material->current.location = ZONE_OVERLAY;
  // The size before the push is the new index: the third material gets sequence 2.
  material->SetSequence(static_cast<uint8_t>(overlay_materials.size()));
  overlay_materials.push_back(material);
  for (const auto& [code, effect] : Snapshot(material->material_effects)) {
    if (effect->HasType(EFT_AREA)) field().AddEffect(effect);
  }
}

void DuelCard::DetachOverlayCard(DuelCard* material) {
  if (material->overlay_holder != this) return;
  std::erase(overlay_materials, material);
  uint8_t sequence = 0;
  // Closes the gap: when the second of three materials goes, the third drops from sequence 2 to 1.
  // The detached card is already out of the list, so its own sequence is still the old one when it
  // is saved below.
  for (DuelCard* remaining : overlay_materials) remaining->SetSequence(sequence++);

  material->previous.controller = std::exchange(material->current.controller, PLAYER_NONE);
  material->previous.location = std::exchange(material->current.location, 0);
  material->previous.sequence = material->Sequence();
  material->SetSequence(0);
  material->previous.in_pendulum_zone = material->current.in_pendulum_zone;
  material->overlay_holder = nullptr;
  // EffectsOf also yields effects that are set aside, which a walk over the container would miss
  // and leave with the field.
  for (DuelEffect* effect : material->EffectsOf(material->material_effects)) {
    if (effect->HasType(EFT_AREA)) field().RemoveEffect(effect);
  }
}

void DuelCard::EquipTo(DuelCard* target, bool write_message) {
  // A card has one equip target at a time; a second call changes nothing until Unequip has run.
  if (equip_target) return;
  target->equipped_cards.insert(this);
  equip_target = target;
  MarkIfDisabling(equip_effects, target);
  if (write_message) WriteTie(DMSG_EQUIP, this, target);
}

void DuelCard::Unequip() {
  if (!equip_target) return;
  // Marked while `equip_target` is still set, since the exchange below clears it.
  MarkIfDisabling(equip_effects, equip_target);
  equip_target->equipped_cards.erase(this);
  previous_equip_target = std::exchange(equip_target, nullptr);
}

int DuelCard::CountUnionEquips() const { return CountUnions(equipped_cards, EFC_UNION_EQUIP); }

int DuelCard::CountSecondUnionEquips() const { return CountUnions(equipped_cards, EFC_SECOND_UNION_EQUIP); }

// Tying the same target again takes no second share and leaves the sets as they are, but still
// marks the target and writes the message.
void DuelCard::SetCardTarget(DuelCard* target) {
  // Both cards remember the other, and scripts may tie any two.
  if (!targets.contains(target)) kept_for_targets.insert_or_assign(target, duel.KeepObject(2 * kGroupMemberMemory));
  targets.insert(target);
  target->targeted_by.insert(this);
  MarkIfDisabling(target_effects, target);
  WriteTie(DMSG_TARGET_LINKED, this, target);
}

// Cuts only this card's half of the tie. The caller has to take this card out of the target's
// `targeted_by`.
bool DuelCard::ForgetTarget(DuelCard* target) {
  if (targets.erase(target) == 0) return false;
  if (const auto kept = kept_for_targets.find(target); kept != kept_for_targets.end()) {
    duel.LetGoOfKept(kept->second);
    kept_for_targets.erase(kept);
  }
  return true;
}

void DuelCard::CancelCardTarget(DuelCard* target) {
  if (!ForgetTarget(target)) return;
  target->targeted_by.erase(this);
  MarkIfDisabling(target_effects, target);
  WriteTie(DMSG_TARGET_UNLINKED, this, target);
}

void DuelCard::ClearCardTargets() {
  // The set is emptied before the walk, so each source only has to drop its own half.
  for (DuelCard* source : std::exchange(targeted_by, {})) {
    source->ForgetTarget(this);
    MarkIfDisabling(source->target_effects, this);
  }
  // Lets go of all shares at once, as the loop below clears the targets without ForgetTarget.
  for (const auto& [target, kept] : std::exchange(kept_for_targets, {})) duel.LetGoOfKept(kept);
  for (DuelCard* target : std::exchange(targets, {})) {
    target->targeted_by.erase(this);
    MarkIfDisabling(target_effects, target);
    // What this card kept up on its target ends with the tie.
    for (DuelEffect* effect : target->EffectsOf(target->single_effects)) {
      if (effect->owner == this && effect->HasProperty(EFP_OWNER_DISABLES)) target->UnregisterEffect(effect);
    }
  }
}

}  // namespace vantor
