// Containers of cards. Scripts and prompts see their order, so it is by creation and never by address.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace vantor {

class DuelCard;

struct CardIdLess {
  using is_transparent = void;  // Lets a set be searched with a pointer to const.

  // A template, so that this header needs no more than the name of DuelCard.
  template <typename Card>
  bool operator()(const Card* a, const Card* b) const {
    return a->card_id < b->card_id;
  }
};

// A set of cards never holds null, and must not be searched for it.
using CardSet = std::set<DuelCard*, CardIdLess>;
using CardVector = std::vector<DuelCard*>;
template <typename Value>
using CardMap = std::map<DuelCard*, Value, CardIdLess>;

// The member that follows `card`, which need not be a member any longer; null at the end.
template <typename Card>
Card* CardAfter(const std::set<Card*, CardIdLess>& cards, Card* card) {
  const auto next = cards.upper_bound(card);
  return next == cards.end() ? nullptr : *next;
}

// A copy to walk over while scripts or removals change the container itself.
template <typename Container>
std::vector<typename Container::value_type> Snapshot(const Container& container) {
  return {container.begin(), container.end()};
}

}  // namespace vantor
