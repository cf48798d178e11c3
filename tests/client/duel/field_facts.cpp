/*
 * Writes a duel down as a map from subject to text, once from the core's objects and once from the
 * client's view, so that comparing them is a lookup by key. Both walks use the same name helpers,
 * and wording changed on one side has to change on the other. The core's walk leaves out what the
 * viewer may not know; the client's notes whatever it holds, and only the core's subjects are
 * looked up.
 */
#include "tests/client/duel/field_facts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

#include "client/field/field_view.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

using std::to_string;

std::string LinkName(size_t number) { return "chain link " + to_string(number); }
std::string PlayerName(int player) { return "player " + to_string(player) + " "; }
std::string ZoneName(int player, uint32_t location) { return PlayerName(player) + "zone " + to_string(location) + " "; }

std::string SlotName(int player, uint32_t location, int sequence) {
  return ZoneName(player, location) + "slot " + to_string(sequence) + " ";
}

// Keeps the order of the items and puts a space after each one, the last included; no items give
// an empty text.
std::string Joined(const auto& items, const auto& text_of) {
  std::string text;
  for (const auto& item : items) text += text_of(item) + " ";
  return text;
}

// Shows the length of a container and its empty slots but not which cards it holds, so hidden
// cards count too. Three slots with only the middle one filled give "- x - ".
std::string Occupancy(const auto& cards) {
  return Joined(cards, [](const auto* card) { return std::string(card ? "x" : "-"); });
}

// The set sorts the places as text and drops repeats, so the order in which either side keeps its
// pointers does not matter. Null pointers are skipped, and a card without a host gives an empty
// text.
std::string PlacesOf(const auto& cards, const auto& slot_of) {
  std::set<std::string> places;
  for (const auto* card : cards) {
    if (card) places.insert(slot_of(*card));
  }
  return Joined(places, std::identity());
}

std::string CounterText(int type, int count) { return to_string(type) + "x" + to_string(count); }

std::string SlotInCore(const DuelCard& card) {
  return SlotName(card.current.controller, card.current.location, card.Sequence());
}

// The deck is ruled out first, so a card there stays unknown even to its controller and even when
// it is face up.
bool MayKnow(uint8_t viewer, const DuelCard& card) {
  if (card.current.location == ZONE_DECK) return false;
  return card.current.controller == viewer || card.current.location == ZONE_GRAVE || card.IsPosition(FACE_UP);
}

// Returns as soon as the location has no more to tell; position and values are noted in the
// monster zone only.
void NoteCard(FieldFacts& facts, DuelCard& card, uint8_t viewer, bool with_values) {
  const std::string slot = SlotInCore(card);
  const uint8_t location = card.current.location;
  if (MayKnow(viewer, card)) facts[slot + "code"] = to_string(card.profile.code);
  if (location & (ZONE_REMOVED | ZONE_EXTRA | ZONE_ONFIELD))
    facts[slot + "face up"] = to_string(card.IsPosition(FACE_UP));
  if (!(location & ZONE_ONFIELD)) return;
  facts[slot + "materials"] =
      Joined(card.overlay_materials, [](auto* under) { return to_string(under->profile.code); });
  facts[slot + "counters"] =
      Joined(card.counters, [](auto& held) { return CounterText(held.first, held.second.Total()); });
  facts[slot + "equipped to"] = PlacesOf(std::array{card.equip_target}, SlotInCore);
  // In the core an equip card also targets its host, which clients are not told twice.
  if (!card.equip_target) facts[slot + "targets"] = PlacesOf(card.targets, SlotInCore);
  if (location != ZONE_MONSTER) return;
  facts[slot + "position"] = to_string(card.current.position);
  // The values of a face-down monster would give it away to a viewer who does not control it.
  if (!with_values || !MayKnow(viewer, card)) return;
  const AttackDefense values = card.CalculateAttackDefense();
  facts[slot + "attack"] = to_string(values.attack);
  facts[slot + "defense"] = to_string(values.defense);
  facts[slot + "level"] = to_string(card.GetLevel());
  facts[slot + "type"] = to_string(card.GetType());
  facts[slot + "attribute"] = to_string(card.GetAttribute());
  facts[slot + "race"] = to_string(card.GetRace());
}

