// The starter cards, scripts and decks as the duel core needs them, read straight from the build's game folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/objects/card_profile.h"

namespace vantor {

struct StarterDeck {
  std::string name;
  std::vector<uint32_t> main, extra, side;
};

StarterDeck ReadDeck(const std::filesystem::path& file);

class StarterSet {
 public:
  static const StarterSet& Get();

  const std::vector<CardProfile>& cards() const { return cards_; }  // by code
  const std::vector<StarterDeck>& decks() const { return decks_; }  // by name

  // All zeros for a code that is not in the set.
  CardProfile Profile(uint32_t code) const;
  // Takes the names that the core asks for, such as "./script/utility.lua", and those of the puzzles.
  std::optional<std::string> Script(const std::string& name) const;

 private:
  StarterSet();

  std::vector<CardProfile> cards_;
  std::vector<StarterDeck> decks_;
  std::map<std::string, std::string> scripts_;
};

}  // namespace vantor
