#include "core/flow/chain_link.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/objects/effect.h"

namespace vantor {

void ChainHandlerState::Capture(DuelCard* card) {
  controller = card->current.controller;
  location = card->current.location;
  if (card->IsLocation(ZONE_FIELD_SPELL)) {
    location |= ZONE_FIELD_SPELL;
  } else if (card->IsLocation(ZONE_PENDULUM)) {
    location |= ZONE_PENDULUM;
  }
  sequence = card->Sequence();
  position = card->current.position;
  snapshot.code = card->GetCode();
  snapshot.second_code = card->GetSecondCode();
  snapshot.level = card->GetLevel();
  snapshot.rank = card->GetRank();
  snapshot.attribute = card->GetAttribute();
  snapshot.race = card->GetRace();
  const AttackDefense values = card->CalculateAttackDefense();
  snapshot.attack = values.attack;
  snapshot.defense = values.defense;
}

ChainLink MakeContinuousLink(uint8_t player, DuelEffect* effect, const RaisedEvent& event) {
  return {.triggering_player = player, .effect = effect, .event = event};
}

void DeleteLinkGroups(DuelInstance& duel, const ChainLink& link) {
  duel.LetGoOfHeldGroup(link.target_cards);
  for (const auto& [category, info] : link.operation_infos) duel.LetGoOfHeldGroup(info.cards);
}

namespace {

// What the order of candidates looks at, packed so that the sort reads small keys and never the links themselves. The
// order is lexicographic in (description, field id, chain id) between two effects of one card, in (field id, chain
// id) between effects of different cards, and in the chain id where a link has no effect: each of the three is a total
// order, and only their mixture is not transitive.
struct CandidateKey {
  const DuelCard* handler = nullptr;  // Only ever tested for sameness.
  uint32_t description = 0;
  uint64_t field_and_chain_id = 0;
  bool has_effect = false;
  uint32_t place = 0;  // Where the link stood before the sort.

  uint16_t chain_id() const { return static_cast<uint16_t>(field_and_chain_id); }
  std::pair<uint32_t, uint64_t> within_card() const { return {description, field_and_chain_id}; }
};

CandidateKey KeyOf(const ChainLink& link, uint32_t place) {
  if (!link.effect) return {.field_and_chain_id = link.chain_id, .place = place};
  return {.handler = link.effect->handler,
          .description = link.effect->description,
          .field_and_chain_id = uint64_t{link.effect->field_id} << 16 | link.chain_id,
          .has_effect = true,
          .place = place};
}

// The same order as CompareChainCandidates, read from the keys.
bool ComesBefore(const CandidateKey& a, const CandidateKey& b) {
  if (!a.has_effect || !b.has_effect) return a.chain_id() < b.chain_id();
  if (a.handler == b.handler) return a.within_card() < b.within_card();
  return a.field_and_chain_id < b.field_and_chain_id;
}

// Enough of a run of sorted keys to tell whether a key comes before every one of them, without looking at each: the
// least of each of the three orders, and for the order between cards the least of the cards but the least one's.
class RunSummary {
 public:
  void Add(const CandidateKey& key) {
    least_chain_id_ = std::min<uint32_t>(least_chain_id_, key.chain_id());
    if (!key.has_effect) {
      least_chain_id_without_effect_ = std::min<uint32_t>(least_chain_id_without_effect_, key.chain_id());
      return;
    }
    const auto [least, added] = least_within_card_.try_emplace(key.handler, key.within_card());
    if (!added) least->second = std::min(least->second, key.within_card());
    if (key.field_and_chain_id < least_across_.ids) {
      if (key.handler != least_across_.handler) next_across_ = least_across_.ids;
      least_across_ = {key.handler, key.field_and_chain_id};
    } else if (key.handler != least_across_.handler) {
      next_across_ = std::min(next_across_, key.field_and_chain_id);
    }
  }

  bool ComesBeforeAll(const CandidateKey& key) const {
    if (!key.has_effect) return key.chain_id() < least_chain_id_;
    if (key.chain_id() >= least_chain_id_without_effect_) return false;
    const uint64_t least_of_other_cards = key.handler != least_across_.handler ? least_across_.ids : next_across_;
    if (key.field_and_chain_id >= least_of_other_cards) return false;
    const auto same_card = least_within_card_.find(key.handler);
    return same_card == least_within_card_.end() || key.within_card() < same_card->second;
  }

