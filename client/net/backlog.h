// How far the screen may fall behind the packets that have arrived. A host may send any number of them at once, and
// each of them shown with its animation could keep the player from the duel for hours. A real room sends a whole batch
// at once, up to the next prompt, and the screen plays it as it comes; so the link catches up only on what has waited
// longer than any real batch takes to play, or on more than any real batch holds. Those packets are played without
// animations, sounds or waits until the screen has caught up and shows the field as it stands; a notice that is not
// waited for goes to the duel log. A catch-up that ends at a prompt that the program answers by itself, or at the other
// player's, goes on past the answer, up to a prompt of the player's; the room's packets after a prompt, such as a chat
// line, change neither. A replay or a puzzle catches up the same way on what comes between two prompts. A pile of one
// kind of message is cut short the same way, wherever it comes from.
#pragma once

#include <chrono>
#include <cstddef>

namespace vantor {

struct Backlog {
  // The longest batch of a real duel, between two prompts, takes about 12 s to play with its animations (large hands
  // and three draws a turn, tag duels among them). The time the player spends on a notice does not count.
  static constexpr std::chrono::seconds kLongestLag{15};
  // The bound in force, which a test may shorten before it connects.
  static inline std::chrono::steady_clock::duration longest_lag = kLongestLag;
  // A real batch holds at most about 75 packets. A pile of many more, such as thousands of cards moved by one effect,
  // is shown as it ends at once. Only the packets of the duel's course count here.
  static constexpr size_t kMostWaiting = 256;
  // Nothing more is read from the socket while this much waits, each packet weighing for its record too: the kernel
  // holds the rest.
  static constexpr size_t kMostBytesWaiting = 1024 * 1024;
  // Before a prompt is played, the link reads on past it, over the room's packets that do not count as waiting, for
  // this many bytes at most: whether the room has gone on without the answer decides whether it is still asked. What
  // waits is bound apart, and the packets that the link folds away, such as the older lines of a long run of chat, keep
  // nothing, so this bounds the time that a flood may hold a prompt from the player: about half a second on a busy
  // machine, not much longer than the pause after a pass that it spares.
  static constexpr size_t kMostBytesReadPastAPrompt = 16 * kMostBytesWaiting;
  // Notices and reveals that wait for a click, between two answers of the player's own. An honest batch asks for a
  // dozen at most, and even a long turn of the opponent's brings the player a prompt of its own long before it has
  // shown this many. A host that paces its notices by the player's clicks never falls behind, so only this bound stops
  // it; the rest of them go to the duel log.
  static constexpr size_t kMostClicksPerAnswer = 32;

  // A pile is a run of duel messages of one kind, such as the moves of the cards that one effect sends away, or the
  // recoveries of a loop. The longest pile of a real duel, the draw or the reveal of a few cards, holds the screen for
  // 100 frames, under 2 s. Once a pile has held it longer than this, the rest of it plays without animations, sounds or
  // waits, so that the player meets its end within a few seconds however many it holds; the next message of another
  // kind plays in full again. A run of different kinds is no pile, and plays at its own pace.
  static constexpr std::chrono::milliseconds kLongestPile{3000};
  // A pile has held the screen for as long as it has played, the player's time apart, or for as long as its animations
  // take at sixty frames a second, whichever is longer: a screen that draws faster than that shows it no sooner.
  static constexpr std::chrono::microseconds kFrameTime{16'667};
};

}  // namespace vantor
