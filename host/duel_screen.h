// All that the local duels, ReplayPlayer and PuzzleMode, ask of the screen. The client implements it.
//
// Unless a function says otherwise it is called on the local duel's thread. It takes the GUI lock (which is recursive)
// for the changes it makes, clears a flag before it opens the window that sets it, and never waits while it holds the
// lock. Players are the core's; the screen maps them to displayed sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "host/duel_setup.h"

namespace vantor {

class DuelScreen {
 public:
  virtual ~DuelScreen() = default;

  // Plays one duel message that needs no reply, animations and all. Through a pile that it plays in a hurry, the screen
  // may keep the GUI lock from one message to the next, for a tenth of a second at most, and lets go of it before it
  // waits.
  virtual void ShowMessage(ByteSpan message) = 0;
  // Before the duel's thread waits apart from the screen: the lock that a pile kept is let go.
  virtual void LetGoOfScreen() {}
  // Runs one of the core's steps, or the load of a puzzle's script, which may take as long as a script's clock allows.
  // The window is not kept waiting behind it, though a pile that the screen plays in a hurry keeps its place through a
  // step that ends within a frame.
  virtual uint32_t RunCoreStep(const std::function<uint32_t()>& step) { return step(); }
  // Update the field's cards from the core's query records.
  virtual void ApplyZoneQuery(uint8_t player, uint8_t location, ByteSpan records) = 0;
  virtual void ApplyCardQuery(uint8_t player, uint8_t location, uint8_t sequence, ByteSpan record) = 0;
  // Puts every card where it belongs, at once.
  virtual void RelayoutAll() = 0;
  // Opens the message window with the text, wrapped, and waits for its OK button.
  virtual void ShowNotice(std::wstring_view text) = 0;
  // A notice of the duel's own. Notices in a row share one window, which waits for its OK button before anything else
  // is played, so that however many a script writes, the player closes them with one click.
  virtual void AddNotice(std::wstring_view text) = 0;
  // A prompt has been answered, by the user or from the recording: the messages from here to the next prompt are one
  // batch, as a room sends them. Once a batch has held the screen longer than any real one, the player's time apart,
  // the rest of it plays without animations, sounds or waits, and the next prompt finds the field as it stands. The
  // first batch begins with the set-up; a pause of the playback, whose time is the player's, begins one afresh. An
  // answer that a player's program may have given by itself (`answerable_unasked`), or that it gave, ends no batch that
  // catches up: a script could otherwise ask for such answers without end, each after a batch's worth of waits.
  virtual void BeginBatch(bool answerable_unasked) = 0;
  // Shows or logs a script's error or debug text, as the settings say.
  virtual void AddScriptErrorLine(const std::string& text) = 0;
  // Tells the user that the clock stopped the duel in the script of `script`, a card or a puzzle, and waits for OK.
  virtual void ReportStoppedDuel(std::string_view script) = 0;

  // On the main thread: the user is leaving. Ends a wait for the message window or in ShowPrompt; in a puzzle, no later
  // ShowPrompt waits either.
  virtual void WakeForLeaving() = 0;
  // On the main thread: the program is closing and draws no more frames. Every wait of any kind ends, now and from now
  // on.
  virtual void AbandonWaits() = 0;

  // Playback.

  // Resets the screen's state for a replay seen from player 0, and shows the set-up's names, life points and rule.
  // The field is empty. Four names mean a tag duel, and no decks a puzzle.
  virtual void BeginPlayback(const DuelSetup& setup) = 0;
  // For a step back, during a fast-forward: empties the field and shows the set-up again. Swapped sides stay swapped.
  virtual void RestartPlayback(const DuelSetup& setup) = 0;
  // Fills a player's deck and extra deck with unknown cards.
  virtual void SetupPiles(uint8_t player, size_t main_count, size_t extra_count) = 0;
  // From the one call to the other the screen holds the GUI lock, but for a step of the core's that outlasts a frame
  // (RunCoreStep), and messages change the field without animations, windows or waits. The end lays the field out.
  virtual void BeginFastForward() = 0;
  virtual void EndFastForward() = 0;
  // Exchanges the displayed sides. While playback stands paused this is called on the main thread.
  virtual void SwapSides() = 0;
  // A recorded answer to a prompt that asks `player` to choose, as no program answers by itself: the clicks that the
  // duel asks for between two such answers of each player's are bounded, as they are in a room between two of one's.
  virtual void NoteRecordedAnswer(uint8_t player) = 0;
  // Tells the user that the replay has ended, waits for OK, closes the duel screen and returns to the replay list.
  // Also called, without BeginPlayback, for a replay that cannot be set up.
  virtual void EndPlayback() = 0;

  // Puzzles.

  // Resets the screen's state and goes from the menu to an empty duel screen with the set-up's names and life points.
  virtual void BeginPuzzle(const DuelSetup& setup) = 0;
  virtual void SetOpponentName(std::wstring_view name) = 0;
  // Plays a prompt or DMSG_REPLY_REJECTED, and returns once PuzzleMode::SetReply has been called (by the user's choice
  // or an automatic one) or the user is leaving.
  virtual void ShowPrompt(ByteSpan message) = 0;
  // Asks for a name to save the replay under, or picks one when replays are saved automatically. Nothing declines.
  virtual std::optional<std::wstring> OfferReplay() = 0;
  // Tells the user that the replay could not be saved, and waits for OK.
  virtual void ReportUnsavedReplay() = 0;
  // Closes the duel screen and returns to the puzzle list.
  virtual void EndPuzzle() = 0;
  // Tells the user that the puzzle of that name, as it was asked for, could not be started, since its file could not be
  // read or its script failed before the duel began, as it laid the field for instance; names it in error.log too. The
  // screen stays as it is, without BeginPuzzle: what the script's errors said before stands beside it.
  virtual void ReportUnstartedPuzzle(std::wstring_view name) = 0;
};

}  // namespace vantor
