// Attacks and the values with which a battle is fought.
#include <cmath>
#include <string>
#include <utility>

#include "client/field/field_geometry.h"
#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

using irr::core::vector2df;

// Shows an attack as an arrow from the attacker to its target, or to a fixed point when there is
// none, and takes over the values that a battle message gives. OnAttack leaves the attacker in the
// field model, where OnAttackNegated finds it for its line of text.
vector2df PointOf(const CardView& card) { return {card.place_xyz.X, card.place_xyz.Y}; }

vector2df DirectAttackPoint(int attacking_side) { return {3.95f, attacking_side == kLocalSide ? -3.5f : 3.5f}; }

// Null for a direct attack.
CardView* ReadTarget(DuelMessage& m) {
  const PackedLocation place = m.ReadLocation();
  return place.location != 0 ? m.CardAt(place) : nullptr;
}

void ShowArrow(DuelMessage& m, vector2df from, vector2df to) {
  // A way of (0, -2) gives a turn of atan2(0, 2) = 0, and (0, 2) gives half a turn.
  const vector2df way = to - from;
  const vector2df middle = (from + to) / 2;
  // The arrow is centred on the midpoint, so it is built from half the distance.
  field_geometry.BuildAttackArrow(way.getLength() / 2);
  m.app.attack_arrow_place = {middle.X, middle.Y, 0};
  // Unturned, the arrow points towards negative y.
  m.app.attack_arrow_turn = {0, 0, std::atan2(way.X, -way.Y)};
  m.app.attack_arrow_step = 0;
  m.app.attack_arrow_shown = true;
  m.Wait(kAnnouncementWait);
  m.app.attack_arrow_shown = false;
}

void OnAttack(DuelMessage& m) {
  CardView* attacker = m.ReadCard();
  CardView* target = ReadTarget(m);
  if (!m.ok()) return;
  m.field.attacker_card = attacker;
  if (target) m.field.attacked_card = target;
  const wchar_t* name = card_database.CardName(attacker->code);
  m.memory.event_line = target ? SystemText(kTextEventAttack, name, card_database.CardName(target->code))
                               : SystemText(kTextEventDirectAttack, name);
  m.Sound(target ? SFX_ATTACK : SFX_DIRECT_ATTACK);
  ShowArrow(m, PointOf(*attacker), target ? PointOf(*target) : DirectAttackPoint(attacker->controller));
}

struct Fighter {
  CardView* card;
  int32_t attack;
  int32_t defense;
  uint8_t destroyed;
};

void OnBattle(DuelMessage& m) {
  // Braced lists evaluate from left to right, which keeps the reads in message order. The second
  // set of numbers is read even when there is no target.
  const Fighter fighters[] = {{m.ReadCard(), m.ReadI32(), m.ReadI32(), m.ReadU8()},
                              {ReadTarget(m), m.ReadI32(), m.ReadI32(), m.ReadU8()}};
  if (!m.ok()) return;
  for (const auto& [card, attack, defense, destroyed] : fighters) {
    if (!card) continue;
    // The exchange stores the new value and returns the old one, so the text is rebuilt only on a
    // change.
    if (std::exchange(card->attack, attack) != attack) card->attack_text = std::to_wstring(attack);
    if (std::exchange(card->defense, defense) != defense) card->defense_text = std::to_wstring(defense);
  }
}

void OnAttackNegated(DuelMessage& m) {
  const CardView* attacker = m.field.attacker_card;
  // With no attacker remembered, the event line stays as it was.
  if (attacker) m.memory.event_line = SystemText(kTextEventAttackNegated, card_database.CardName(attacker->code));
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_ATTACK, OnAttack},
    {DMSG_BATTLE, OnBattle},
    {DMSG_ATTACK_NEGATED, OnAttackNegated},
};

}  // namespace

MessageHandlers BattleHandlers() { return kHandlers; }

}  // namespace vantor
