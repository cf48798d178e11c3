// One running duel: the owner of its field, interpreter, cards, effects and groups, and the source of its messages and
// its randomness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_writer.h"
#include "core/objects/card_set.h"
#include "core/objects/core_api.h"
#include "core/objects/effect_list.h"
#include "core/script/host.h"

namespace vantor {

class DuelField;

// What the core keeps for each object that a script makes through it, as counted against the scripts' memory: the
// object with its place in the duel's lists, and for an effect the nodes of its registration too.
inline constexpr size_t kEffectMemory = 512;
inline constexpr size_t kCardMemory = 2048;
inline constexpr size_t kGroupMemory = 160;
inline constexpr size_t kGroupMemberMemory = 48;
// Effects and cards stay until the duel ends, and groups that a script keeps until it lets them go. Such objects may
// fill this share of the scripts' memory and no more, so that whatever one script hoards, the scripts after it still
// have room to run and make their groups. It holds some hundred thousand effects, where a long duel makes a few
// thousand. Groups that go when the core's call ends count against the whole cap.
inline constexpr size_t kKeptObjectMemoryCap = kScriptMemoryCap / 4;
// What the core's work on one member of a group costs, in instructions: copying it into another set takes about 50 ns.
inline constexpr int64_t kGroupMemberWork = 10;
// What looking at one effect in a walk through a card's or the field's effects costs, in instructions: its tests, and
// its share of sorting the effects found. A walk through many effects misses the cache at every step, and takes up to
// a quarter of a microsecond for each.
inline constexpr int64_t kEffectVisitWork = 50;

// Forward to whatever callbacks are installed at the moment.
std::optional<std::string> CallScriptLoader(const std::string& name);
CardProfile CallCardProfileLoader(uint32_t code);
void CallLogHandler(DuelInstance* duel, LogKind kind);

class DuelInstance {
 public:
  explicit DuelInstance(uint32_t seed);
  ~DuelInstance();

  // Loads the card's script and registers its initial effects.
  DuelCard* CreateCard(uint32_t code);

  // A group made during a script call is temporary; one made outside any stays until it is deleted.
  DuelGroup* CreateGroup();
  DuelGroup* CreateGroupOfCard(DuelCard* card);
  DuelGroup* CreateGroupOfSet(CardSet members);
  // A group for an operation, an event or a chain link, which has to delete it.
  DuelGroup* CreateHeldGroup(CardSet members);
  // Null and groups that are already deleted are ignored.
  void DeleteGroup(DuelGroup* group);
  // Makes the group temporary: it goes when the outermost script call ends.
  void ReleaseGroupAfterCall(DuelGroup* group);

  DuelEffect* CreateEffect();
  // An EFT_OWN_CARD effect, still to be registered on a card.
  DuelEffect* CreateOwnCardEffect(DuelCard* owner, uint32_t code, uint32_t property = 0, uint32_t reset_flags = 0);
  // For an effect that is registered nowhere. Null and effects that are already deleted are ignored.
  void DeleteEffect(DuelEffect* effect);

  // Only a puzzle script may, before the start: any other caller would lose the field under its feet.
  bool CanReloadField() const;
  // Replaces the field, and every card, group and effect, by an empty field.
  void ReloadFieldBegin();

  // Both run when the outermost script call ends.
  void ReleaseScriptGroups();
  void ClearAssumedCards();

  // Begins a message: `duel.Write(DMSG_DAMAGE).U8(player).U32(amount)`. Keep the writer to go on with it later.
  ByteWriter Write(uint8_t message_type) { return ByteWriter(message_buffer).U8(message_type); }
  // Cuts the text to 255 characters and tells the host.
  void Log(LogKind kind, std::string_view text);

  void SetReplyInt(int32_t value);
  void SetReplyBytes(std::span<const uint8_t> bytes);

  // Charges the library function in progress for work that the core does for it in C, before the work starts.
  void ChargeScriptWork(int64_t instructions);
  // Counts what the core keeps for an effect or a card that it makes for the library function in progress against the
  // scripts' memory. Past the share of kept objects, that function fails as a script error, before anything is made.
  // What the core makes on its own, outside any library function, is not counted.
  void ReserveKeptObject(size_t bytes);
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
  // Deleted groups and effects stay here, inert, until the duel ends (see ScriptObject).
  std::vector<std::unique_ptr<DuelCard>> cards;
  std::vector<std::unique_ptr<DuelGroup>> groups;
  std::vector<std::unique_ptr<DuelEffect>> effects;
  CardVector assumed_cards;
  EffectSet copy_discard_effects;  // Refused by a card that is copying effects, and deleted after the copy.
  // The state of the innermost library function that a script is calling, while there is one.
  lua_State* library_call_state = nullptr;
  // While a host's question runs (what a card is now, for its players and watchers), which a replay never asks: the
  // scripts it runs may look, and nothing they call may change the duel.
  bool host_asking = false;

 private:
  void CreateField();
  DuelGroup* MakeGroup(size_t reserved_bytes);
  bool ReserveObjectMemory(size_t bytes, bool kept);
  void ReleaseObjectMemory(size_t bytes, bool kept);

  std::vector<DuelGroup*> script_groups_;
  std::vector<DuelGroup*> spare_groups_;  // Released temporary groups, ready for use again.
  size_t object_bytes_ = 0;               // Reserved by ReserveObjectMemory.
  size_t kept_bytes_ = 0;                 // The part of it for objects that outlast the call.
  uint64_t groups_made_ = 0;

 public:
  // Last, so that the rest of the duel is there for as long as the interpreter is open.
  ScriptHost script_host;
};

}  // namespace vantor
