// A prompt message as the player who must answer sees it, and the shapes of the answers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_writer.h"
#include "core/constants/messages.h"
#include "tests/support/duel/duel_message.h"

namespace vantor {

struct OfferedCard {
  uint32_t code = 0;
  PackedLocation place;
  // By prompt: the effect's description, whether it may attack directly, its tribute or sum value, or its counters.
  uint32_t value = 0;
};
using OfferedCards = std::vector<OfferedCard>;

struct Prompt {
  uint8_t type = 0;
  uint8_t player = 0;

  // Command prompts, by MAIN_COMMAND_ or BATTLE_COMMAND_: whether it is offered, and for which cards.
  struct Command {
    bool offered = false;
    OfferedCards cards;
  };
  std::array<Command, MAIN_COMMAND_SHUFFLE_HAND + 1> commands;

  OfferedCards cards;             // what the indexes of an answer refer to
  OfferedCards chosen;            // the cards that a sum must use, or those that can be unpicked
  std::vector<uint32_t> options;  // texts, numbers, or the words of a card filter

  bool may_decline = false;  // -1 is an answer: it cancels, passes or finishes
  bool at_least = false;     // a sum may be exceeded
  int min = 0;
  int max = 0;
  int amount = 0;     // the sum to reach, or how many zones, counters, races or attributes to name
  uint32_t mask = 0;  // the zones, positions, races or attributes that may be chosen
};

// None for a message that asks nothing.
std::optional<Prompt> ParsePrompt(const CoreMessage& message);

// The zone that a bit of a zone prompt's mask stands for.
PackedLocation ZoneOfBit(const Prompt& prompt, int bit);

inline constexpr int32_t kDecline = -1;

ByteBuffer IntReply(int32_t value);
ByteBuffer CommandReply(int command, int index = 0);
// `implied` cards count without being named: those that a sum must use.
ByteBuffer IndexReply(const std::vector<int>& indexes, size_t implied = 0);
ByteBuffer ZoneReply(const std::vector<PackedLocation>& zones);
ByteBuffer CounterReply(const std::vector<int>& counts);

}  // namespace vantor
