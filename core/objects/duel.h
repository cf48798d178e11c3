// One running duel: the owner of its field, interpreter, cards, effects and groups, and the source of its messages and
// its randomness.
#pragma once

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
#include "core/objects/script_host.h"

namespace vantor {

class DuelField;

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

 private:
  void CreateField();

  std::vector<DuelGroup*> script_groups_;
  std::vector<DuelGroup*> spare_groups_;  // Released temporary groups, ready for use again.
  uint64_t groups_made_ = 0;

 public:
  // Last, so that the rest of the duel is there for as long as the interpreter is open.
  ScriptHost script_host;
};

}  // namespace vantor
