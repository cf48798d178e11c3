// One running duel: the owner of its field, interpreter, cards, effects and groups, and the source of its messages and
// its randomness.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/byte_writer.h"
#include "core/objects/card_set.h"
#include "core/objects/core_api.h"
#include "core/objects/effect_list.h"
#include "core/objects/kept_objects.h"
#include "core/objects/kept_share.h"
#include "core/objects/script_host.h"

namespace vantor {

class DuelField;

// What the core keeps for each object that a script makes through it, as counted against the scripts' memory: the
// object with its place in the duel's lists, and for an effect the nodes of its registration too.
inline constexpr size_t kEffectMemory = 512;
inline constexpr size_t kCardMemory = 2048;
inline constexpr size_t kGroupMemory = 160;
inline constexpr size_t kGroupMemberMemory = 48;
// An event, with the group that holds its cards, which stays when the event expires.
inline constexpr size_t kEventMemory = 256;
// A continuous effect that waits to run: its record in its list, and the unit that will run it with its state.
inline constexpr size_t kWaitingRecordMemory = 256;
// A candidate that waits for its window: its link, with its place in its list. A set figure, not the size of the link
// in this build, since where a candidate is refused is part of the duel's course, which another build must follow.
inline constexpr size_t kWaitingLinkMemory = 1024;
// What the core's work on one member of a group costs, in instructions: copying it into another set takes about 50 ns.
inline constexpr int64_t kGroupMemberWork = 10;
// What looking at one effect in a walk through a card's or the field's effects costs, in instructions: its tests, and
// its share of sorting the effects found. A walk through many effects misses the cache at every step, and takes up to
// a quarter of a microsecond for each.
inline constexpr int64_t kEffectVisitWork = 50;
// What asking whether an effect that a walk meets could be activated now costs, in instructions, as a window does for
// each effect that it may offer: its handler's state, its limits and the effects that forbid it are looked up, and the
// one that can is made a candidate. A walk of a window over clones takes about a microsecond for each, some hundred
// instructions of a plain loop (bench `WalkOverClones`), and more where the window asks whether it suits the moment.
inline constexpr int64_t kEffectOfferWork = 250;
// Of the effects of one card's script that the walks of one event meet, the raiser pays for this many, and the card for
// the rest (see EffectWalkCharges): a real card answers an event with a few effects, even with three copies on the
// field, and the clones of a hostile one, by the hundred thousand, weigh on it alone, never on an honest raiser.
inline constexpr int64_t kRaisersShareOfACardsEffects = 16;
// What testing one card as material costs, in instructions: the effects that may forbid it or change its level are
// looked up, apart from the script's own filter, which counts for itself. It takes about a quarter of a microsecond.
inline constexpr int64_t kMaterialCheckWork = 100;
// What a message costs, in instructions, and each of its bytes: the host copies it, decodes it and sends it to every
// seat, whose screen shows it. Charged to the next library function that a script of the action calls, so that what the
// core writes for a script's move is paid by the scripts that go on asking for more.
inline constexpr int64_t kMessageWork = 100;
inline constexpr int64_t kMessageByteWork = 1;
// The most that one action may write and raise. The largest real action, over the starter puzzles and 10,000 random
// duels, writes 33 messages of 341 bytes in all and raises 85 events (ScriptSpending): these are hundreds of times
// that, and above what one call's budget lets a loop write or raise, so that a single runaway call ends by its budget.
// Once an action is past one of them, every library function that a script of the action calls fails as a script error,
// so that the duel goes on to a prompt that the players can reach, and the host and the screens are not buried.
inline constexpr int64_t kActionMessageCap = 30'000;
inline constexpr int64_t kActionMessageByteCap = int64_t{1} << 20;
inline constexpr int64_t kActionEventCap = 50'000;
// What one call from the core may write and raise: half of the action's, so that a single runaway call is caught
// by its own bound, and the action's meets only many calls together, of which the one that wrote the most is silenced.
inline constexpr int64_t kCallShareOfActionOutput = 2;
// The fewest effects that nothing of the core holds, beyond twice those that the last weighing left, for a turn's start
// to weigh by a full collection which of them scripts still reach (see LetGoOfEndedEffects).
inline constexpr size_t kLooseEffectsBetweenWeighings = 64;
// The most cards that a duel may hold, tokens and cards that a puzzle or a script adds among them. The largest of the
// same duels holds 202; the core's moves and checks walk the piles, and stay quick within this.
inline constexpr size_t kDuelCardCap = 5'000;

// What an action has written and raised so far.
struct ActionOutput {
  int64_t messages = 0;
  int64_t bytes = 0;
  int64_t events = 0;

