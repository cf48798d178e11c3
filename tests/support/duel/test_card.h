// Cards that a test makes up: printed values, and the Lua that gives them their effects.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/constants/cards.h"
#include "core/objects/card_profile.h"

namespace vantor {

// Built in one expression: Monster(101, 1900, 1000).With("Add(c, {code = EFC_PIERCE})"). Codes 1 to 99 are the
// fixture's own. A card stands for its code wherever one is expected.
struct TestCard {
  CardProfile profile;
  std::string effects;  // the body of its initial_effect(c)
  bool is_starter = false;

  operator uint32_t() const { return profile.code; }

  // Adds Lua to the card's initial_effect; a normal monster becomes an effect monster.
  TestCard With(const std::string& lua) const {
    TestCard card = *this;
    if (card.profile.type & CTYPE_NORMAL) card.profile.type ^= CTYPE_NORMAL | CTYPE_EFFECT;
    card.effects += lua + "\n";
    return card;
  }

  // Lets a spell or trap be activated at any open moment; `lua` is its operation and sees e and tp.
  TestCard Does(const std::string& lua) const {
    return With("Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_FREE_CHAIN, operation = function(e, tp)\n" + lua +
                "\nend})");
  }

  TestCard Type(uint32_t more_bits) const { return Changed(&CardProfile::type, profile.type | more_bits); }
  TestCard Level(uint32_t level) const { return Changed(&CardProfile::level, level); }
  TestCard Attribute(uint32_t attribute) const { return Changed(&CardProfile::attribute, attribute); }
  TestCard Race(uint32_t race) const { return Changed(&CardProfile::race, race); }
  TestCard Alias(uint32_t code) const { return Changed(&CardProfile::alias_code, code); }
  TestCard Markers(uint32_t markers) const { return Changed(&CardProfile::link_marker, markers).Type(CTYPE_LINK); }
  TestCard Scale(uint32_t scale) const {
    return Changed(&CardProfile::left_scale, scale).Changed(&CardProfile::right_scale, scale).Type(CTYPE_PENDULUM);
  }
  TestCard InSet(uint16_t set_code) const {
    TestCard card = *this;
    card.profile.set_codes[0] = set_code;
    return card;
  }

 private:
  TestCard Changed(uint32_t CardProfile::*member, uint32_t value) const {
    TestCard card = *this;
    card.profile.*member = value;
    return card;
  }
};

inline TestCard Monster(uint32_t code, int32_t attack = 1000, int32_t defense = 1000) {
  return {{.code = code,
           .type = CTYPE_MONSTER | CTYPE_NORMAL,
           .level = 4,
           .attribute = ATTRIBUTE_STONE,
           .race = RACE_KNIGHT,
           .attack = attack,
           .defense = defense}};
}
inline TestCard Spell(uint32_t code) { return {{.code = code, .type = CTYPE_SPELL}}; }
inline TestCard Trap(uint32_t code) { return {{.code = code, .type = CTYPE_TRAP}}; }

// A card of the starter set, with its own values and script.
inline TestCard Starter(uint32_t code) { return {.profile = {.code = code}, .is_starter = true}; }

inline void PrintTo(const TestCard& card, std::ostream* out) { *out << card.profile.code; }

}  // namespace vantor
