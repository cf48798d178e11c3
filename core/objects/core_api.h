// The flat interface through which a host (a room, the replay player, the puzzle mode) drives a duel.
//
// A duel is used by one thread at a time, which also receives its callbacks; different duels may run on different
// threads. No call reports an error: an invalid request does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/packed_location.h"
#include "core/constants/messages.h"
#include "core/objects/card_profile.h"

namespace vantor {

class DuelInstance;

inline constexpr size_t kReplySize = 128;

enum class LogKind : uint32_t { kScriptError = LOG_SCRIPT_ERROR, kDebugMessage = LOG_DEBUG_TEXT };

// Returns the text of the named script, or nothing when there is no such script.
using ScriptLoaderFn = std::optional<std::string> (*)(const std::string& name);
// Fills in a card's printed data; an unknown code gives an all-zero profile.
using CardProfileLoaderFn = void (*)(uint32_t code, CardProfile& profile);
// Says that CoreGetLogText has a new text. It may be called before CoreCreateDuel has returned the duel.
using LogHandlerFn = void (*)(DuelInstance* duel, LogKind kind);

// Reads the name as a file path, and refuses files of 0x20000 bytes or more.
std::optional<std::string> DefaultScriptLoader(const std::string& name);
void DefaultCardProfileLoader(uint32_t code, CardProfile& profile);
void DefaultLogHandler(DuelInstance* duel, LogKind kind);

// The callbacks serve every duel of the process. Null puts the default back.
void CoreSetScriptLoader(ScriptLoaderFn loader);
void CoreSetCardProfileLoader(CardProfileLoaderFn loader);
void CoreSetLogHandler(LogHandlerFn handler);

// Null when the system gives no room for the duel: its interpreter, or the arena of the objects that its scripts make,
// without which their course would follow where the process's allocator places them.
DuelInstance* CoreCreateDuel(uint32_t seed);
// Ignores a handle that is not a live duel.
void CoreDestroyDuel(DuelInstance* duel);

// Owns a duel: `DuelHandle duel(CoreCreateDuel(seed));`.
struct DuelDeleter {
  void operator()(DuelInstance* duel) const { CoreDestroyDuel(duel); }
};
using DuelHandle = std::unique_ptr<DuelInstance, DuelDeleter>;

// Life points of 0 or less, and negative counts, keep the present values.
void CoreSetPlayerParams(DuelInstance* duel, int32_t player, int32_t life_points, int32_t start_hand,
                         int32_t draw_count);
// In a deck, sequence 0 is the top and 1 the bottom.
void CorePlaceCard(DuelInstance* duel, uint32_t code, uint8_t owner, uint8_t player, uint8_t location, uint8_t sequence,
                   uint8_t position);
// Adds a card to the main or extra deck of the player's tag partner.
void CoreAddPartnerCard(DuelInstance* duel, uint32_t code, uint8_t player, uint8_t location);
// Loads and runs a puzzle script; false when it is missing or fails.
bool CoreLoadScript(DuelInstance* duel, const std::string& name);
void CoreStartDuel(DuelInstance* duel, uint32_t options);

// Runs the duel until it has something to report; returns a RUN_ word.
uint32_t CoreAdvance(DuelInstance* duel);
// Hands out every waiting message byte.
std::vector<uint8_t> CoreTakeMessages(DuelInstance* duel);
// The last log text, at most 255 characters.
std::string CoreGetLogText(DuelInstance* duel);
// Once CoreAdvance has answered RUN_STOPPED: the card or puzzle whose script the clock stopped. Empty before.
std::string CoreGetStopReason(DuelInstance* duel);
// Then, when that script was a card's: where the card lies, so that a host names it only to those who may know it.
std::optional<PackedLocation> CoreGetStoppedCardPlace(DuelInstance* duel);
// And whether it waits with a tag partner, in the hand or a deck of the partner who does not play now: those cards
// carry the place that they will have once the partners swap.
bool CoreIsStoppedCardWithPartner(DuelInstance* duel);
// Once a batch ends with DMSG_PROMPT_POSITION: where the card that it names lies.
PackedLocation CoreGetPositionPromptPlace(DuelInstance* duel);

// Sets the first four bytes of the reply.
void CoreSetReplyInt(DuelInstance* duel, int32_t value);
// Sets the whole reply: `reply` is cut, or padded with zeros, to kReplySize bytes.
void CoreSetReplyBytes(DuelInstance* duel, std::span<const uint8_t> reply);

// The query record of one card, with the QF_ `flags`; empty for a bad player or location.
std::vector<uint8_t> CoreDescribeCard(DuelInstance* duel, uint8_t player, uint8_t location, uint8_t sequence,
                                      uint32_t flags, bool use_cache);
// The query records of every card of a pile, or of every slot of a zone, back to back.
std::vector<uint8_t> CoreDescribeZone(DuelInstance* duel, uint8_t player, uint8_t location, uint32_t flags,
                                      bool use_cache);
// One DMSG_FIELD_SNAPSHOT message.
std::vector<uint8_t> CoreDescribeField(DuelInstance* duel);
int CoreCountZone(DuelInstance* duel, uint8_t player, uint8_t location);

}  // namespace vantor