  ActionOutput& TakeLargest(const ActionOutput& other) {
    messages = std::max(messages, other.messages);
    bytes = std::max(bytes, other.bytes);
    events = std::max(events, other.events);
    return *this;
  }
};

// The most of a line that the log keeps.
inline constexpr size_t kMaxLogLength = 255;

// Forward to whatever callbacks are installed at the moment.
std::optional<std::string> CallScriptLoader(const std::string& name);
CardProfile CallCardProfileLoader(uint32_t code);
void CallLogHandler(DuelInstance* duel, LogKind kind);

class DuelInstance {
 public:
  explicit DuelInstance(uint32_t seed);
  ~DuelInstance();

  // Loads the card's script and registers its initial effects.
  DuelCard* CreateCard(uint32_t code) { return MakeCard(code, /*set_up_for_maker=*/false); }
  // The same for a token that the running call makes, of any code: the objects that the token's setup keeps are its
  // maker's, and bounded as a copy's are for its copier (see CopyKeeper). An author with a hundred scripts beyond those
  // of the decks cannot make a hundred modest keepers of them to fill the reserve, and a token's script that keeps more
  // than a copy may fails and is silenced, never its maker. The setup's heap, functions and holding stay the token's
  // script's.
  DuelCard* CreateToken(uint32_t code) { return MakeCard(code, /*set_up_for_maker=*/true); }

  // A group made during a script call is temporary; one made outside any stays until it is deleted.
  DuelGroup* CreateGroup();
  DuelGroup* CreateGroupOfCard(DuelCard* card);
  DuelGroup* CreateGroupOfSet(CardSet members);
  // A group for an operation, an event or a chain link, which has to delete it.
  DuelGroup* CreateHeldGroup(CardSet members);
  // The cards of an event, which stay until it expires. An event that a script raises counts against the scripts'
  // memory until then, and every event counts among the action's.
  DuelGroup* CreateEventGroup(CardSet members);
  // As a turn begins, after the expired events have let their groups go: the groups of events that no record holds any
  // longer go too, such as those of events that a window dropped. One that an event waiting for the next window holds
  // stays until a turn begins without it.
  void LetGoOfUnheldEventGroups();
  // As a player is offered the next action of a main phase: the groups of events that no record holds any longer and
  // that no script was ever given go too. No script can see them, and so they go within the turn, however many a turn
  // of loops that raise events makes; those given to a script stay until the turn begins, since it may keep them.
  void LetGoOfUnseenEventGroups();
  // As an event expires, once its moment has passed and the triggers that it could start have been gathered: a group
  // that no record but the event's own holds and that no script was ever given can be read by nothing any more, and
  // goes at once, in the middle of a chain too. Answers whether it went; the event's record is to go with it.
  bool LetGoOfSpentEventGroup(DuelGroup* group);
  // Null and groups that are already deleted are ignored.
  void DeleteGroup(DuelGroup* group);
  // Deletes a group that only its one holder and the records that hold it point at (see GroupHold), and keeps it for
  // use again once none of them holds it: a deleted group that is not stays until the duel ends, for any pointer that
  // outlives it to find it deleted.
  void RecycleGroup(DuelGroup* group);
  // The same for a group that the core made for an event, a link or an operation, as the core lets it go.
  void LetGoOfHeldGroup(DuelGroup* group) { RecycleGroup(group); }
  // For a deleted group: it is used again as soon as no record holds it.
  void Reuse(DuelGroup* group);
  // Makes the group temporary: it goes when the outermost script call ends.
  void ReleaseGroupAfterCall(DuelGroup* group);
  // A host's query may walk a group of the duel's, whose walk the duel's course may be in the middle of: the walk is
  // put back as it was when the query ends.
  void NoteWalkInHostQuery(DuelGroup* group);

  DuelEffect* CreateEffect();
  // An EFT_OWN_CARD effect, still to be registered on a card.
  DuelEffect* CreateOwnCardEffect(DuelCard* owner, uint32_t code, uint32_t property = 0, uint32_t reset_flags = 0);
  // For an effect that is registered nowhere. Null and effects that are already deleted are ignored.
  void DeleteEffect(DuelEffect* effect);
  // The effects go, deleted and pointed at by nothing (see LetGoOfEndedEffects), and what they kept with them.
  void LetGoOfEffects(const std::unordered_set<const DuelEffect*>& ended);

