// Hints: texts and pictures for the player, and the notes that stay on a card or a player.
#include <algorithm>
#include <cstdint>
#include <map>

#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

// `bit` is the zone's place in a mask whose low half is the local side.
std::wstring ZoneName(uint32_t bit) {
  // The remainder is taken before the shift, so a zone of either side is tested against the same
  // masks of the lower half.
  const uint32_t zone = 1u << bit % ZMASK_OPPONENT_SHIFT;
  const bool own = bit < ZMASK_OPPONENT_SHIFT;
  std::wstring name = SystemText(own ? kTextOwnPrefix : kTextOpponentPrefix);
  // The shared zone's name replaces the prefix, where the names below are added to it.
  if (own && (zone & ZMASK_EXTRA_MONSTER)) name = SystemText(kTextExtraMonsterZone);
  if (zone & ZMASK_MAIN_MONSTER) name += SystemText(kTextMonsterZone);
  if (zone & ZMASK_MAIN_SPELL) name += SystemText(kTextSpellZone);
  if (zone & ZMASK_FIELD_SPELL) name += SystemText(kTextFieldZone);
  if (zone & ZMASK_OLD_PENDULUM) name += SystemText(kTextPendulumZone);
  // Numbers start at 1 again in the spell half: the bit ZMASK_SPELL_SHIFT + 2 is shown as 3.
  return FormatWide(L"%ls(%d)", name, bit % ZMASK_SPELL_SHIFT + 1);
}

void ShowChosenZones(DuelMessage& m, uint8_t player, uint32_t zones) {
  // The mask is written from the view of the player it names. If that is the opponent, 0x1 becomes
  // 0x10000, so that the low half is the local side. SideOf can fail the reader, hence another
  // test of ok() here; other kinds of hint do not look at the player.
  if (m.SideOf(player) == kOpponentSide) zones = ExchangeSides(zones);
  if (!m.ok()) return;
  // Both sides share the extra monster zones, which are listed once.
  if (zones & ZMASK_EXTRA_MONSTER) zones &= ~ExchangeSides(ZMASK_EXTRA_MONSTER);
  for (uint32_t bit = 0; bit < 2 * ZMASK_OPPONENT_SHIFT; ++bit) {
    if (zones & 1u << bit) m.app.AppendDuelLog(SystemText(kTextLogChosen, ZoneName(bit)));
  }
  // The zones are marked only as long as the wait lasts, then cleared so that they do not stay
  // marked.
  m.field.selectable_zones = zones;
  m.Wait(kAnnouncementWait);
  m.field.selectable_zones = 0;
}

void OnHint(DuelMessage& m) {
  const uint8_t kind = m.ReadU8();
  const uint8_t player = m.ReadU8();
  const uint32_t value = m.ReadU32();
  // A fast-forward drops the whole hint, including the texts that are otherwise kept for later
  // prompts.
  if (!m.ok() || m.FastForward()) return;
  switch (kind) {
    case HINT_EVENT_TEXT: m.memory.event_line = card_database.DescriptionText(value); return;
    case HINT_NOTICE_TEXT: return m.AddNotice(card_database.DescriptionText(value));
    // The first copy is used up by the next caption taken, while the saved one outlasts it.
    case HINT_SELECT_TEXT: m.memory.choice_caption = m.memory.choice_caption_saved = value; return;
    case HINT_DESCRIPTION: return m.Announce(SystemText(kTextLogChosen, card_database.DescriptionText(value)));
    case HINT_CARD_PICTURE:
    case HINT_CARD_CODE: m.StartAnimation(AnimationState::kWipeIn, value); return m.Wait(kPictureWait);
    case HINT_DECLARED_RACE: return m.Announce(SystemText(kTextLogDeclared, card_database.RaceText(value)));
    case HINT_DECLARED_ATTRIBUTE: return m.Announce(SystemText(kTextLogDeclared, card_database.AttributeText(value)));
    case HINT_DECLARED_CODE: return m.Announce(SystemText(kTextLogDeclared, card_database.CardName(value)), value);
    case HINT_DECLARED_NUMBER: return m.Announce(SystemText(kTextLogDeclaredNumber, static_cast<int32_t>(value)));
    case HINT_ZONE_LIST: return ShowChosenZones(m, player, value);
    default: return;
  }
}

// A removal of what was never added, or was left out once the list was full, changes nothing.
void CountDescription(std::map<int32_t, int32_t>& hints, int32_t description, bool added) {
  // Each description has a count, so one that was added twice disappears only with the second
  // removal.
  const auto entry = hints.find(description);
  if (!added) {
    if (entry != hints.end() && --entry->second == 0) hints.erase(entry);
    return;
  }
  if (entry != hints.end()) {
    // At the largest value the count stays put instead of overflowing.
    if (entry->second < INT32_MAX) ++entry->second;
  } else if (hints.size() < CardView::kMostDescriptionHints) {
    hints.emplace(description, 1);
  }
}

void ShowTurnCounter(DuelMessage& m, CardView& card) {
  // The pictures are counted from 0, so a counter of 3 shows picture 2. The clamp keeps the index
  // from 0 to 254: a counter of 300 shows picture 254, and a negative one picture 0.
  const int number_picture = std::clamp<int32_t>(card.hint_value, 1, UINT8_MAX) - 1;
  card.highlighted = (card.location & ZONE_ONFIELD) != 0;
  // This call waits while the picture is shown, so the highlight lasts just as long.
  m.ShowPicture(AnimationState::kNumberStamp, card.code, 0, number_picture);
  card.highlighted = false;
}

void OnCardHint(DuelMessage& m) {
  CardView* card = m.ReadCard();
  const uint8_t kind = m.ReadU8();
  const int32_t value = m.ReadI32();
  if (!m.ok()) return;
  // Descriptions add up in a map of their own. Any other kind replaces the card's single pair of
  // kind and value.
  if (kind == CARD_HINT_DESCRIPTION_ADDED || kind == CARD_HINT_DESCRIPTION_REMOVED) {
    return CountDescription(card->desc_hints, value, kind == CARD_HINT_DESCRIPTION_ADDED);
  }
  card->hint_kind = kind;
  card->hint_value = value;
  // A counter of 0 is stored above but not shown.
  if (kind == CARD_HINT_TURN_COUNTER && value != 0) ShowTurnCounter(m, *card);
}

void OnPlayerHint(DuelMessage& m) {
  const int side = m.ReadSide();
  const uint8_t kind = m.ReadU8();
  const int32_t description = m.ReadI32();
  const bool added = kind == PLAYER_HINT_DESCRIPTION_ADDED;
  // Without the second test, an unknown kind would be taken for a removal, as `added` is false for
  // it too.
  if (!m.ok() || (!added && kind != PLAYER_HINT_DESCRIPTION_REMOVED)) return;
  // For the local side this description is a switch and is not counted, so one removal ends it. On
  // the opponent's side it is counted like any other.
  if (description == kGraveHiddenHint && side == kLocalSide) {
    m.field.grave_hidden = added;
  } else {
    CountDescription(m.field.player_desc_hints[side], description, added);
  }
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_HINT, OnHint},
    {DMSG_CARD_HINT, OnCardHint},
    {DMSG_PLAYER_HINT, OnPlayerHint},
};

}  // namespace

MessageHandlers HintHandlers() { return kHandlers; }

}  // namespace vantor
