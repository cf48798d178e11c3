// The numbers written over the field: monsters' values, pendulum scales and the sizes of the piles. They are flat text,
// placed by hand where the camera shows their zones.
#include <algorithm>

#include "client/draw/painting.h"
#include "client/field/field_view.h"
#include "content/string_table.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

constexpr uint32_t kRaisedColour = kInkYellow;
constexpr uint32_t kLoweredColour = 0xffff2090;
constexpr uint32_t kLinkRatingColour = 0xff99ffff;
constexpr uint32_t kRankColour = 0xffff80ff;
constexpr uint32_t kTunerLevelColour = kInkYellow;
constexpr uint32_t kValueStripColour = 0xe00b121c;
constexpr int kValueStripInset = 2;
constexpr int kLineHeight = 20;

// The values hang over the card's lower edge from (x, y), and the level stands on its upper edge at (level_x, top),
// so that neither hides the card.
struct MonsterTextPlace {
  int x, y, level_x, top;
};
constexpr MonsterTextPlace kMonsterTexts[2][MONSTER_SLOT_COUNT] = {
    {{493, 416, 473, 363},
     {578, 416, 553, 363},
     {663, 416, 633, 363},
     {748, 416, 713, 363},
     {833, 416, 793, 363},
     {589, 338, 563, 296},
     {743, 338, 712, 296}},
    {{803, 273, 779, 239},
     {735, 273, 708, 239},
     {667, 273, 637, 239},
     {599, 273, 566, 239},
     {531, 273, 495, 239},
     {739, 338, 710, 296},
     {593, 338, 555, 296}},
};

struct ScalePlace {
  int slot;
  std::wstring CardViewInfo::*text;
  Rect rects[2];  // by side
};
const ScalePlace kScales[2][2] = {
    // by layout
    {{SEQ_OLD_PENDULUM_LEFT, &CardView::left_scale_text, {{427, 395, 439, 415}, {840, 246, 872, 266}}},
     {SEQ_OLD_PENDULUM_RIGHT, &CardView::right_scale_text, {{881, 395, 913, 415}, {464, 246, 496, 266}}}},
    {{0, &CardView::left_scale_text, {{455, 431, 467, 451}, {807, 223, 839, 243}}},
     {kLastColumn, &CardView::right_scale_text, {{851, 431, 883, 451}, {499, 223, 531, 243}}}},
};

// A count is centred between its rectangle's sides and hangs from its top.
struct PileCountPlace {
  int side;
  uint32_t location;
  Rect rects[2];  // by layout
};
// A count stands beside its pile, on the side away from the zones, where no other card lies.
const PileCountPlace kPileCounts[] = {
    {kLocalSide, ZONE_DECK, {{908, 563, 1023, 553}, {908, 563, 1023, 553}}},
    {kLocalSide, ZONE_GRAVE, {{837, 376, 986, 381}, {960, 420, 990, 425}}},
    {kLocalSide, ZONE_REMOVED, {{1015, 376, 959, 381}, {943, 348, 973, 353}}},
    {kOpponentSide, ZONE_DECK, {{465, 208, 483, 233}, {420, 172, 450, 177}}},
    {kOpponentSide, ZONE_GRAVE, {{420, 311, 464, 282}, {410, 226, 440, 231}}},
    {kOpponentSide, ZONE_REMOVED, {{300, 311, 445, 341}, {395, 280, 425, 285}}},
};
const Rect kExtraCounts[] = {{320, 563, 373, 553}, {808, 208, 900, 233}};
const Rect kFaceUpExtraCounts[] = {{340, 563, 393, 553}, {828, 208, 920, 233}};
constexpr int kLargestDigit = 9;

void DrawSmallText(ClientApp& app, std::wstring_view text, const Rect& rect, uint32_t colour, bool centred = false) {
  app.DrawEmbossedText(app.small_number_font.get(), text, rect, app.ScaleRect(1, 1, 1, 1), colour, kInkBlack, centred);
}

uint32_t ValueColour(int32_t value, int32_t base) {
  return value > base ? kRaisedColour : value < base ? kLoweredColour : kInkWhite;
}

uint32_t LevelColour(uint32_t type) {
  return type & CTYPE_XYZ ? kRankColour : type & CTYPE_TUNER ? kTunerLevelColour : kInkWhite;
}