  // Only a puzzle script may, before the start: any other caller would lose the field under its feet.
  bool CanReloadField() const;
  // Replaces the field, and every card, group and effect, by an empty field.
  void ReloadFieldBegin();

  // Both run when the outermost script call ends, which has mostly made no group and assumed nothing.
  void ReleaseScriptGroups() {
    if (!script_groups_.empty()) ReleaseEachScriptGroup();
  }
  void ClearAssumedCards() {
    if (!assumed_cards.empty()) ClearEachAssumedCard();
  }

  // Begins a message: `duel.Write(DMSG_DAMAGE).U8(player).U32(amount)`. Keep the writer to go on with it later.
  ByteWriter Write(uint8_t message_type) {
    ++action_messages_;
    return ByteWriter(message_buffer).U8(message_type);
  }
  // Hands the host what the batch wrote.
  ByteBuffer TakeMessages();
  // Counts an event raised in the action.
  void NoteEvent() { ++action_events_; }

  // A new action begins its count of what it writes and raises, and of its scripts' lines of the log; so does each call
  // that sets the duel up.
  void StartActionOutput();
  // Around the outermost of the host's own questions, which are no part of the duel's course: what a script writes or
  // raises then is neither charged nor refused, nor counted among the action's, as a replay never asks them. As the
  // question ends, the walks it made through the duel's groups are put back, and its own groups go even while a call of
  // the duel waits for a reply, so that what they take of the scripts' memory is never missed by the duel's course.
  void BeginHostQuestion() { output_before_question_ = action_output(); }
  void EndHostQuestion();
  // For each library function that a script calls: charges what the action wrote since the last, and fails the call
  // as a script error once the action is past one of its caps.
  void ChargeActionOutput(lua_State* state);
  // As each call from the core begins: what the core wrote and raised since the last call began or a library function
  // was charged, such as the moves and events that follow an operation, came of the last call, and never of the next.
  void NoteOutputOfLastCall();
  ActionOutput action_output() const;
  // Figures over the life of the duel: the largest action, and the most cards held at once.
  ActionOutput largest_action_output() const { return ActionOutput(largest_output_).TakeLargest(action_output()); }
  size_t most_cards() const { return most_cards_; }
  const KeptObjects& kept_objects() const { return kept_objects_; }
  // The most that one copy of another card's effects kept for its copier, and that the copies of one script kept
  // beyond what each keeps freely, over the life of the duel.
  size_t most_kept_by_a_copy() const { return most_kept_by_a_copy_; }
  size_t most_kept_beyond_by_copies() const { return most_kept_beyond_by_copies_; }
  // Cuts the text to kMaxLogLength characters and tells the host, if the running script's count of lines takes it (see
  // ScriptHost::TakeLogLine).
  void Log(LogKind kind, std::string_view text);
  // For a line that names a function or card that a bound has silenced, which comes once for each: it is written
  // whatever its card has written before.
  void LogUncounted(LogKind kind, std::string_view text);

  void SetReplyInt(int32_t value);
  void SetReplyBytes(std::span<const uint8_t> bytes);

