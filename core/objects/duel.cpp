#include "core/objects/duel.h"

#include <algorithm>
#include <limits>
#include <lua.hpp>
#include <string>
#include <utility>

#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"
#include "core/objects/group.h"
#include "core/script/collation_count.h"

namespace vantor {
namespace {

constexpr size_t kMessageBufferRoom = 8192;
constexpr uint32_t kLargestDraw = std::numeric_limits<uint32_t>::max();
constexpr char kNoRoomForObjects[] = "not enough memory for another object";
constexpr char kCopyKeepsTooMuch[] = "a copied script keeps at most %d KiB of objects for its copier";
constexpr char kCopiesKeepTooMuch[] =
    "the copies of a script keep at most %d KiB of objects over all of them, beyond the first %d KiB of each and the "
    "first %d KiB of each that its card does not hold";
constexpr char kTooManyCards[] = "A duel holds at most %d cards.";
constexpr char kCollationsUncounted[] =
    "This system's Lua orders strings without the program's count: a script's long orderings are bounded only where "
    "the budget's looks meet them, and by the clock.";
constexpr char kActionWroteTooMuch[] = "the action wrote more than the screens can show: its scripts are stopped";
constexpr char kActionRaisedTooMuch[] =
    "the action raised more events than the duel can answer: its scripts are stopped";
constexpr char kCallWroteTooMuch[] = "the script wrote more than the screens can show";
constexpr char kCallRaisedTooMuch[] = "the script raised more events than the duel can answer";

size_t GroupMemory(size_t members) { return kGroupMemory + members * kGroupMemberMemory; }

// Replays depend on the exact arithmetic of both forms and on how many values they draw.
int32_t DrawScaled(std::mt19937& random, int32_t low, int32_t high) {
  const double width = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  const double fraction = static_cast<double>(random()) / kLargestDraw;
  return static_cast<int32_t>(std::min<int64_t>(low + static_cast<int64_t>(width * fraction), high));
}

int32_t DrawByRejection(std::mt19937& random, int32_t low, int32_t high) {
  const uint32_t range = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1;
  auto drawn = static_cast<uint32_t>(random());
  if (range == 0) return static_cast<int32_t>(drawn);  // Every 32-bit value is in range.
  const uint32_t limit = kLargestDraw - kLargestDraw % range;
  while (drawn >= limit) drawn = static_cast<uint32_t>(random());
  return static_cast<int32_t>(static_cast<uint32_t>(low) + drawn % range);
}

ScriptSpending OutputSince(const ActionOutput& now, const ActionOutput& then) {
  return {
      .messages = now.messages - then.messages, .bytes = now.bytes - then.bytes, .events = now.events - then.events};
}

}  // namespace

DuelInstance::DuelInstance(uint32_t seed) : script_host(*this, seed) {
  message_buffer.reserve(kMessageBufferRoom);
  // Said once for the process, and outside the duel's count of log lines, which would otherwise differ between the
  // first duel of a process and those after it.
  if (!script_host.budget.counts_collations() && FirstFoundUncounted()) {
    LogUncounted(LogKind::kScriptError, kCollationsUncounted);
  }
  // The shared scripts may already use the field, to register a global effect for instance.
  CreateField();
  script_host.LoadSharedScripts();
  random.seed(seed);
}

// The field goes first: what it holds for the scripts is released while their budget is there.
DuelInstance::~DuelInstance() { field.reset(); }

// The field's own card is not counted: a refusal would leave a reloaded duel without a field.
void DuelInstance::CreateField() {
  lua_State* const caller = std::exchange(library_call_state, nullptr);
  field = std::make_unique<DuelField>(*this);
  field->temp_card = CreateCard(0);
  library_call_state = caller;
}

DuelCard* DuelInstance::MakeCard(uint32_t code, bool set_up_for_maker) {
  if (library_call_state && cards.size() >= kDuelCardCap) {
    luaL_error(library_call_state, kTooManyCards, static_cast<int>(kDuelCardCap));
  }
  // A card is kept, but left out of its maker's holding: the duel's cap on cards bounds them all at some 10 MiB, less
  // than the reserve, and a card that makes the tokens of other scripts is not their hoarder at a full heap.
  ReserveObjectMemory(kCardMemory, /*kept=*/true, /*held=*/false);
  CardProfile profile = code != 0 ? CallCardProfileLoader(code) : CardProfile();
  profile.code = code;
  // The id comes before the script, which may already put the card into a group.
  const auto id = static_cast<uint32_t>(++cards_made_);
  DuelCard* card = cards.emplace_back(std::make_unique<DuelCard>(*this, id, profile)).get();
  most_cards_ = std::max(most_cards_, cards.size());
  if (!set_up_for_maker || !library_call_state || KeepsForAnother()) {
    script_host.RegisterCard(card);
    return card;
  }
  struct TokenSetup {
    explicit TokenSetup(DuelInstance& duel) : duel(duel) {
      duel.token_maker_ = duel.script_host.owners.Running();
      duel.BeginCopyKeeping();
    }
    ~TokenSetup() {
      duel.EndCopyKeeping();
      duel.token_maker_ = {};
    }
    DuelInstance& duel;
  } const setup(*this);
  script_host.RegisterCard(card);
  return card;
}

// What an object that stays is kept for: the card or file whose call made it.
std::optional<HeapOwners::Index> DuelInstance::ReserveObjectMemory(size_t bytes, bool kept, bool held) {
  lua_State* state = library_call_state;
  if (!state) return std::nullopt;
  const ScriptOwner owner = ObjectKeeper();
  if (kept) CheckMayKeep(owner, bytes);
  script_host.budget.ReserveCoreMemory(state, bytes);
  object_bytes_ += bytes;
  return kept ? Keep(owner, bytes, held) : HeapOwners::kNobody;
}

ScriptOwner DuelInstance::KeeperOfNewObjects() const {
  const ScriptOwner& keeper = script_host.budget.copy_keeper();
  return keeper.known() ? keeper : script_host.owners.Running();
}

ScriptOwner DuelInstance::ObjectKeeper() const { return token_maker_.known() ? token_maker_ : KeeperOfNewObjects(); }

// A copy that would keep more for its copier than one copy may fails, and so does one whose script's copies would keep
// more over all of them than they may beyond what each keeps freely. The script that kept the most of it, the copied
// one or one that it copied in turn, is silenced for the hoard and named in the error: a hoarder that fills the copy
// and then copies an honest card silences itself, never the honest card. The copier's call goes on with what the copy
// kept until then.
void DuelInstance::CheckMayKeep(const ScriptOwner& owner, size_t bytes) {
  const bool copy_full = kept_by_copy_ > kMostKeptByACopy || bytes > kMostKeptByACopy - kept_by_copy_;
  if (const std::optional<ScriptOwner> hoarder = CopyHoarder(bytes, copy_full)) {
    script_host.budget.SilenceHoarder(*hoarder);
    if (copy_full)
      ScriptBudget::RaiseRefusal(library_call_state, kCopyKeepsTooMuch, static_cast<int>(kMostKeptByACopy >> 10));
    ScriptBudget::RaiseRefusal(library_call_state, kCopiesKeepTooMuch, static_cast<int>(kMostKeptBeyondByCopies >> 10),
                               static_cast<int>(kKeptFreelyByACopy >> 10), static_cast<int>(kKeptLooseByACopy >> 10));
  }
  if (!kept_objects_.MayKeep(owner, bytes, KeepsForAnother(), script_host.owners.Running())) {
    ScriptBudget::RaiseRefusal(library_call_state, kNoRoomForObjects);
  }
}

// Past the bound of one copy, the script that kept the most of it; past the bound of a script's copies, the one that
// kept the most beyond it. None while the copy may keep `bytes` more for the running script.
std::optional<ScriptOwner> DuelInstance::CopyHoarder(size_t bytes, bool copy_full) const {
  if (!KeepsForAnother()) return std::nullopt;
  const ScriptOwner running = script_host.owners.Running();
  const auto is_running = [&running](const KeptInCopy& entry) {
    return entry.maker.code == running.code && entry.maker.file == running.file;
  };
  std::optional<ScriptOwner> hoarder;
  size_t most = 0;
  const auto weigh = [&](const ScriptOwner& maker, size_t kept, size_t held) {
    const size_t beyond = KeptBeyondByCopies(maker) + BeyondWhatACopyKeepsFreely(kept, held);
    const size_t weight = copy_full ? kept : beyond > kMostKeptBeyondByCopies ? beyond : 0;
    if (weight > most || (copy_full && !hoarder)) {
      most = weight;
      hoarder = maker;
    }
  };
  if (std::ranges::none_of(kept_in_copy_by_, is_running)) weigh(running, bytes, 0);
  for (const KeptInCopy& entry : kept_in_copy_by_) {
    weigh(entry.maker, entry.kept + (is_running(entry) ? bytes : 0), entry.on_card + entry.unregistered);
  }
  return hoarder;
}

// What a copy keeps on its card, such as the effects that it registers there, goes as the copy's effects end, and an
// honest setup keeps little else: its effects' labels. What else a copy keeps, such as effects that it registers
// nowhere, stays for the copied script, and only a little of it is free. While the copy runs, the effects that it made
// and has not registered yet count as on its card: a setup may make all its effects, and clones of them, before it
// registers the first. What it leaves unregistered counts once the copy ends.
size_t DuelInstance::BeyondWhatACopyKeepsFreely(size_t kept, size_t held) {
  const size_t loose = kept - std::min(held, kept);
  return std::max(kept > kKeptFreelyByACopy ? kept - kKeptFreelyByACopy : 0,
                  loose > kKeptLooseByACopy ? loose - kKeptLooseByACopy : 0);
}

DuelInstance::KeptInCopy* DuelInstance::KeptInCopyBy(const ScriptOwner& maker) {
  const auto entry = std::ranges::find_if(kept_in_copy_by_, [&maker](const KeptInCopy& kept) {
    return kept.maker.code == maker.code && kept.maker.file == maker.file;
  });
  return entry != kept_in_copy_by_.end() ? &*entry : nullptr;
}

void DuelInstance::NoteEffectMadeInCopy(const DuelEffect* effect) {
  const ScriptOwner maker = script_host.owners.Running();
  effects_made_in_copy_.emplace_back(effect, maker);
  if (KeptInCopy* entry = KeptInCopyBy(maker)) entry->unregistered += effect->kept.bytes;
}

void DuelInstance::NoteEffectOnItsCard(const DuelEffect* effect) {
  const auto made = std::ranges::find(effects_made_in_copy_, effect, &std::pair<const DuelEffect*, ScriptOwner>::first);
  if (made == effects_made_in_copy_.end()) return;
  const ScriptOwner maker = made->second;
  effects_made_in_copy_.erase(made);
  if (KeptInCopy* entry = KeptInCopyBy(maker)) {
    entry->unregistered -= std::min(entry->unregistered, effect->kept.bytes);
    entry->on_card += effect->kept.bytes;
  }
}

size_t DuelInstance::KeptBeyondByCopies(const ScriptOwner& maker) const {
  const auto found = kept_beyond_by_copies_.find(KeptObjects::KeyOf(maker));
  return found != kept_beyond_by_copies_.end() ? found->second : 0;
}

void DuelInstance::BeginCopyKeeping() {
  kept_by_copy_ = 0;
  kept_in_copy_by_.clear();
  effects_made_in_copy_.clear();
}

void DuelInstance::EndCopyKeeping() {
  for (const KeptInCopy& entry : kept_in_copy_by_) {
    const size_t excess = BeyondWhatACopyKeepsFreely(entry.kept, entry.on_card);
    if (excess == 0) continue;
    size_t& beyond = kept_beyond_by_copies_[KeptObjects::KeyOf(entry.maker)];
    beyond += excess;
    most_kept_beyond_by_copies_ = std::max(most_kept_beyond_by_copies_, beyond);
  }
  most_kept_by_a_copy_ = std::max(most_kept_by_a_copy_, kept_by_copy_);
  kept_by_copy_ = 0;
  kept_in_copy_by_.clear();
  effects_made_in_copy_.clear();
}

// What a token's setup keeps is among its maker's kept objects, but in the holding of the token's script, as the
// setup's heap is: at a full heap, a hostile token's script holds much, never the honest card that made the token.
HeapOwners::Index DuelInstance::Keep(const ScriptOwner& owner, size_t bytes, bool held) {
  const HeapOwners::Index holding =
      held ? script_host.budget.HoldKept(KeeperOfNewObjects(), bytes) : HeapOwners::kNobody;
  const bool for_copy = KeepsForAnother();
  const ScriptOwner maker = script_host.owners.Running();
  kept_objects_.Keep(owner, bytes, holding, for_copy, maker);
  if (!for_copy) return holding;
  kept_by_copy_ += bytes;
  if (KeptInCopy* entry = KeptInCopyBy(maker)) {
    entry->kept += bytes;
  } else {
    kept_in_copy_by_.push_back({.maker = maker, .kept = bytes});
  }
  return holding;
}

void DuelInstance::ReleaseObjectMemory(size_t bytes) {
  script_host.budget.ReleaseCoreMemory(bytes);
  object_bytes_ -= std::min(bytes, object_bytes_);
}

void DuelInstance::ReserveKeptObject(size_t bytes) { ReserveObjectMemory(bytes, /*kept=*/true); }

KeptShare DuelInstance::KeepObject(size_t bytes) {
  const ScriptOwner keeper = ObjectKeeper();
  const std::optional<HeapOwners::Index> holding = ReserveObjectMemory(bytes, /*kept=*/true);
  if (!holding) return {};
  return {.owner = ScriptOwnerId(keeper),
          .bytes = bytes,
          .holding = *holding,
          .for_copy = KeepsForAnother(),
          .copied = CopiedMaker()};
}

std::optional<KeptShare> DuelInstance::KeepFor(const ScriptOwner& owner, size_t bytes) {
  if (!library_call_state) return KeptShare();
  if (!kept_objects_.MayKeep(owner, bytes, /*for_copy=*/false)) {
    script_host.budget.SilenceHoarder(owner);
    return std::nullopt;
  }
  script_host.budget.ReserveCoreMemory(library_call_state, bytes);
  object_bytes_ += bytes;
  const HeapOwners::Index holding = script_host.budget.HoldKept(owner, bytes);
  kept_objects_.Keep(owner, bytes, holding, /*for_copy=*/false);
  return KeptShare{.owner = ScriptOwnerId(owner), .bytes = bytes, .holding = holding};
}

void DuelInstance::LetGoOfKept(const KeptShare& share) {
  if (share.bytes == 0) return;
  kept_objects_.Release(share.owner.owner(), share.bytes, share.holding, share.for_copy, share.copied.owner());
  if (share.holding != HeapOwners::kNobody) script_host.budget.LetGoOfKept(share.holding, share.bytes);
  ReleaseObjectMemory(share.bytes);
}

// The work that a library function does for what the script asked of it is the script's own, as its instructions are:
// a loop of library calls is stopped in the action's overtime as a plain loop is.
void DuelInstance::ChargeScriptWork(int64_t instructions) {
  if (library_call_state) script_host.budget.ChargeWork(library_call_state, instructions);
}

void DuelInstance::ChargeCoreWork(int64_t instructions) {
  if (library_call_state) return script_host.budget.ChargeCoreWork(library_call_state, instructions);
  script_host.budget.SpendBetweenCalls(instructions);
}

// A kept group's growth is its grower's to keep, and the rest stays its keeper's: a card that fills another's group
// pays for what it added, and never moves the group's cost onto the card that adds the next member.
void DuelInstance::ReserveGroupRoom(DuelGroup* group, size_t members) {
  const size_t wanted = GroupMemory(members);
  if (wanted <= group->reserved_bytes || !library_call_state) return;
  const size_t growth = wanted - group->reserved_bytes;
  const std::optional<HeapOwners::Index> holding = ReserveObjectMemory(growth, group->reserved_as_kept);
  if (!holding) return;
  group->reserved_bytes = wanted;
  if (group->reserved_as_kept) AddKeptShare(group, ObjectKeeper(), growth, *holding);
}

void DuelInstance::AddKeptShare(DuelGroup* group, const ScriptOwner& owner, size_t bytes, HeapOwners::Index holding) {
  const bool for_copy = KeepsForAnother();
  const ScriptOwnerId copied = CopiedMaker();
  for (KeptShare& share : group->kept_shares) {
    if (share.owner.code == owner.code && share.owner.file == owner.file && share.holding == holding &&
        share.for_copy == for_copy && share.copied.code == copied.code && share.copied.file == copied.file) {
      share.bytes += bytes;
      return;
    }
  }
  group->kept_shares.push_back(
      {.owner = ScriptOwnerId(owner), .bytes = bytes, .holding = holding, .for_copy = for_copy, .copied = copied});
}

void DuelInstance::KeepGroup(DuelGroup* group) {
  if (group->reserved_as_kept || !library_call_state) return;
  const ScriptOwner keeper = ObjectKeeper();
  CheckMayKeep(keeper, group->reserved_bytes);
  group->reserved_as_kept = true;
  AddKeptShare(group, keeper, group->reserved_bytes, Keep(keeper, group->reserved_bytes));
}

DuelGroup* DuelInstance::CreateGroup() {
  return MakeGroup(ReserveObjectMemory(kGroupMemory, /*kept=*/false) ? kGroupMemory : 0);
}

// The reservation comes first: a group that could not be counted is never made.
DuelGroup* DuelInstance::MakeGroup(size_t reserved_bytes) {
  DuelGroup* group = nullptr;
  if (spare_groups_.empty()) {
    group = groups.emplace_back(std::make_unique<DuelGroup>(*this, NextGroupSerial())).get();
  } else {
    group = spare_groups_.back();
    spare_groups_.pop_back();
    group->cards.clear();
    group->keep_alive = KeepAlive::kTemporary;
    group->serial = NextGroupSerial();
    group->handed_out = false;
  }
  group->reserved_bytes = reserved_bytes;
  group->reserved_as_kept = false;
  group->made_in_host_query = script_host.InHostQuery();
  if (script_host.nesting_depth > 0) script_groups_.push_back(group);
  script_host.RegisterGroup(group);
  return group;
}

// Written as a signed number, a serial from a query reads -1, -2, ...
uint64_t DuelInstance::NextGroupSerial() {
  if (!script_host.InHostQuery()) return groups_made_++;
  const uint64_t query = script_host.host_queries_begun();
  if (std::exchange(query_of_groups_, query) != query) query_groups_made_ = 0;
  return -++query_groups_made_;
}

DuelGroup* DuelInstance::CreateGroupOfCard(DuelCard* card) { return CreateGroupOfSet({card}); }

DuelGroup* DuelInstance::CreateGroupOfSet(CardSet members) {
  const size_t bytes = GroupMemory(members.size());
  DuelGroup* group = MakeGroup(ReserveObjectMemory(bytes, /*kept=*/false) ? bytes : 0);
  group->cards = std::move(members);
  return group;
}

// The core's own groups are not counted: they belong to its operations, which end.
DuelGroup* DuelInstance::CreateHeldGroup(CardSet members) {
  DuelGroup* group = MakeGroup(0);
  group->cards = std::move(members);
  group->keep_alive = KeepAlive::kHeldByCore;
  return group;
}

DuelGroup* DuelInstance::CreateEventGroup(CardSet members) {
  const size_t bytes = kEventMemory + GroupMemory(members.size());
  const bool counted = ReserveObjectMemory(bytes, /*kept=*/false).has_value();
  DuelGroup* group = CreateHeldGroup(std::move(members));
  group->reserved_bytes = counted ? bytes : 0;
  event_groups_.emplace_back(group);
  return group;
}

void DuelInstance::LetGoOfUnheldEventGroups() {
  std::erase_if(event_groups_, [this](const WeakObject& entry) {
    DuelGroup* group = entry.As<DuelGroup>();
    if (!group) return true;
    if (group->holds > 0) return false;
    LetGoOfHeldGroup(group);
    return true;
  });
  event_groups_spent_ = 0;
}

void DuelInstance::LetGoOfUnseenEventGroups() {
  std::erase_if(event_groups_, [this](const WeakObject& entry) {
    DuelGroup* group = entry.As<DuelGroup>();
    if (!group) return true;
    if (group->holds > 0 || group->handed_out) return false;
    LetGoOfHeldGroup(group);
    return true;
  });
  event_groups_spent_ = 0;
}

bool DuelInstance::LetGoOfSpentEventGroup(DuelGroup* group) {
  if (!group || group->IsDeleted() || group->holds > 1 || group->handed_out) return false;
  LetGoOfHeldGroup(group);
  if (++event_groups_spent_ * 2 > event_groups_.size()) {
    std::erase_if(event_groups_, [](const WeakObject& entry) { return !entry.get(); });
    event_groups_spent_ = 0;
  }
  return true;
}

void DuelInstance::DeleteGroup(DuelGroup* group) {
  if (!group || group->IsDeleted()) return;
  script_host.UnregisterGroup(group);
  group->reserved_as_kept = false;
  // The kept shares are parts of the reservation.
  size_t reserved = std::exchange(group->reserved_bytes, 0);
  for (const KeptShare& share : group->kept_shares) {
    LetGoOfKept(share);
    reserved -= std::min(share.bytes, reserved);
  }
  group->kept_shares.clear();
  ReleaseObjectMemory(reserved);
  group->cards.clear();
  group->cursor = nullptr;
  group->not_started = true;
}

void DuelInstance::RecycleGroup(DuelGroup* group) {
  if (!group || group->IsDeleted()) return;
  DeleteGroup(group);
  Reuse(group);
}

void DuelInstance::Reuse(DuelGroup* group) {
  if (group->holds > 0) {
    group->reuse_when_unheld = true;
    return;
  }
  spare_groups_.push_back(group);
}

void DuelInstance::ReleaseGroupAfterCall(DuelGroup* group) {
  group->keep_alive = KeepAlive::kTemporary;
  script_groups_.push_back(group);
}

void DuelInstance::NoteWalkInHostQuery(DuelGroup* group) {
  if (!script_host.InHostQuery() || group->made_in_host_query) return;
  if (std::ranges::any_of(walks_before_host_query_, [&](const GroupWalk& walk) { return walk.group == group; })) return;
  walks_before_host_query_.push_back(
      {.group = group, .same = WeakObject(group), .cursor = group->cursor, .not_started = group->not_started});
}

void DuelInstance::EndHostQuestion() {
  const ActionOutput output = action_output();
  action_messages_ = output_before_question_.messages;
  action_events_ = output_before_question_.events;
  action_first_byte_ += static_cast<uint64_t>(std::max<int64_t>(output.bytes - output_before_question_.bytes, 0));
  for (const GroupWalk& walk : walks_before_host_query_) {
    if (!walk.same.get()) continue;
    walk.group->cursor = walk.cursor;
    walk.group->not_started = walk.not_started;
  }
  walks_before_host_query_.clear();
  std::erase_if(script_groups_, [this](DuelGroup* group) {
    if (!group->made_in_host_query) return false;
    if (group->keep_alive == KeepAlive::kTemporary && !group->IsDeleted()) {
      DeleteGroup(group);
      Reuse(group);
    }
    return true;
  });
  script_host.EndQuestionRefs();
}

void DuelInstance::ReleaseEachScriptGroup() {
  for (DuelGroup* group : script_groups_) {
    if (group->keep_alive != KeepAlive::kTemporary || group->IsDeleted()) continue;
    DeleteGroup(group);
    Reuse(group);
  }
  script_groups_.clear();
}

DuelEffect* DuelInstance::CreateEffect() {
  const KeptShare kept = KeepObject(kEffectMemory);
  const auto serial = static_cast<uint32_t>(++effects_made_);
  DuelEffect* effect = effects.emplace_back(std::make_unique<DuelEffect>(*this, serial)).get();
  effect->maker = KeeperOfNewObjects();
  effect->kept = kept;
  if (kept.for_copy) NoteEffectMadeInCopy(effect);
  script_host.RegisterEffect(effect);
  return effect;
}

DuelEffect* DuelInstance::CreateOwnCardEffect(DuelCard* owner, uint32_t code, uint32_t property, uint32_t reset_flags) {
  DuelEffect* effect = CreateEffect();
  effect->owner = owner;
  effect->type = EFT_OWN_CARD;
  effect->code = code;
  effect->property = property;
  effect->reset_flags = reset_flags;
  return effect;
}

void DuelInstance::DeleteEffect(DuelEffect* effect) {
  if (effect && !effect->IsDeleted()) script_host.UnregisterEffect(effect);
}

void DuelInstance::LetGoOfEffects(const std::unordered_set<const DuelEffect*>& ended) {
  for (const auto& effect : effects) {
    if (ended.contains(effect.get())) LetGoOfKept(effect->kept);
  }
  std::erase_if(effects, [&ended](const std::unique_ptr<DuelEffect>& effect) { return ended.contains(effect.get()); });
}

bool DuelInstance::CanReloadField() const {
  return !started && script_host.nesting_depth == 0 && !script_host.IsLoadingCardScript();
}

void DuelInstance::ReloadFieldBegin() {
  for (const auto& card : cards) script_host.UnregisterCard(card.get());
  for (const auto& group : groups) DeleteGroup(group.get());
  for (const auto& effect : effects) DeleteEffect(effect.get());
  script_host.pending_params.clear();
  field.reset();
  assumed_cards.clear();
  copy_discard_effects.clear();
  script_groups_.clear();
  spare_groups_.clear();
  event_groups_.clear();
  event_groups_spent_ = 0;
  cards.clear();
  groups.clear();
  effects.clear();
  // Cards and effects are kept until the duel ends, or until now.
  ReleaseObjectMemory(object_bytes_);
  for (const auto& [holding, bytes] : kept_objects_.Clear()) script_host.budget.LetGoOfKept(holding, bytes);
  kept_beyond_by_copies_.clear();
  CreateField();
}

void DuelInstance::ClearEachAssumedCard() {
  for (DuelCard* card : assumed_cards) card->assume_kind = APROP_NONE;
  assumed_cards.clear();
}

void DuelInstance::Log(LogKind kind, std::string_view text) {
  // The line as it is kept is the one that is known again when it repeats.
  text = text.substr(0, kMaxLogLength);
  text = text.substr(0, text.find('\0'));
  const ScriptLogLines::Line line = script_host.TakeLogLine(kind, text);
  switch (line.take) {
    case ScriptLogLines::Take::kLeaveOut: return;
    case ScriptLogLines::Take::kLog: break;
    default: return LogUncounted(LogKind::kScriptError, script_host.LeftOutLine(line));
  }
  if (line.repeats_left_out == 0) return LogUncounted(kind, text);
  const std::string repeats = " (" + std::to_string(line.repeats_left_out) + " more times since it was last written)";
  LogUncounted(kind, std::string(text.substr(0, kMaxLogLength - std::min(kMaxLogLength, repeats.size()))) + repeats);
}

void DuelInstance::LogUncounted(LogKind kind, std::string_view text) {
  // Only the part that is kept is looked at: a script may hand over megabytes.
  text = text.substr(0, kMaxLogLength);
  log_text = text.substr(0, text.find('\0'));
  CallLogHandler(this, kind);
}

ByteBuffer DuelInstance::TakeMessages() {
  bytes_taken_ += message_buffer.size();
  // Copied, so that the duel's buffer keeps its room.
  ByteBuffer messages = message_buffer;
  message_buffer.clear();
  return messages;
}

ActionOutput DuelInstance::action_output() const {
  const uint64_t written = bytes_taken_ + message_buffer.size();
  return {.messages = action_messages_,
          .bytes = static_cast<int64_t>(written - std::min(written, action_first_byte_)),
          .events = action_events_};
}

void DuelInstance::StartActionOutput() {
  largest_output_.TakeLargest(action_output());
  action_messages_ = 0;
  action_events_ = 0;
  action_first_byte_ = bytes_taken_ + message_buffer.size();
  script_host.StartActionLog();
  charged_output_ = {};
  noted_output_ = {};
}

// What the functions that the bounds silenced had written and raised leaves the action's count, so that the others
// have room to go on.
void DuelInstance::SetAsideOutput(const ScriptSpending& output) {
  const ActionOutput before = action_output();
  action_messages_ -= std::min(output.messages, action_messages_);
  action_events_ -= std::min(output.events, action_events_);
  action_first_byte_ += static_cast<uint64_t>(std::clamp<int64_t>(output.bytes, 0, before.bytes));
  const ActionOutput after = action_output();
  for (ActionOutput* marker : {&charged_output_, &noted_output_}) {
    marker->messages -= before.messages - after.messages;
    marker->bytes -= before.bytes - after.bytes;
    marker->events -= before.events - after.events;
  }
}

void DuelInstance::NoteOutputOfLastCall() {
  if (script_host.InHostQuery()) return;
  const ActionOutput output = action_output();
  script_host.budget.NoteOutputOfLastCall(OutputSince(output, noted_output_));
  noted_output_ = output;
}

// Past a cap of the action's, the function that wrote or raised the most of it is silenced; the call fails when that
// is its own, or when no one function wrote enough to be silenced.
void DuelInstance::CheckActionCap(lua_State* state, SpendingKind kind, int64_t amount, int64_t cap, const char* error) {
  if (amount <= cap) return;
  ScriptBudget& budget = script_host.budget;
  const bool running = budget.SilenceTopWriter(kind, cap / kSilencedShareOfPool);
  SetAsideOutput(budget.TakeOutputSetAside());
  const ActionOutput output = action_output();
  const int64_t left = kind == SpendingKind::kMessages ? output.messages
                       : kind == SpendingKind::kBytes  ? output.bytes
                                                       : output.events;
  if (running || left > cap) luaL_error(state, error);
}

void DuelInstance::ChargeActionOutput(lua_State* state) {
  if (script_host.InHostQuery()) return;
  ScriptBudget& budget = script_host.budget;
  if (const ScriptSpending set_aside = budget.TakeOutputSetAside();
      set_aside.messages != 0 || set_aside.bytes != 0 || set_aside.events != 0) {
    SetAsideOutput(set_aside);
  }
  const ActionOutput output = action_output();
  const ScriptSpending written = OutputSince(output, charged_output_);
  charged_output_ = output;
  const ScriptSpending& call_output = budget.NoteOutput(OutputSince(output, noted_output_));
  noted_output_ = output;
  const int64_t work = written.messages * kMessageWork + written.bytes * kMessageByteWork;
  if (work > 0) budget.ChargeWork(state, work);
  CheckCallCaps(state, call_output);
  CheckActionCap(state, SpendingKind::kMessages, output.messages, kActionMessageCap, kActionWroteTooMuch);
  CheckActionCap(state, SpendingKind::kBytes, output.bytes, kActionMessageByteCap, kActionWroteTooMuch);
  CheckActionCap(state, SpendingKind::kEvents, output.events, kActionEventCap, kActionRaisedTooMuch);
}

// A single call that writes or raises without end is caught by its own bound, and its function silenced as it ends.
void DuelInstance::CheckCallCaps(lua_State* state, const ScriptSpending& call_output) {
  ScriptBudget& budget = script_host.budget;
  const auto refuse = [&](SpendingKind kind, const char* error) {
    budget.NoteCallWroteTooMuch(kind);
    luaL_error(state, error);
  };
  if (call_output.messages > kActionMessageCap / kCallShareOfActionOutput) {
    refuse(SpendingKind::kMessages, kCallWroteTooMuch);
  }
  if (call_output.bytes > kActionMessageByteCap / kCallShareOfActionOutput) {
    refuse(SpendingKind::kBytes, kCallWroteTooMuch);
  }
  if (call_output.events > kActionEventCap / kCallShareOfActionOutput) {
    refuse(SpendingKind::kEvents, kCallRaisedTooMuch);
  }
}

void DuelInstance::SetReplyInt(int32_t value) { field->reply.SetInt(value); }

void DuelInstance::SetReplyBytes(std::span<const uint8_t> bytes) { field->reply.Assign(bytes); }

int32_t DuelInstance::RandomInRange(int32_t low, int32_t high) {
  const bool scaled = (field->options & DOPT_SCALED_RANDOM) != 0;
  return scaled ? DrawScaled(random, low, high) : DrawByRejection(random, low, high);
}

}  // namespace vantor
