/*
 * Builds query records by hand, feeds them to the field model and checks what they change on the
 * cards. A record is a byte length, a word of flags and then the values of the set flags in flag
 * order. Single records go to a card's own place through ApplyCardQuery, and strings of records to
 * a whole zone through ApplyZoneQuery, which hands them out by slot.
 */
#include "common/byte_writer.h"
#include "core/constants/messages.h"
#include "tests/client/field/field_fixture.h"

namespace vantor {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// The length counts its own four bytes: {QF_CODE, 1} gives 4 * 3 = 12, and an empty list gives a
// bare length of 4, as used for an empty slot.
ByteBuffer Record(const std::vector<uint32_t>& words) {
  ByteBuffer bytes;
  ByteWriter writer(bytes);
  writer.U32(static_cast<uint32_t>(4 * (words.size() + 1)));
  for (const uint32_t word : words) writer.U32(word);
  return bytes;
}

uint32_t At(uint8_t player, uint8_t location, uint8_t sequence) {
  return PackedLocation{player, location, sequence}.Word();
}

class CardQuery : public FieldModelTest {
 protected:
  // Addresses the card by where it stands now, so it must already be in a container. The query has
  // to be accepted.
  void Apply(const CardView& to, const std::vector<uint32_t>& words) {
    EXPECT_TRUE(field.ApplyCardQuery(to.controller, to.location, to.Sequence(), Record(words)));
  }