  // Charges the library function in progress for work that the core does for it in C, before the work starts.
  void ChargeScriptWork(int64_t instructions);
  // Charges work that the core has done for the scripts: to the library function in progress, or else to the action
  // (see ScriptBudget::SpendBetweenCalls).
  void ChargeCoreWork(int64_t instructions);
  // Counts what the core keeps for an effect or a card that it makes for the library function in progress against the
  // scripts' memory, and among what its card or file keeps. Past what that owner may keep (see KeptObjects), the
  // function fails as a script error, before anything is made.
  // What the core makes on its own, outside any library function, is not counted.
  void ReserveKeptObject(size_t bytes);
  // The same for an object that the core lets go of before the duel ends, such as a relation between cards: answers
  // what was counted, and whose, for LetGoOfKept once the object goes.
  KeptShare KeepObject(size_t bytes);
  // The same for an object that the core makes for one card's effect while another's call runs, such as the relation
  // of a trigger's card to its candidate at an event that an honest card raised: `owner` keeps it, never the running
  // call's card. Past what `owner` may keep, it is silenced and nothing is made: answers nothing then.
  std::optional<KeptShare> KeepFor(const ScriptOwner& owner, size_t bytes);
  // The object is gone: what it counted leaves the scripts' memory, its keeper's kept objects and its holding, so that
  // a card that makes and lets go of relations all duel long holds only those it still has.
  void LetGoOfKept(const KeptShare& share);
  // A copy or a token's setup has registered an effect that it made on the card that it sets up: that card holds it
  // until the copy's effects end (see kKeptLooseByACopy).
  void NoteEffectOnItsCard(const DuelEffect* effect);
  // Whose kept objects what the running call makes is among, and whose the effects and functions it makes are: its
  // owner's, or, while a copied script sets up a card for a script's call that asked for the copy, that caller's, as
  // the heap that the copy makes is (see ScriptBudget::ExchangeCopyKeeper). A card that copies another's effects a
  // thousand times keeps the copies and pays for the walks over them, and the card whose script they come from keeps
  // and pays no more than for its own.
  ScriptOwner KeeperOfNewObjects() const;
  // For as long as a copied script runs. What the copier keeps for it is bounded (see kMostKeptByACopy), together with
  // the copies that the copied script makes in turn: beyond that the copied script fails, and the copier keeps the part
  // that an honest script would have kept. A copy within a token's setup is the token's script's, heap and effects, as
  // the setup is; only what it keeps is the token's maker's.
  class CopyKeeper {
   public:
    explicit CopyKeeper(DuelInstance& duel)
        : duel_(duel),
          first_(!duel.KeepsForAnother()),
          outer_(duel.script_host.budget.ExchangeCopyKeeper(duel.KeeperOfNewObjects())) {
      if (first_) duel_.BeginCopyKeeping();
    }
    ~CopyKeeper() {
      if (first_) duel_.EndCopyKeeping();
      duel_.script_host.budget.ExchangeCopyKeeper(outer_);
    }
    CopyKeeper(const CopyKeeper&) = delete;
    CopyKeeper& operator=(const CopyKeeper&) = delete;

   private:
    DuelInstance& duel_;
    bool first_;  // Not within another copy, nor a token's setup.
    ScriptOwner outer_;
  };
  // Makes room in the group's reservation for that many members.
  void ReserveGroupRoom(DuelGroup* group, size_t members);
  // The group is kept by its script from now on, and counts among the kept objects.
  void KeepGroup(DuelGroup* group);

  // Both ends included, by the form that DOPT_SCALED_RANDOM chooses. Draws at least once even when they are equal.
  int32_t RandomInRange(int32_t low, int32_t high);

  std::string log_text;
  ByteBuffer message_buffer;
  std::mt19937 random;
  bool started = false;
  std::unique_ptr<DuelField> field;
  // Deleted groups stay here, inert, until the duel ends (see ScriptObject), but for those that are used again (see
  // RecycleGroup); deleted effects stay until nothing points at them.
  std::vector<std::unique_ptr<DuelCard>> cards;
  std::vector<std::unique_ptr<DuelGroup>> groups;
  std::vector<std::unique_ptr<DuelEffect>> effects;
  CardVector assumed_cards;
  EffectSet copy_discard_effects;  // Refused by a card that is copying effects, and deleted after the copy.
  // How many effects that nothing of the core holds the turn's start waits for before it weighs which scripts still
  // reach (see LetGoOfEndedEffects).
  size_t loose_effects_weighed_at = kLooseEffectsBetweenWeighings;
  // The state of the innermost library function that a script is calling, while there is one.
  lua_State* library_call_state = nullptr;

 private:
  void CreateField();
  DuelCard* MakeCard(uint32_t code, bool set_up_for_maker);
  void ReleaseEachScriptGroup();
  void ClearEachAssumedCard();
  void SetAsideOutput(const ScriptSpending& output);
  void CheckCallCaps(lua_State* state, const ScriptSpending& call_output);
  void CheckActionCap(lua_State* state, SpendingKind kind, int64_t amount, int64_t cap, const char* error);
  DuelGroup* MakeGroup(size_t reserved_bytes);
  uint64_t NextGroupSerial();
  // Answers the holding that counts it (see ScriptBudget::HoldKept), or nothing when nothing was counted.
  std::optional<HeapOwners::Index> ReserveObjectMemory(size_t bytes, bool kept, bool held = true);
  void CheckMayKeep(const ScriptOwner& owner, size_t bytes);
  std::optional<ScriptOwner> CopyHoarder(size_t bytes, bool copy_full) const;
  size_t KeptBeyondByCopies(const ScriptOwner& maker) const;
  // Of what one copy of a script kept, and of it what the card that the copy sets up holds, what counts beyond what it
  // keeps freely.
  static size_t BeyondWhatACopyKeepsFreely(size_t kept, size_t held);
  // Whose kept objects what the running call makes is among: the maker's while a token's setup runs, the copies that
  // it makes included, or else the copier's while a copy runs, or else the running call's owner's.
  ScriptOwner ObjectKeeper() const;
  bool KeepsForAnother() const { return script_host.budget.copy_keeper().known() || token_maker_.known(); }
  // While a copy or a token's setup runs, the script whose call makes what it keeps, that of a copy within it included:
  // what the copies of each script keep for a copier is weighed apart (see kModestKeptByCopies).
  ScriptOwnerId CopiedMaker() const {
    return KeepsForAnother() ? ScriptOwnerId(script_host.owners.Running()) : ScriptOwnerId();
  }
  void BeginCopyKeeping();
  void EndCopyKeeping();
  // Counts what was checked among the owner's kept objects, and the copy's, and in its holding unless not `held`.
  // Answers the holding that counts it.
  HeapOwners::Index Keep(const ScriptOwner& owner, size_t bytes, bool held = true);
  void AddKeptShare(DuelGroup* group, const ScriptOwner& owner, size_t bytes, HeapOwners::Index holding);
  void ReleaseObjectMemory(size_t bytes);

