// A player who answers every prompt legally, at random, from the prompt's message alone. It leans towards acting, so
// that its duels come to an end, and the same seed gives the same answers everywhere.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/objects/card_profile.h"
#include "tests/support/duel/prompt.h"

namespace vantor {

class RandomPlayer {
 public:
  // `known_cards` are those it may declare.
  RandomPlayer(uint32_t seed, std::vector<CardProfile> known_cards)
      : random_(seed), known_cards_(std::move(known_cards)) {}

  // Throws when the prompt has no legal answer.
  ByteBuffer Answer(const Prompt& prompt);

 private:
  ByteBuffer ChooseCommand(const Prompt& prompt);
  ByteBuffer ChooseChain(const Prompt& prompt);
  ByteBuffer ChooseCards(const Prompt& prompt);
  ByteBuffer ChooseTributes(const Prompt& prompt);
  ByteBuffer PickOrUnpick(const Prompt& prompt);
  ByteBuffer ChooseCounters(const Prompt& prompt);
  ByteBuffer ChooseSum(const Prompt& prompt);
  ByteBuffer ChooseOrder(const Prompt& prompt);
  ByteBuffer ChooseZones(const Prompt& prompt);
  ByteBuffer DeclareCard(const Prompt& prompt);

  int Below(size_t limit);
  bool OneIn(int chances) { return Below(chances) == 0; }
  std::vector<int> Shuffled(size_t count);
  uint32_t ChooseBits(uint32_t mask, int count);

  std::mt19937 random_;
  std::vector<CardProfile> known_cards_;
};

}  // namespace vantor
