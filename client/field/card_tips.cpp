/*
 * Builds tip texts as one string with embedded line breaks. Each helper returns text that starts
 * with its own line break, or nothing, so pieces can be appended in sequence without separators.
 * The field tip begins with the card's name, the list tip drops a leading break when it has no
 * name, and the player lines keep theirs because they follow a name. Names and labels come from
 * the global card database, and neither cards nor the field are changed.
 */
#include "client/field/card_tips.h"

#include <string_view>

#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "shell/duel_screen_info.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

std::wstring DescriptionLines(const std::map<int32_t, int32_t>& hints) {
  std::wstring lines;
  // Only the description matters here: a hint that was added three times still gives one line.
  for (const auto& [description, count] : hints) {
    lines += FormatWide(L"\n*%ls", card_database.DescriptionText(static_cast<uint32_t>(description)));
  }
  return lines;
}

std::wstring MonsterLines(const CardView& card) {
  // A rank selects the outlined star, no rank the filled one. Level 4 with rank 0 gives a filled
  // star and 4; level 0 with rank 4 gives an outlined star and 4. If both are set, the level is
  // the number shown.
  const wchar_t* star = card.rank == 0 ? L"\u2605" : L"\u2606";
  const std::wstring grade = (card.type & CTYPE_LINK)
                                 ? FormatWide(L"LINK-%d", card.link_rating)
                                 : FormatWide(L"%ls%d", star, card.level != 0 ? card.level : card.rank);
  return FormatWide(L"\n%ls/%ls\n%ls %ls/%ls", card.attack_text, card.defense_text, grade,
                    card_database.RaceText(card.race), card_database.AttributeText(card.attribute));
}

std::wstring CardHintLine(const CardView& card) {
  const auto line = [](uint32_t label, std::wstring_view value) {
    return FormatWide(L"\n%ls%ls", card_database.SystemString(label), value);
  };
  // Codes and bit masks are looked up unsigned, while the turn count and the declared number are
  // printed from the signed field.
  const auto value = static_cast<uint32_t>(card.hint_value);
  switch (card.hint_kind) {
    case CARD_HINT_TURN_COUNTER: return line(kTextTipTurnCount, std::to_wstring(card.hint_value));
    case CARD_HINT_CODE: return line(kTextTipDeclaredCard, card_database.CardName(value));
    case CARD_HINT_RACE: return line(kTextTipDeclaredRace, card_database.RaceText(value));
    case CARD_HINT_ATTRIBUTE: return line(kTextTipDeclaredAttribute, card_database.AttributeText(value));
    case CARD_HINT_NUMBER: return line(kTextTipDeclaredNumber, std::to_wstring(card.hint_value));
    default: return {};
  }
}

}  // namespace

std::wstring FieldCardTip(const CardView& card) {
  std::wstring tip = card_database.CardName(card.code);
  // Names are compared rather than codes, so a card that counts as another of the same name gets
  // no second line.
  if (const wchar_t* counts_as = card_database.CardName(card.current_code);
      card.current_code != 0 && tip != counts_as) {
    tip += FormatWide(L"\n(%ls)", counts_as);
  }
  const bool monster = (card.type & CTYPE_MONSTER) != 0;
  if (monster) tip += MonsterLines(card);
  // A pendulum card with the monster type shows its scales only in the hand; one without that type
  // shows them only in the spell zone.
  if ((card.type & CTYPE_PENDULUM) && card.location == (monster ? ZONE_HAND : ZONE_SPELL)) {
    tip += FormatWide(L"\n%d/%d", card.left_scale, card.right_scale);
  }
  for (const auto& [type, count] : card.counter_table) {
    tip += FormatWide(L"\n[%ls]: %d", card_database.CounterName(static_cast<uint32_t>(type)), count);
  }
  // A value of 0 means no hint, whatever its kind.
  if ((card.location & ZONE_ONFIELD) && card.hint_value != 0) tip += CardHintLine(card);
  return tip + DescriptionLines(card.desc_hints);
}

std::wstring ListedCardTip(const FieldModel& field, const CardView& card) {
  constexpr uint32_t kNeedsProperSummon = CTYPE_EXTRA_DECK | CTYPE_RITUAL | CTYPE_SPECIAL_SUMMON;
  std::wstring tip = card.code != 0 ? card_database.CardName(card.code) : L"";
  const auto add_line = [&tip](uint32_t format, const auto&... arguments) {
    // The database string is itself the format, so the arguments must fit the placeholders of that
    // text.
    tip += L"\n" + FormatWide(card_database.SystemString(format), arguments...);
  };
  if (const CardView* host = card.overlay_host) {
    // Sequences count from 0, the shown number from 1.
    add_line(kTextTipMaterialOf, card_database.CardName(host->code), host->Sequence() + 1);
  }
  if ((card.status & CSTAT_SUMMONED_PROPERLY) && (card.type & kNeedsProperSummon)) add_line(kTextTipProperlySummoned);
  tip += DescriptionLines(card.desc_hints);
  int number = 0;
  // Links are numbered from 1 in chain order. One card can get several lines, as a link itself and
  // as the target of others.
  for (const ClientChainEntry& link : field.chain_entries) {
    ++number;
    if (link.card == &card) add_line(kTextTipChainLink, number);
    if (link.Targets(card)) {
      // The link's card pointer may be null; the code stored in the link then supplies the name.
      add_line(kTextTipChainTarget, number, card_database.CardName(link.card ? link.card->code : link.code));
    }
  }
  // Without a name the first added line leaves a break in front: "\n*Hint" becomes "*Hint".
  return tip.starts_with(L'\n') ? tip.substr(1) : tip;
}

std::wstring PlayerTipLines(const FieldModel& field, const DuelScreenInfo& screen, int side) {
  std::wstring lines = DescriptionLines(field.player_desc_hints[side]);
  if (screen.turn_count == 1) {
    // True when both sides of the comparison agree. If the local player is not player 0, the
    // opponent's side gives false == false and is the one marked as going first.
    const bool moves_first = screen.local_is_player0 == (side == kLocalSide);
    lines += FormatWide(L"\n*%ls", card_database.SystemString(moves_first ? kTextGoFirst : kTextGoSecond));
  }
  return lines;
}

}  // namespace vantor
