/*
 * Builds a duel from a seed and a DuelSetup: the callbacks go in first, then the core's duel is
 * made, then the players' values and decks are put in place. The callbacks report through two
 * thread-local variables, so duels on different threads do not mix their texts. A caller that
 * wants those texts opens a ScopedCoreLog before CreateDuel, and asks TakeUnreadScript on the same
 * thread.
 */
#include "host/duel_setup.h"

#include <ctime>
#include <utility>

#include "common/shuffle.h"
#include "content/core_readers.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

thread_local LogSink thread_log_sink;
thread_local std::optional<std::string> unread_script;

constexpr char kNoRoomForDuel[] =
    "the duel cannot be set up: the system gives no room for it, or none on a boundary of 4 GiB for its scripts' "
    "objects, without which it would not go the same way in its replay";

std::optional<std::string> ReadScriptOrTell(const std::string& name) {
  FoundScript script = FindScript(name);
  if (script.too_long && thread_log_sink) thread_log_sink("the script " + name + " is too long to load");
  if (script.unreadable) {
    if (thread_log_sink) thread_log_sink("cannot read the script " + name);
    // The first failure stays until it is taken or the next CreateDuel clears it; later ones are
    // only logged.
    if (!unread_script) unread_script = name;
  }
  return std::move(script.text);
}

void OnCoreLog(DuelInstance* duel, LogKind) {
  if (thread_log_sink) thread_log_sink(CoreGetLogText(duel));
}

void PlacePile(DuelInstance* duel, std::span<const uint32_t> codes, uint8_t player, uint8_t location, bool partner) {
  for (const uint32_t code : codes) {
    if (partner) {
      CoreAddPartnerCard(duel, code, player, location);
    } else {
      CorePlaceCard(duel, code, player, player, location, 0, FACE_DOWN_DEFENSE);
    }
  }
}

// The first half of the decks goes to player 0, the second to player 1. With four, the team size
// is 2, so index 3 gives player 3 / 2 = 1 and, as 3 % 2 = 1, a partner. With none, the loop does
// not run and nothing is divided by zero.
void PlaceDecks(DuelInstance* duel, std::span<const DuelSetup::Deck> decks) {
  const size_t team_size = decks.size() / 2;
  for (size_t i = 0; i < decks.size(); ++i) {
    const auto player = static_cast<uint8_t>(i / team_size);
    const bool partner = i % team_size != 0;
    PlacePile(duel, decks[i].main_deck, player, ZONE_DECK, partner);
    PlacePile(duel, decks[i].extra_deck, player, ZONE_EXTRA, partner);
  }
}

}  // namespace

uint32_t SeedFromRandomDevice() { return std::random_device("/dev/urandom")(); }

uint32_t CurrentTime() { return static_cast<uint32_t>(std::time(nullptr)); }

DuelHandle CreateDuel(uint32_t recorded_seed, const DuelSetup& setup) {
  unread_script.reset();  // of an earlier duel on this thread
  CoreSetScriptLoader(ReadScriptOrTell);
  CoreSetCardProfileLoader(ReadCardForCore);
  CoreSetLogHandler(OnCoreLog);
  DuelHandle duel(CoreCreateDuel(std::mt19937(recorded_seed)()));
  if (!duel) {
    if (thread_log_sink) thread_log_sink(kNoRoomForDuel);
    return duel;
  }
  for (const int player : {0, 1}) {
    CoreSetPlayerParams(duel.get(), player, setup.start_lp, setup.start_hand, setup.draw_per_turn);
  }
  PlaceDecks(duel.get(), setup.decks);
  return duel;
}

std::optional<std::string> TakeUnreadScript() { return std::exchange(unread_script, std::nullopt); }

// Not std::shuffle, whose order differs between standard libraries.
void DeckShuffler::Shuffle(std::span<uint32_t> cards) { ShuffleCards(generator_, cards); }

// Scopes can nest, since each keeps the sink it replaces, but must end in reverse order on their
// own thread.
ScopedCoreLog::ScopedCoreLog(LogSink sink) : previous_(std::exchange(thread_log_sink, std::move(sink))) {}

ScopedCoreLog::~ScopedCoreLog() { thread_log_sink = std::move(previous_); }

}  // namespace vantor
