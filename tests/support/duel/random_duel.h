// A duel between random players with the starter decks. The seed decides everything: the decks, their order, the core's
// luck and every answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/duel/random_player.h"
#include "tests/support/duel/test_table.h"

namespace vantor {

struct RandomDuelSettings {
  uint32_t seed = 1;
  int rule = 5;
  bool tag = false;

  // Successive seeds take turns at rules 3, 4 and 5, each with and without partners.
  static RandomDuelSettings Varied(uint32_t seed);
  std::string Text() const;
};

class RandomDuel : public TestTable {
 public:
  // Creates the duel, gives it its decks and starts it; nothing is processed yet.
  explicit RandomDuel(const RandomDuelSettings& settings);

  // Answers the waiting prompt, if any, and runs on to the next. False once the duel is won.
  // Throws on a script error, a rejected reply, or a duel that does not end.
  bool Step();
  void PlayToEnd();

  int prompts_answered() const { return prompts_answered_; }

  // Describes a card that is in no place or in two, or whose own record names another place than the one that holds it.
  std::optional<std::string> FindMisplacedCard() const;

 private:
  RandomPlayer player_;
  int prompts_answered_ = 0;
};

}  // namespace vantor
