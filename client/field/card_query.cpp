// Applying the duel core's query records to card views.
#include <string>
#include <vector>

#include "client/field/field_model.h"
#include "common/byte_reader.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"

namespace vantor {
namespace {

// Record lengths, field sizes and skips are all counted in words of this size.
constexpr size_t kWordSize = sizeof(uint32_t);
// Each of these fields starts with a count word, followed by that many one-word entries. The other
// fields have a fixed size.
constexpr uint32_t kListFields = QF_TARGET_CARDS | QF_OVERLAY_CARDS | QF_COUNTERS;

// Cuts the next record off the reader and gives what follows its length; nothing for a record that describes no card.
ByteSpan ReadRecordBody(ByteReader& reader) {
  // The length counts its own word: 12 leaves a body of 8 bytes, a flag word and one field.
  // Lengths 4 and 8 leave no field at all, so both give an empty span.
  const uint32_t length = reader.ReadU32();
  if (length < kWordSize) reader.Fail();
  const ByteSpan body = reader.ReadBytes(length - kWordSize);
  if (body.size() <= kWordSize) return {};
  // The field layout is checked here, before a card is touched, because ApplyQuery reads without
  // checking. A failure is left in the caller's reader, which is where both callers look for it.
  if (!CardView::IsWholeQuery(body)) reader.Fail();
  return body;
}

std::wstring StatText(int32_t value) { return value < 0 ? L"?" : std::to_wstring(value); }

void ApplyIdentity(CardView& card, const FieldModel& field, uint32_t flags, ByteReader& reader) {
  if (flags & QF_CODE) {
    const uint32_t code = reader.ReadU32();
    // Resetting comes before the later fields are read, so whatever the same record still says
    // about the hidden card is kept.
    if (code == 0) card.ResetInfo();
    card.AssignCode(code);
  }
  if (flags & QF_PLACE) {
    const uint32_t position = reader.ReadLocation().position;
    // The comparison needs the old position, so it comes before the assignment. Only the position
    // is taken from the record's location; the card is not moved to another zone or sequence by
    // it.
    const bool turns_in_pile = (card.location & (ZONE_REMOVED | ZONE_EXTRA)) && position != card.position;
    card.position = position;
    if (turns_in_pile) field.AnimateMove(card, 1);
  }
  if (flags & QF_CURRENT_CODE) card.current_code = reader.ReadU32();
  if (flags & QF_TYPE) card.type = reader.ReadU32();
}

// Level and rank share one text, which the one that changed last keeps.
void ApplyLevel(CardView& card, uint32_t flags, ByteReader& reader) {
  if (flags & QF_LEVEL) {
    const uint32_t level = reader.ReadU32();
    // Writing the text only on a change keeps a repeated level from replacing the rank's text.
    // With level 0 and rank 4, a record that repeats level 0 leaves "R4" standing.
    if (level != card.level) card.level_text = L"L" + std::to_wstring(static_cast<int32_t>(level));
    card.level = level;
  }
  if (flags & QF_RANK) {
    const uint32_t rank = reader.ReadU32();
    // A rank of 0 is read but not stored, so an earlier rank stays until ResetInfo. Returning
    // early skips no data, since rank is the last field read here.
    if (rank == 0 || rank == card.rank) return;
    card.rank = rank;
    card.level_text = L"R" + std::to_wstring(static_cast<int32_t>(rank));
  }
}

void ApplyStats(CardView& card, uint32_t flags, ByteReader& reader) {
  if (flags & QF_ATTRIBUTE) card.attribute = reader.ReadU32();
  if (flags & QF_RACE) card.race = reader.ReadU32();
  if (flags & QF_ATTACK) {
    card.attack = reader.ReadI32();
    card.attack_text = StatText(card.attack);
  }
  if (flags & QF_DEFENSE) {
    card.defense = reader.ReadI32();
    // This relies on ApplyIdentity having stored the type already. When the record carries no
    // type, the one from an earlier query decides.
    card.defense_text = (card.type & CTYPE_LINK) ? L"-" : StatText(card.defense);
  }
  if (flags & QF_BASE_ATTACK) card.base_attack = reader.ReadI32();
  if (flags & QF_BASE_DEFENSE) card.base_defense = reader.ReadI32();
  if (flags & QF_REASON) card.reason = reader.ReadU32();
  // The value is not used, but its word must be consumed or all later fields would be read from
  // the wrong place.
  if (flags & QF_REASON_CARD) reader.Skip(kWordSize);
}

void ApplyLinks(CardView& card, const FieldModel& field, uint32_t flags, ByteReader& reader) {
  const auto read_card = [&] {
    const PackedLocation place = reader.ReadLocation();
    return field.FindPlayerCard(place.controller, place.location, place.sequence);
  };
  // Without the flag there is no count word in the record, so nothing may be read.
  const auto read_count = [&](uint32_t flag) { return (flags & flag) ? reader.ReadU32() : 0; };

  if (CardView* host = (flags & QF_EQUIP_CARD) ? read_card() : nullptr) card.EquipTo(*host);
  // Targets are only added here, never removed. LinkTarget inserts into sets, so a repeated list
  // changes nothing.
  for (uint32_t left = read_count(QF_TARGET_CARDS); left > 0; --left) {
    if (CardView* target = read_card()) card.LinkTarget(*target);
  }
  for (uint32_t i = 0, count = read_count(QF_OVERLAY_CARDS); i < count; ++i) {
    const uint32_t code = reader.ReadU32();
    // Codes are matched to materials by index. Those beyond the materials known here are still
    // read, to reach the counters behind them.
    if (i < card.attached_cards.size()) card.attached_cards[i]->AssignCode(code);
  }
  for (uint32_t left = read_count(QF_COUNTERS); left > 0; --left) {
    // Type and count are 16 bits each and together fill one word, which is why IsWholeQuery can
    // size counters like the other lists. Both are read before CounterCount may refuse the kind.
    const int16_t counter_type = reader.ReadI16();
    const int16_t count = reader.ReadI16();
    if (int32_t* held = card.CounterCount(counter_type)) *held = count;
  }
}

void ApplyScalesAndLink(CardView& card, uint32_t flags, ByteReader& reader) {
  const auto read_shown = [&reader](uint32_t& value, std::wstring& text, const std::wstring& prefix) {
    value = reader.ReadU32();
    text = prefix + std::to_wstring(static_cast<int32_t>(value));
  };
  if (flags & QF_LEFT_SCALE) read_shown(card.left_scale, card.left_scale_text, L"");
  if (flags & QF_RIGHT_SCALE) read_shown(card.right_scale, card.right_scale_text, L"");
  if (flags & QF_LINK) {
    // Rating and marker are two words under one flag, matching the 2 in IsWholeQuery.
    read_shown(card.link_rating, card.link_text, L"L\u2012");
    card.link_marker = reader.ReadU32();
  }
}

}  // namespace

// Walks the flag bits upwards and skips what each one announces. A code plus a list of two targets
// needs 20 bytes: flags 4, code 4, count 4 and entries 8. A field added to the Apply functions
// must get the same size here.
bool CardView::IsWholeQuery(ByteSpan body) {
  ByteReader reader(body);
  const uint32_t flags = reader.ReadU32() & ~QF_RESERVED;
  for (uint32_t flag = QF_CODE; flag <= QF_LINK; flag <<= 1) {
    if (!(flags & flag)) continue;
    const size_t words = (flag & kListFields) ? reader.ReadU32() : flag == QF_LINK ? 2 : 1;
    reader.Skip(words * kWordSize);
  }
  return reader.ok();
}

void CardView::ApplyQuery(ByteSpan body) {
  ByteReader reader(body);
  const uint32_t flags = reader.ReadU32();
  // Only the CardViewInfo part is cleared; code, position and links stay.
  if (flags == 0) return ResetInfo();
  // Fields carry no tags, so the order of these calls and of the reads inside them is the record's
  // layout. Moving one would shift every field after it.
  ApplyIdentity(*this, field_, flags, reader);
  ApplyLevel(*this, flags, reader);
  ApplyStats(*this, flags, reader);
  ApplyLinks(*this, field_, flags, reader);
  if (flags & QF_OWNER) owner = field_.SideOf(static_cast<uint8_t>(reader.ReadU32()));
  if (flags & QF_STATUS) status = reader.ReadU32();
  ApplyScalesAndLink(*this, flags, reader);
}

// False means a malformed record. A card that is not found, or a record without fields, still
// counts as success.
bool FieldModel::ApplyCardQuery(int side, uint32_t location, int sequence, ByteSpan record) {
  ByteReader reader(record);
  const ByteSpan body = ReadRecordBody(reader);
  if (!reader.ok()) return false;
  CardView* card = FindCard(side, location, sequence);
  if (card && !body.empty()) card->ApplyQuery(body);
  return true;
}

bool FieldModel::ApplyZoneQuery(int side, uint32_t location, ByteSpan records) {
  ByteReader reader(records);
  // All records are cut and checked before the first card changes, so one bad record leaves the
  // whole zone as it was. Empty bodies keep their place in the list, because records and cards are
  // paired by index.
  std::vector<ByteSpan> bodies;
  while (reader.remaining() > 0) bodies.push_back(ReadRecordBody(reader));
  if (!reader.ok()) return false;

  // The core may be a few messages ahead of the screen, so the two can differ in how many cards lie there.
  const CardViewList* cards = Container(side, location);
  for (size_t i = 0; cards && i < cards->size() && i < bodies.size(); ++i) {
    if ((*cards)[i] && !bodies[i].empty()) (*cards)[i]->ApplyQuery(bodies[i]);
  }
  return true;
}

}  // namespace vantor
