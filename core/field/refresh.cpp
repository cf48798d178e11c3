// State that has to follow every change on the field: which cards are disabled, and which hold a granted effect.
#include <algorithm>
#include <ranges>

#include "core/field/field.h"

namespace vantor {
namespace {

constexpr uint32_t kFlippedBothWays = CSTAT_JUST_ENABLED | CSTAT_JUST_DISABLED;

void RefreshCard(DuelCard* card) {
  constexpr uint32_t kDisabledState = CSTAT_DISABLED | CSTAT_FORBIDDEN;
  // Cards that disable each other would go on flipping for ever.
  if (card->HasAllStatus(kFlippedBothWays)) return;
  const uint32_t before = card->status & kDisabledState;
  card->RefreshDisableStatus();
  if ((card->status & kDisabledState) == before || !card->TestStatus(CSTAT_EFFECTS_IN_FORCE)) return;
  card->AdjustAffectedCards();
  card->SetStatus(before == 0 ? CSTAT_JUST_DISABLED : CSTAT_JUST_ENABLED, true);
}

void FinishRefresh(DuelCard* card) {
  if (card->HasAllStatus(CSTAT_DISABLED | CSTAT_JUST_DISABLED) && !card->TestStatus(CSTAT_JUST_ENABLED)) {
    card->ApplyReset(RSTF_DISABLE, RSTF_KIND_EVENT);
  }
  card->SetStatus(kFlippedBothWays, false);
}

// Brings the copies of one granting effect up to date. Any script may end that effect, and its record with it, so the
// record is looked up anew each time.
class GrantRefresh {
 public:
  GrantRefresh(DuelField& field, DuelEffect* granting) : field_(field), granting_(granting) {}

  bool Run() {
    const DuelEffect* granted = granting_->label_object.As<DuelEffect>();
    if (!granted || !Copies()) return false;
    CardSet targets;
    if (granting_->IsInForce()) field_.CollectAffectedCards(granting_, targets);

    CardVector gaining;
    for (DuelCard* card : targets) {
      if (card->IsSubjectToEffect(granting_) && Copies() && !Copies()->contains(card)) gaining.push_back(card);
    }
    if (!Copies()) return false;
    CardVector losing;
    for (const auto& [card, copy] : Snapshot(*Copies())) {
      if (!card->IsSubjectToEffect(granting_) || !targets.contains(card)) losing.push_back(card);
    }
    for (DuelCard* card : gaining) Give(card, granted);
    for (DuelCard* card : losing) TakeBack(card);
    return !gaining.empty() || !losing.empty();
  }

 private:
  CardMap<DuelEffect*>* Copies() {
    const auto entry = field_.granted_copies.find(granting_);
    return entry == field_.granted_copies.end() ? nullptr : &entry->second;
  }

  void Give(DuelCard* card, const DuelEffect* granted) {
    if (!Copies()) return;
    DuelEffect* copy = granted->Clone();
    copy->owner = card;
    Copies()->emplace(card, copy);
    card->RegisterEffect(copy);
  }

  void TakeBack(DuelCard* card) {
    if (!Copies()) return;
    if (const auto entry = Copies()->extract(card)) card->UnregisterEffect(entry.mapped());
  }

  DuelField& field_;
  DuelEffect* granting_;
};

}  // namespace

void DuelField::MarkCardForRefresh(DuelCard* card) {
  if (std::ranges::find(refresh_list, card) == refresh_list.end()) refresh_list.push_back(card);
}

void DuelField::RefreshMarkedCards() {
  // Refreshing a card marks others for the same pass; the resets that end a pass mark them for the next.
  while (!refresh_list.empty()) {
    CardVector seen;
    seen.reserve(refresh_list.size());
    while (!refresh_list.empty()) {
      seen.push_back(refresh_list.front());
      refresh_list.pop_front();
      RefreshCard(seen.back());
    }
    std::ranges::sort(seen, CardIdLess());
    std::ranges::for_each(seen, FinishRefresh);
  }
}

bool DuelField::RefreshGrantedEffects() {
  const auto keys = granted_copies | std::views::keys;
  bool changed = false;
  for (DuelEffect* granting : EffectVector(keys.begin(), keys.end())) changed |= GrantRefresh(*this, granting).Run();
  return changed;
}

}  // namespace vantor
