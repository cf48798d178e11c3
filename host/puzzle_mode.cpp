/*
 * Plays a puzzle on a thread of its own: Run loads the script, plays its messages, records the
 * duel and offers the replay. Messages go from PlayMessages to PlayMessage, and prompts on to
 * AskUser; a false answer travels back up and ends the play. Other threads reach in through two
 * atomic flags and through reply_, which a mutex guards.
 */
#include "host/puzzle_mode.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "host/message_fields.h"
#include "host/message_length.h"

namespace vantor {
namespace {

constexpr std::string_view kPuzzleFolder = "./single/";
constexpr uint8_t kUser = 0;

// A puzzle starts from the standard values; its script may change them.
DuelSetup SetupFor(const PuzzleRequest& request) {
  const RoomRules standard;
  // The decks stay empty, since ReadSetup expects none after a puzzle's path. The name is cut to
  // 19 characters to leave the 20-unit field its terminator.
  return {.names = {request.player_name.substr(0, kMaxNameLength), L""},
          .start_lp = standard.start_lp,
          .start_hand = standard.start_hand,
          .draw_per_turn = standard.draw_per_turn,
          .options = request.deck_append ? DOPT_DECK_APPEND : 0};
}

// Of DMSG_AI_NAME or DMSG_SHOW_HINT.
std::wstring TextOf(ByteSpan message) {
  ByteReader body = BodyOf(message);
  const ByteSpan text = body.ReadBytes(body.ReadU16());
  return Utf8ToWide(std::string(text.begin(), std::ranges::find(text, 0)));
}

}  // namespace

bool PuzzleMode::Start(PuzzleRequest request) {
  if (IsRunning()) return false;
  continuing_ = true;
  exit_requested_ = false;
  StartThread([this, request = std::move(request)] { Run(request); });
  return true;
}

void PuzzleMode::Stop(bool exit) {
  // Set before continuing_ is cleared, so that a thread which sees this stop also knows that the
  // program is closing and offers no replay.
  if (exit) exit_requested_ = true;
  continuing_ = false;
  ReleaseThread(exit);
}

void PuzzleMode::SetReply(ByteSpan reply) {
  const std::lock_guard lock(reply_mutex_);
  reply_.emplace(reply.begin(), reply.end());
}

std::optional<ByteBuffer> PuzzleMode::TakeReply() {
  const std::lock_guard lock(reply_mutex_);
  // Reads and empties under one lock, so an answer is used once. An empty reply still counts as an
  // answer.
  return std::exchange(reply_, std::nullopt);
}

void PuzzleMode::Run(const PuzzleRequest& request) {
  const uint32_t seed = SeedFromRandomDevice();
  setup_ = SetupFor(request);
  if (!LoadScript(request, seed)) {
    duel_.reset();
    return screen_.ReportUnstartedPuzzle(request.name);
  }
  screen_.BeginPuzzle(setup_);

  // The script's own messages come before the recording, because one of them may name the opponent.
  const bool playing = PlayMessages(CoreTakeMessages(duel_.get()));
  replay_.BeginRecording();
  // The header has to precede the setup: WriteSetup looks at its RPF_PUZZLE flag to decide whether
  // to store the script's path.
  replay_.WriteHeader({.flags = RPF_PUZZLE | RPF_UNBIASED_RANDOM, .seed = seed, .start_time = CurrentTime()});
  replay_.WriteSetup(setup_);
  CoreStartDuel(duel_.get(), setup_.options);
  stops_ = {};
  if (playing) {
    if (const auto stop = RunDuel([this](ByteSpan batch) { return PlayMessages(batch); }).stop) {
      replay_.WriteStop(*stop);
      screen_.ReportStoppedDuel(stop->script);
    }
  }
  replay_.EndRecording();
  duel_.reset();

  if (!exit_requested_) OfferReplay();
  // Checked again because the program may begin to close while the replay is being offered.
  if (!exit_requested_) screen_.EndPuzzle();
}

// Each try gets a fresh duel: a script that fails half-way leaves cards behind that its replay would not have.
bool PuzzleMode::LoadScript(const PuzzleRequest& request, uint32_t seed) {
  const auto try_path = [&](std::string path) {
    // Keeps the path of the latest try, so after a success the replay records the path that
    // loaded.
    setup_.puzzle_path = std::move(path);
    duel_ = CreateDuel(seed, setup_);
    return duel_ && CoreLoadScript(duel_.get(), setup_.puzzle_path);
  };
  const std::string name = WideToUtf8(request.name);
  return (request.from_command_line && try_path(name)) || try_path(std::string(kPuzzleFolder) + name);
}

void PuzzleMode::OfferReplay() {
  const auto name = screen_.OfferReplay();
  if (name && !exit_requested_ && !replay_.SaveAs(*name)) screen_.ReportUnsavedReplay();
}

bool PuzzleMode::PlayMessages(ByteSpan batch) {
  for (const ByteSpan message : SplitBatch(batch)) {
    // Testing the flag before each message lets Stop take effect in the middle of a batch.
    if (!continuing_ || !PlayMessage(message)) return false;
  }
  return continuing_;
}

bool PuzzleMode::PlayMessage(ByteSpan message) {
  const uint8_t type = message.front();
  if (IsPrompt(type)) {
    ReloadForPrompt(type);
    return AskUser(message);
  }
  switch (type) {
    // The refused reply is removed from the recording, or playback would feed it to the core
    // again. The message then serves as the prompt for the next try.
    case DMSG_REPLY_REJECTED: replay_.TakeBackReply(); return AskUser(message);
    case DMSG_HINT:
      if (HintFields::Of(message).player == kUser) ShowMessage(message);
      break;
    case DMSG_CHAIN_FINISHED:
      ShowMessage(message);
      ReloadPiles(ZONE_DECK);
      break;
    case DMSG_AI_NAME:
      setup_.names.back() = TextOf(message).substr(0, kMaxNameLength);
      screen_.SetOpponentName(setup_.names.back());
      break;
    case DMSG_SHOW_HINT: screen_.AddNotice(TextOf(message)); break;
    default: ShowMessage(message);
  }
  return type != DMSG_WIN;
}

bool PuzzleMode::AskUser(ByteSpan prompt) {
  TakeReply();  // a late click on the prompt before is no answer to this one
  screen_.ShowPrompt(prompt);
  const auto reply = TakeReply();
  if (!reply) return false;
  replay_.WriteReply(*reply);
  CoreSetReplyBytes(duel_.get(), *reply);
  stops_.CountReply();
  screen_.BeginBatch(/*answerable_unasked=*/false);
  return true;
}

}  // namespace vantor