void DrawMonsterTexts(ClientApp& app, int side) {
  for (int slot = 0; slot < MONSTER_SLOT_COUNT; ++slot) {
    const CardView* card = app.field_view->FindCard(side, ZONE_MONSTER, slot);
    if (!card || !(side == kLocalSide ? card->code != 0 : card->IsFaceUp())) continue;
    const auto [x, y, level_x, top] = kMonsterTexts[side][slot];
    app.DrawAttackDefenseText(*card, x, y, level_x, top);
  }
}

void DrawScales(ClientApp& app, int side) {
  const int layout = app.field_view->Layout();
  const bool zones_are_shared = layout != 0;  // with ordinary spells, traps and equips
  for (const ScalePlace& place : kScales[layout]) {
    const CardView* card = app.field_view->FindCard(side, ZONE_SPELL, place.slot);
    if (!card || (zones_are_shared && (!(card->type & CTYPE_PENDULUM) || card->equip_host))) continue;
    DrawSmallText(app, card->*place.text, app.ScaleRect(place.rects[side]), kInkWhite, true);
  }
}

void DrawCount(ClientApp& app, int count, const Rect& rect, bool parenthesised = false) {
  const wchar_t* text = StringTable::NumberString(count, parenthesised);
  if (!text) return;
  app.DrawEmbossedText(app.number_font.get(), text, rect, app.ScaleRect(0, 1, 2, 1), kInkYellow, kInkBlack, true);
}

void DrawExtraDeckCount(ClientApp& app, int side) {
  const int count = app.field_view->CardCount(side, ZONE_EXTRA);
  if (count == 0) return;
  Rect rect = app.ScaleRect(kExtraCounts[side]);
  if (count <= kLargestDigit) rect.UpperLeftCorner.X += app.number_font->getDimension(L"1").Width;
  DrawCount(app, count, rect);
  DrawCount(app, app.field_view->extra_face_up_count[side], app.ScaleRect(kFaceUpExtraCounts[side]), true);
}

}  // namespace

void DrawFieldTexts(ClientApp& app) {
  for (const int side : kSides) {
    DrawMonsterTexts(app, side);
    DrawScales(app, side);
    DrawExtraDeckCount(app, side);
  }
  for (const PileCountPlace& pile : kPileCounts) {
    const int count = app.field_view->CardCount(pile.side, pile.location);
    if (count > 0) DrawCount(app, count, app.ScaleRect(pile.rects[app.field_view->Layout()]));
  }
}

// The attack ends just before a slash at (x, y), and the defence or link rating starts just after it.
void ClientApp::DrawAttackDefenseText(const CardView& card, int x, int y, int level_x, int card_top) {
  const auto on_line = [&](int left, int right) { return ScaleRect(x + left, y + 1, x + right, y + 1 + kLineHeight); };
  const auto size_of = [&](const std::wstring& text) {
    return Point(irr::core::dimension2di(small_number_font->getDimension(text.c_str())));
  };
  const bool is_link = card.type & CTYPE_LINK;
  Rect before = on_line(-4, -4);
  before.UpperLeftCorner.X -= size_of(card.attack_text).X;
  const Rect after = on_line(5, 5);

  // Without a dark strip, the numbers would mingle with those printed on the card.
  const Point end = after.UpperLeftCorner + size_of(is_link ? card.link_text : card.defense_text);
  video_driver->draw2DRectangle(kValueStripColour, Rect(before.UpperLeftCorner + Point(0, kValueStripInset), end));

  DrawSmallText(*this, L"/", on_line(-3, 5), kInkWhite, true);
  DrawSmallText(*this, card.attack_text, before, ValueColour(card.attack, card.base_attack));
  if (is_link) return DrawSmallText(*this, card.link_text, after, kLinkRatingColour);
  DrawSmallText(*this, card.defense_text, after, ValueColour(card.defense, card.base_defense));
  // From the top of its line down to the foot of its letters: the font's size follows the window only so far.
  int depth = 0;
  for (const wchar_t letter : card.level_text)
    depth = std::max<int>(depth, small_number_font->MeasureGlyph(letter).Height);
  const Rect level = ScaleRect(level_x + 1, card_top, level_x + 3, card_top + kLineHeight);
  DrawSmallText(*this, card.level_text, level - Point(0, depth + 1), LevelColour(card.type));
}

}  // namespace vantor