 private:
  static constexpr uint32_t kNoChainId = UINT32_MAX;  // above every chain id
  static constexpr uint64_t kNoIds = UINT64_MAX;      // above every packed field and chain id

  struct Least {
    const DuelCard* handler = nullptr;
    uint64_t ids = kNoIds;
  };

  uint32_t least_chain_id_ = kNoChainId;
  uint32_t least_chain_id_without_effect_ = kNoChainId;
  Least least_across_;
  uint64_t next_across_ = kNoIds;  // over the cards other than least_across_.handler
  // Looked up by card and never walked, so that the cards' addresses cannot reach the order.
  std::map<const DuelCard*, std::pair<uint32_t, uint64_t>> least_within_card_;
};

// The sorted keys so far, in runs of a bounded length, each with its summary.
struct SortedRun {
  std::vector<CandidateKey> keys;
  RunSummary summary;
};

constexpr size_t kRunLength = 256;  // A run is split in two once it is twice as long.

void Summarize(SortedRun& run) {
  run.summary = {};
  for (const CandidateKey& key : run.keys) run.summary.Add(key);
}

// The insertion sort's step: the key goes just after the last key, from the end, that it does not come before. A run
// whose summary shows that it comes before all of them is passed over whole.
void Insert(std::vector<SortedRun>& runs, const CandidateKey& key) {
  size_t run = runs.size();
  size_t place = 0;
  while (run > 0) {
    const std::vector<CandidateKey>& keys = runs[run - 1].keys;
    if (!runs[run - 1].summary.ComesBeforeAll(key)) {
      place = keys.size();
      while (place > 0 && ComesBefore(key, keys[place - 1])) --place;
      if (place > 0) break;
    }
    --run;
  }
  SortedRun& into = runs[run > 0 ? run - 1 : 0];
  into.keys.insert(into.keys.begin() + static_cast<std::ptrdiff_t>(place), key);
  into.summary.Add(key);
  if (into.keys.size() < 2 * kRunLength) return;
  SortedRun back{.keys = {into.keys.begin() + kRunLength, into.keys.end()}};
  into.keys.resize(kRunLength);
  Summarize(into);
  Summarize(back);
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(run > 0 ? run : 1), std::move(back));
}

// Moves each link to the place its key took: keys[i].place is the link that ends at i. Each cycle of the permutation
// is followed once, so every link moves once or twice, and the list keeps its capacity.
void PlaceLinks(ChainLinkVector& links, std::vector<CandidateKey>& keys) {
  for (uint32_t start = 0; start < keys.size(); ++start) {
    if (keys[start].place == start) continue;
    ChainLink first = std::move(links[start]);
    uint32_t at = start;
    while (keys[at].place != start) {
      const uint32_t from = keys[at].place;
      links[at] = std::move(links[from]);
      keys[at].place = at;
      at = from;
    }
    links[at] = std::move(first);
    keys[at].place = at;
  }
}

}  // namespace

bool CompareChainCandidates(const ChainLink& a, const ChainLink& b) {
  if (a.effect && b.effect) {
    if (a.effect->handler == b.effect->handler && a.effect->description != b.effect->description) {
      return a.effect->description < b.effect->description;
    }
    if (a.effect->field_id != b.effect->field_id) return a.effect->field_id < b.effect->field_id;
  }
  return a.chain_id < b.chain_id;
}

// An insertion sort: the standard sorts are undefined for this comparison, and replays depend on its order. It runs
// over packed keys in runs that it can pass over whole, so that the clones of one effect by the ten thousand, each
// offered for a few events, take a moment and not minutes; the links move once, at the end.
void SortChainCandidates(ChainLinkVector& candidates) {
  if (candidates.size() < 2) return;
  std::vector<SortedRun> runs(1);
  for (uint32_t place = 0; place < candidates.size(); ++place) Insert(runs, KeyOf(candidates[place], place));
  std::vector<CandidateKey> keys;
  keys.reserve(candidates.size());
  for (const SortedRun& run : runs) keys.insert(keys.end(), run.keys.begin(), run.keys.end());
  PlaceLinks(candidates, keys);
}

}  // namespace vantor