  // Every field, in the order of the flags.
  const std::vector<uint32_t> whole = {0xffffff,
                                       100,
                                       0x04000000,
                                       101,
                                       CTYPE_MONSTER | CTYPE_LINK,
                                       4,
                                       0,
                                       0x10,
                                       0x20,
                                       0xfffffffe,
                                       1200,
                                       1300,
                                       1400,
                                       0x40,
                                       0,
                                       At(1, ZONE_MONSTER, 0),
                                       2,
                                       At(1, ZONE_MONSTER, 0),
                                       At(1, ZONE_MONSTER, 3),
                                       2,
                                       201,
                                       202,
                                       1,
                                       0x30001,
                                       1,
                                       0x8,
                                       1,
                                       8,
                                       3,
                                       0x28};
  CardView& card = Put(0, ZONE_MONSTER, 0);
  CardView& enemy = Put(1, ZONE_MONSTER, 0);
};

// The values with a twist: the attack word is -2 and shows as "?", and a link monster's defense is
// kept as 1200 but shows as "-". The second target names a slot without a card and is left out.
// The counter word 0x30001 holds kind 1 in its lower half and the count 3 in its upper half.
TEST_F(CardQuery, ReadsEveryField) {
  // Attached before the query, because the record's material codes go to materials that are
  // already there; here only the first of the two, 201, has a card to land on.
  CardView& material = PutUnder(card);
  Apply(card, whole);
  EXPECT_EQ(std::tuple(card.code, card.position, card.current_code, card.attribute, card.race, card.reason),
            std::tuple(100u, 4u, 101u, 0x10u, 0x20u, 0x40u));
  EXPECT_EQ(std::tuple(card.defense, card.base_attack, card.base_defense, card.owner, card.status, card.link_marker),
            std::tuple(1200, 1300, 1400, 1, 0x8u, 0x28u));
  EXPECT_THAT((std::array{card.level_text, card.attack_text, card.defense_text, card.left_scale_text,
                          card.right_scale_text, card.link_text}),
              ElementsAre(L"L4", L"?", L"-", L"1", L"8", L"L\u20123"));
  EXPECT_THAT(enemy.equipped_cards, ElementsAre(&card));
  EXPECT_THAT(card.targets, ElementsAre(&enemy));
  EXPECT_EQ(material.code, 201u);
  EXPECT_THAT(card.counter_table, ElementsAre(Pair(1, 3)));

  // A code of 0 makes the card unknown again: type, texts and counters go with it, while the
  // reason from the earlier record stays.
  Apply(card, {QF_CODE, 0});
  EXPECT_TRUE(card.code == 0 && card.type == 0 && card.attack_text.empty() && card.counter_table.empty());
  EXPECT_EQ(card.reason, 0x40u);
}

// Each cut record carries a length that fits its shortened content, so the reader can't rely on
// the length and has to notice that the flags promise more values than follow.
TEST_F(CardQuery, ARecordCutShortChangesNothing) {
  for (size_t words = 2; words < whole.size(); ++words) {
    const ByteBuffer cut = Record({whole.begin(), whole.begin() + static_cast<ptrdiff_t>(words)});
    EXPECT_FALSE(field.ApplyCardQuery(0, ZONE_MONSTER, 0, cut)) << words;
  }
  // The counter count claims over four billion entries with none behind it, so it must be checked
  // against the bytes that are left.
  EXPECT_FALSE(field.ApplyCardQuery(0, ZONE_MONSTER, 0, Record({QF_CODE | QF_COUNTERS, 100, 0xffffffff})));
  // Lengths 0 and 3 are smaller than the length word itself and 400 runs past the end. The bad
  // record follows a good one for slot 0, whose code must still be 0 at the end, so nothing is
  // applied before the whole buffer has been checked.
  for (const uint32_t bad_length : {0u, 3u, 400u}) {
    ByteBuffer records = Record(whole);
    ByteWriter(records).U32(bad_length);
    EXPECT_FALSE(field.ApplyZoneQuery(0, ZONE_MONSTER, records));
  }
  EXPECT_EQ(card.code, 0u);
}

// An empty slot still uses up a record: slot 1 takes the bare length, slot 2 a record that has no
// card to go to, and only so does the fourth record reach slot 3.
TEST_F(CardQuery, ZoneRecordsGoBySlot) {
  CardView& last = Put(0, ZONE_MONSTER, 3);
  ByteBuffer records;
  ByteWriter(records)
      .Bytes(Record({QF_CODE, 1}))
      .Bytes(Record({}))
      .Bytes(Record({QF_CODE, 2}))
      .Bytes(Record({QF_CODE, 3}));
  EXPECT_TRUE(field.ApplyZoneQuery(0, ZONE_MONSTER, records));
  EXPECT_EQ(std::pair(card.code, last.code), std::pair(1u, 3u));
}

TEST_F(CardQuery, ANewEquipHostReplacesTheOldOne) {
  CardView& equipment = Put(0, ZONE_SPELL, 0);
  equipment.EquipTo(card);
  // The link has to be undone on both sides, or the old host would go on listing the equipment.
  Apply(equipment, {QF_EQUIP_CARD, At(1, ZONE_MONSTER, 0)});
  EXPECT_EQ(equipment.equip_host, &enemy);
  EXPECT_THAT(card.equipped_cards, IsEmpty());
}

// The same record starts five frames of movement for a hand card and one for a banished card, but
// none for a monster on the field.
TEST_F(CardQuery, OnlyHandAndPileCardsTurnByThemselves) {
  CardView& held = Put(0, ZONE_HAND);
  CardView& banished = Put(0, ZONE_REMOVED);
  for (const CardView* each : {&held, &banished, &card}) Apply(*each, {QF_CODE | QF_PLACE, 7, 0x08000000});
  EXPECT_EQ(std::tuple(held.anim_frames_left, banished.anim_frames_left, card.anim_frames_left), std::tuple(5, 1, 0));
}

TEST_F(CardQuery, ARankTextSurvivesARepeatedLevel) {
  Apply(card, {QF_LEVEL | QF_RANK, 0, 4});
  // Level 0 is repeated and rank 0 is no rank to show, so neither may overwrite the text that rank
  // 4 wrote.
  Apply(card, {QF_LEVEL | QF_RANK, 0, 0});
  EXPECT_EQ(card.level_text, L"R4");
}

}  // namespace
}  // namespace vantor