void NoteCard(FieldFacts& facts, const CardView& card, const ClientApp& app) {
  // The mapping between players and sides is its own inverse.
  const auto slot_of = [&app](const CardView& view) {
    // The controller of a view is a side of the screen, while the subjects need the core's player
    // number.
    return SlotName(app.ViewSideOf(view.controller), view.location, view.Sequence());
  };
  const std::string slot = slot_of(card);
  facts[slot + "code"] = to_string(card.code);
  facts[slot + "face up"] = to_string(card.IsFaceUp());
  if (!(card.location & ZONE_ONFIELD)) return;
  facts[slot + "materials"] = Joined(card.attached_cards, [](auto* under) { return to_string(under->code); });
  facts[slot + "counters"] =
      Joined(card.counter_table, [](auto& held) { return CounterText(held.first, held.second); });
  facts[slot + "equipped to"] = PlacesOf(std::array{card.equip_host}, slot_of);
  facts[slot + "targets"] = PlacesOf(card.targets, slot_of);
  facts[slot + "position"] = to_string(card.position);
  facts[slot + "attack"] = to_string(card.attack);
  facts[slot + "defense"] = to_string(card.defense);
  facts[slot + "level"] = to_string(card.level);
  facts[slot + "type"] = to_string(card.type);
  facts[slot + "attribute"] = to_string(card.attribute);
  facts[slot + "race"] = to_string(card.race);
}

FieldFacts FactsOnScreen(const ClientApp& app) {
  const FieldView& field = *app.field_view;
  FieldFacts facts = {{"chain open", to_string(!field.chain_entries.empty())}};
  size_t number = 0;
  for (const ClientChainEntry& link : field.chain_entries) facts[LinkName(++number)] = to_string(link.code);
  for (const int player : {0, 1}) {
    const int side = app.ViewSideOf(player);
    facts[PlayerName(player) + "life points"] = to_string(app.screen_info.life_points[side]);
    facts[PlayerName(player) + "face-up extra cards"] = to_string(field.extra_face_up_count[side]);
    // The client keeps both sides in one mask, the core one for each player. The shift binds
    // before the `&`: side 0 reads the low 16 bits, side 1 the 16 from `ZMASK_OPPONENT_SHIFT` up.
    facts[PlayerName(player) + "disabled zones"] =
        to_string(field.disabled_zones >> side * ZMASK_OPPONENT_SHIFT & 0xffff);
    for (const uint32_t location : kContainerLocations) {
      const CardViewList& cards = *field.Container(side, location);
      facts[ZoneName(player, location)] = Occupancy(cards);
      for (const CardView* card : cards) {
        if (card) NoteCard(facts, *card, app);
      }
    }
  }
  return facts;
}

}  // namespace

FieldFacts FactsInCore(DuelInstance& duel, uint8_t viewer, bool with_values) {
  FieldFacts facts;
  // A link is drawn from when it has been paid for until the whole chain has resolved.
  const FlowState& flow = duel.field->flow;
  // A link that is still being added is held back: with three links and `chain_adding` at 1, links
  // 1 and 2 are noted. It is added to `i` and not taken from the size, which is unsigned and would
  // wrap below zero.
  for (size_t i = 0; i + flow.chain_adding < flow.chain.size(); ++i) {
    facts[LinkName(i + 1)] = to_string(flow.chain[i].effect->handler->profile.code);
  }
  if (with_values) facts["chain open"] = to_string(!flow.chain.empty());
  for (const int player : {0, 1}) {
    PlayerState& state = duel.field->players[player];
    // A total below zero is written as 0.
    facts[PlayerName(player) + "life points"] = to_string(std::max(state.lp, 0));
    facts[PlayerName(player) + "face-up extra cards"] = to_string(state.extra_faceup_count);
    if (with_values) facts[PlayerName(player) + "disabled zones"] = to_string(state.disabled_zones);
    for (const uint32_t location : kContainerLocations) {
      const CardVector& cards = *state.Cards(location);
      facts[ZoneName(player, location)] = Occupancy(cards);
      for (DuelCard* card : PlayerState::Occupied(cards)) NoteCard(facts, *card, viewer, with_values);
    }
  }
  return facts;
}

std::string Disagreements(const FieldFacts& truth, const ClientApp& app) {
  FieldFacts shown = FactsOnScreen(app);
  std::string lines;
  for (const auto& [subject, value] : truth) {
    // Looking up a subject that the client lacks adds it with an empty text, so it differs from
    // any fact that has one and agrees with an empty one.
    if (shown[subject] != value) lines += subject + ": the core has " + value + ", the client " + shown[subject] + "\n";
  }
  return lines;
}

}  // namespace vantor