  std::vector<DuelGroup*> script_groups_;
  std::vector<DuelGroup*> spare_groups_;  // Released temporary groups, ready for use again.
  // Made by CreateEventGroup and not let go yet, in the order made. Those let go of as they expire are found dead, even
  // once their memory is used again, and are dropped once they are half of the entries (see LetGoOfSpentEventGroup).
  std::vector<WeakObject> event_groups_;
  size_t event_groups_spent_ = 0;
  size_t object_bytes_ = 0;   // Reserved by ReserveObjectMemory.
  KeptObjects kept_objects_;  // The part of it for objects that outlast the call, by owner.
  size_t kept_by_copy_ = 0;   // What the copier has kept for that copy so far.
  ScriptOwner token_maker_;   // While the setup of a token that a script's call made runs.
  // That part by the script whose call made it, a copy within the copy included, in the order of their first objects,
  // with what of it is on the card that the copy sets up, and the effects that it made and has not registered yet.
  struct KeptInCopy {
    ScriptOwner maker;
    size_t kept = 0;
    size_t on_card = 0;
    size_t unregistered = 0;
  };
  std::vector<KeptInCopy> kept_in_copy_by_;
  KeptInCopy* KeptInCopyBy(const ScriptOwner& maker);
  void NoteEffectMadeInCopy(const DuelEffect* effect);
  // The effects that the copy made and has not registered on its card yet, with the script whose call made each.
  std::vector<std::pair<const DuelEffect*, ScriptOwner>> effects_made_in_copy_;
  // What the copies of each script have kept beyond what each keeps freely, over the duel, by KeptObjects::KeyOf.
  // Only looked up, never walked.
  std::unordered_map<uint64_t, size_t> kept_beyond_by_copies_;
  size_t most_kept_by_a_copy_ = 0;
  size_t most_kept_beyond_by_copies_ = 0;
  // What the duel has made of each kind, which numbers the next. A reload of the field goes on counting: a handle that
  // a script kept from before it must never be taken for one of the new objects.
  uint64_t cards_made_ = 0;
  uint64_t effects_made_ = 0;
  uint64_t groups_made_ = 0;
  // A host's query makes groups as often as the host asks, a room more than its replay: they are numbered below zero,
  // for that query only, and the duel's own groups go on as if they had never been made.
  uint64_t query_groups_made_ = 0;
  uint64_t query_of_groups_ = 0;
  struct GroupWalk {
    DuelGroup* group;
    WeakObject same;  // Gone once the group is deleted, even if its memory is used again.
    DuelCard* cursor;
    bool not_started;
  };
  std::vector<GroupWalk> walks_before_host_query_;
  int64_t action_messages_ = 0;
  int64_t action_events_ = 0;
  uint64_t bytes_taken_ = 0;             // By the host, over the duel.
  uint64_t action_first_byte_ = 0;       // Of the action in progress, as counted over the duel.
  ActionOutput charged_output_;          // Of the action in progress.
  ActionOutput noted_output_;            // Of the action in progress, as told to the budget's tally of functions.
  ActionOutput largest_output_;          // Of the actions that have ended.
  ActionOutput output_before_question_;  // When the outermost of the host's questions began.
  size_t most_cards_ = 0;

 public:
  // Last, so that the rest of the duel is there for as long as the interpreter is open.
  ScriptHost script_host;
};

}  // namespace vantor
